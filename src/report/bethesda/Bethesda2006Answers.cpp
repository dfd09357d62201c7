/*
 * Holds a fixed catalogue of Bethesda 2006 answer items for each list, each with a code, a
 * caption, a phrase for the report text and an optional conclusion, and converts the answers
 * between their struct and a versioned JSON document. toJson writes every section with codes as
 * stored. fromJson checks the format and version, then reads each section through Reader, which
 * keeps only the first type or unknown-code fault, and finally normalises. normalise puts codes in
 * catalogue order and clears typed texts whose item is not chosen. refusal checks that the answers
 * are complete, and conclusion and phrase build the report wording from the catalogue.
 */
#include "report/bethesda/Bethesda2006Answers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <utility>

namespace Bethesda2006Catalog {

namespace {

// A null phrase (the default) falls back to the caption, so an item without its own wording prints
// its caption unchanged, e.g. item("cocos", "Cocos") has the phrase "Cocos"; the conclusion stays
// empty unless given.
Item item(const char *code, const QString &caption, const QString &phrase = {}, const QString &conclusion = {},
          bool needsText = false)
{
    return Item{QString::fromLatin1(code), caption, phrase.isNull() ? caption : phrase, conclusion, needsText};
}

// An item described by the user: the phrase is "words: typed text", or the
// typed text alone when the phrase is empty.
Item described(const char *code, const QString &caption, const QString &phrase)
{
    // The phrase is kept as given, even when null, and needsText is set, so phraseOf chooses
    // between "phrase: typed" and the typed text alone.
    return Item{QString::fromLatin1(code), caption, phrase, QString(), true};
}

QString lowerFirst(const QString &text)
{
    // Lowers only the first character and returns empty text unchanged, e.g. "Radiação" becomes
    // "radiação".
    return text.isEmpty() ? text : text.left(1).toLower() + text.mid(1);
}

Item lowered(const char *code, const QString &caption, const QString &conclusion = {})
{
    // The phrase is the caption with its first letter lowered, e.g. "Lâmina danificada ou ausente"
    // gives "lâmina danificada ou ausente"; the conclusion passes through and is empty unless
    // given.
    return item(code, caption, lowerFirst(caption), conclusion);
}

} // namespace

// Each list is a function-local static built once on first use and returned by reference, so the
// pointers that find hands out stay valid. The order of items in a list is the catalogue order
// that normalise and inCatalogueOrder impose on the answers.
const QList<Item> &items(List list)
{
    static const QList<Item> rejection{
        lowered("identificacao", QStringLiteral("Ausência ou erro na identificação da lâmina, frasco ou formulário")),
        lowered("identificacao-divergente",
                QStringLiteral("Identificação da lâmina e/ou do frasco não coincidente com a do formulário")),
        lowered("lamina-danificada", QStringLiteral("Lâmina danificada ou ausente")),
        described("causas-alheias", QStringLiteral("Causas alheias ao laboratório (especificar)"),
                  QStringLiteral("causas alheias ao laboratório")),
        described("outras-causas", QStringLiteral("Outras causas (especificar)"), QStringLiteral("outras causas")),
    };
    // The "outros" item has an empty phrase, so its text in the report is the typed text alone,
    // with no leading words.
    static const QList<Item> unsatisfactory{
        lowered("acelular", QStringLiteral("Material acelular ou hipocelular em menos de 10% do esfregaço")),
        lowered("sangue", QStringLiteral("Sangue em mais de 75% do esfregaço")),
        lowered("piocitos", QStringLiteral("Piócitos em mais de 75% do esfregaço")),
        lowered("dessecamento", QStringLiteral("Artefatos de dessecamento em mais de 75% do esfregaço")),
        lowered("contaminantes", QStringLiteral("Contaminantes externos em mais de 75% do esfregaço")),
        lowered("superposicao", QStringLiteral("Intensa superposição celular em mais de 75% do esfregaço")),
        described("outros", QStringLiteral("Outros (especificar)"), QString()),
    };
    static const QList<Item> epithelia{
        lowered("escamoso", QStringLiteral("Escamoso")),
        lowered("glandular", QStringLiteral("Glandular")),
        lowered("metaplasico", QStringLiteral("Metaplásico")),
    };
    static const QList<Item> benign{
        lowered("inflamacao", QStringLiteral("Inflamação")),
        lowered("reparacao", QStringLiteral("Reparação")),
        lowered("metaplasia-imatura", QStringLiteral("Metaplasia escamosa imatura")),
        lowered("atrofia-inflamacao", QStringLiteral("Atrofia com inflamação")),
        lowered("radiacao", QStringLiteral("Radiação")),
        described("outras", QStringLiteral("Outras (especificar)"), QString()),
    };
    // These items carry a conclusion, which conclusion() lists; the phrase joins its parts with a
    // comma where the caption uses a colon.
    static const QList<Item> undetermined{
        item("asc-us", QStringLiteral("Escamosas: possivelmente não neoplásicas (ASC-US)"),
             QStringLiteral("escamosas, possivelmente não neoplásicas (ASC-US)"),
             QStringLiteral("Células escamosas atípicas de significado indeterminado, possivelmente não neoplásicas (ASC-US)")),
        item("asc-h", QStringLiteral("Escamosas: não se pode afastar lesão intraepitelial de alto grau (ASC-H)"),
             QStringLiteral("escamosas, não se podendo afastar lesão intraepitelial de alto grau (ASC-H)"),
             QStringLiteral("Células escamosas atípicas de significado indeterminado, não se podendo afastar lesão "
                            "intraepitelial de alto grau (ASC-H)")),
        item("glandulares-nn", QStringLiteral("Glandulares: possivelmente não neoplásicas"),
             QStringLiteral("glandulares, possivelmente não neoplásicas"),
             QStringLiteral("Células glandulares atípicas de significado indeterminado, possivelmente não neoplásicas")),
        item("glandulares-h", QStringLiteral("Glandulares: não se pode afastar lesão intraepitelial de alto grau"),
             QStringLiteral("glandulares, não se podendo afastar lesão intraepitelial de alto grau"),
             QStringLiteral("Células glandulares atípicas de significado indeterminado, não se podendo afastar lesão "
                            "intraepitelial de alto grau")),
        item("origem-indefinida-nn", QStringLiteral("De origem indefinida: possivelmente não neoplásicas"),
             QStringLiteral("de origem indefinida, possivelmente não neoplásicas"),
             QStringLiteral("Células atípicas de origem indefinida, possivelmente não neoplásicas")),
        item("origem-indefinida-h", QStringLiteral("De origem indefinida: não se pode afastar lesão de alto grau"),
             QStringLiteral("de origem indefinida, não se podendo afastar lesão de alto grau"),
             QStringLiteral("Células atípicas de origem indefinida, não se podendo afastar lesão de alto grau")),
    };
    // The last two items use lowered, so their phrase is the lowered caption while their
    // conclusion is still given.
    static const QList<Item> squamous{
        // The questionnaire names the two grades short; the text in full.
        item("lsil", QStringLiteral("Lesão intraepitelial de baixo grau (efeito citopático pelo HPV e NIC I)"),
             QStringLiteral("lesão intraepitelial de baixo grau (compreendendo efeito citopático pelo HPV e neoplasia "
                            "intraepitelial cervical grau I)"),
             QStringLiteral("Lesão intraepitelial escamosa de baixo grau")),
        item("hsil", QStringLiteral("Lesão intraepitelial de alto grau (NIC II e NIC III)"),
             QStringLiteral("lesão intraepitelial de alto grau (compreendendo neoplasias intraepiteliais cervicais graus II "
                            "e III)"),
             QStringLiteral("Lesão intraepitelial escamosa de alto grau")),
        lowered("hsil-microinvasao", QStringLiteral("Lesão intraepitelial de alto grau, não podendo excluir microinvasão"),
                QStringLiteral("Lesão intraepitelial escamosa de alto grau, não podendo excluir microinvasão")),
        lowered("carcinoma-epidermoide", QStringLiteral("Carcinoma epidermoide invasor"),
                QStringLiteral("Carcinoma epidermoide invasor")),
    };
    // Every glandular item has a conclusion equal to its caption, and a phrase that is the caption
    // with its first letter lowered.
    static const QList<Item> glandular{
        lowered("adenocarcinoma-in-situ", QStringLiteral("Adenocarcinoma in situ"), QStringLiteral("Adenocarcinoma in situ")),
        lowered("adenocarcinoma-cervical", QStringLiteral("Adenocarcinoma invasor cervical"),
                QStringLiteral("Adenocarcinoma invasor cervical")),
        lowered("adenocarcinoma-endometrial", QStringLiteral("Adenocarcinoma invasor endometrial"),
                QStringLiteral("Adenocarcinoma invasor endometrial")),
        lowered("adenocarcinoma-soe", QStringLiteral("Adenocarcinoma invasor sem outras especificações"),
                QStringLiteral("Adenocarcinoma invasor sem outras especificações")),
    };
    // These items use item() without a phrase, so the phrase is the caption with its capital
    // letter kept; none has a conclusion, and conclusion() never reads this list.
    static const QList<Item> microbiology{
        item("lactobacillus", QStringLiteral("Lactobacillus sp")),
        item("cocos", QStringLiteral("Cocos")),
        item("chlamydia", QStringLiteral("Sugestivo de Chlamydia sp")),
        item("actinomyces", QStringLiteral("Actinomyces sp")),
        item("candida", QStringLiteral("Candida sp")),
        item("trichomonas", QStringLiteral("Trichomonas vaginalis")),
        item("herpes", QStringLiteral("Efeito citopático compatível com vírus do grupo Herpes")),
        item("bacilos-supracitoplasmaticos",
             QStringLiteral("Bacilos supracitoplasmáticos (sugestivos de Gardnerella/Mobiluncus)")),
        item("outros-bacilos", QStringLiteral("Outros bacilos")),
        described("outros", QStringLiteral("Outros (especificar)"), QString()),
    };
    // Every List value has its own case; the return after the switch is reached only by a value
    // outside the enum, which gets the microbiology list.
    switch (list) {
    case List::RejectionReasons: return rejection;
    case List::UnsatisfactoryReasons: return unsatisfactory;
    case List::Epithelia: return epithelia;
    case List::Benign: return benign;
    case List::Undetermined: return undetermined;
    case List::Squamous: return squamous;
    case List::Glandular: return glandular;
    case List::Microbiology: return microbiology;
    }
    return microbiology;
}

const Item *find(List list, const QString &code)
{
    // Linear search within one list, so a code such as "outros" can appear in several lists
    // without clashing. It returns the address of the item in the static list, or null for a code
    // the list does not hold.
    for (const Item &i : items(list))
        if (i.code == code)
            return &i;
    return nullptr;
}

QString key(List list)
{
    // The dotted location of each list in the JSON document, matching the object and member that
    // toJson writes (e.g. Microbiology gives "microbiologia.itens"); Reader::list uses it to name
    // the field in fault messages.
    switch (list) {
    case List::RejectionReasons: return QStringLiteral("avaliacaoPreAnalitica.motivos");
    case List::UnsatisfactoryReasons: return QStringLiteral("adequabilidade.motivos");
    case List::Epithelia: return QStringLiteral("adequabilidade.epitelios");
    case List::Benign: return QStringLiteral("diagnosticoDescritivo.alteracoesBenignas");
    case List::Undetermined: return QStringLiteral("diagnosticoDescritivo.atipiasIndeterminadas");
    case List::Squamous: return QStringLiteral("diagnosticoDescritivo.atipiasEscamosas");
    case List::Glandular: return QStringLiteral("diagnosticoDescritivo.atipiasGlandulares");
    case List::Microbiology: return QStringLiteral("microbiologia.itens");
    }
    return QString();
}

} // namespace Bethesda2006Catalog

using namespace Bethesda2006Catalog;

namespace {

// Every document written carries this format name and version, and fromJson refuses any other
// format or version.
const QString kFormat = QStringLiteral("vellumar.bethesda2006");
constexpr int kVersion = 1;

// Writes the codes in their stored order, without checking them against the catalogue.
QJsonArray codes(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

// Walks the catalogue and keeps the codes that were chosen, so the result follows catalogue order,
// repeated codes collapse to one and unknown codes are dropped. For example, the benign choices
// ["radiacao", "inflamacao", "radiacao"] give ["inflamacao", "radiacao"].
QStringList inCatalogueOrder(List list, const QStringList &chosen)
{
    QStringList out;
    for (const Item &i : items(list))
        if (chosen.contains(i.code))
            out << i.code;
    return out;
}

// None gives an empty string, which toJson turns into a JSON null.
QString adequacyCode(Bethesda2006Answers::Adequacy adequacy)
{
    switch (adequacy) {
    case Bethesda2006Answers::Adequacy::Satisfactory: return QStringLiteral("satisfatoria");
    case Bethesda2006Answers::Adequacy::Unsatisfactory: return QStringLiteral("insatisfatoria");
    case Bethesda2006Answers::Adequacy::None: break;
    }
    return QString();
}

// Reads the members of one object of the document, remembering the first fault.
class Reader
{
public:
    // Empty while no fault has been found; once set, later faults do not replace it.
    QString error;

    // An absent or null member gives an empty object, so every member read from it counts as
    // absent. A value of another type records a fault, and toObject then yields an empty object,
    // so reading goes on.
    QJsonObject object(const QJsonObject &parent, const QString &key)
    {
        const QJsonValue v = parent.value(key);
        if (v.isUndefined() || v.isNull())
            return {};
        if (!v.isObject())
            fail(key, QStringLiteral("deveria ser um objeto"));
        return v.toObject();
    }

    // Absent or null reads as false. A value that is not a boolean records a fault under
    // "path.key", and toBool then gives false.
    bool flag(const QJsonObject &o, const QString &path, const QString &key)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull())
            return false;
        if (!v.isBool())
            fail(path + QLatin1Char('.') + key, QStringLiteral("deveria ser verdadeiro ou falso"));
        return v.toBool();
    }

    // Absent or null reads as a null string. A non-string value records a fault, and toString then
    // gives an empty string.
    QString text(const QJsonObject &o, const QString &path, const QString &key)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull())
            return QString();
        if (!v.isString())
            fail(path + QLatin1Char('.') + key, QStringLiteral("deveria ser um texto"));
        return v.toString();
    }

    // The fault path comes from the catalogue key, not from the caller, so messages name the full
    // location. A non-array, a non-string entry or an unknown code records a fault and makes the
    // whole list read as empty. Repeated codes pass here and are collapsed later by normalise.
    QStringList list(const QJsonObject &o, const QString &key, List list)
    {
        const QString path = Bethesda2006Catalog::key(list);
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull())
            return {};
        if (!v.isArray()) {
            fail(path, QStringLiteral("deveria ser uma lista"));
            return {};
        }
        QStringList out;
        for (const QJsonValue &entry : v.toArray()) {
            if (!entry.isString()) {
                fail(path, QStringLiteral("deveria ser uma lista de códigos"));
                return {};
            }
            if (!find(list, entry.toString())) {
                fail(path, QStringLiteral("tem o código desconhecido \"%1\"").arg(entry.toString()));
                return {};
            }
            out << entry.toString();
        }
        return out;
    }

    // Builds the message "O campo "<where>" <what>." only when no earlier fault was recorded, so
    // the first fault in reading order is the one reported.
    void fail(const QString &where, const QString &what)
    {
        if (error.isEmpty())
            error = QStringLiteral("O campo \"%1\" %2.").arg(where, what);
    }
};

// An item with a text of its own as the text writes it.
QString phraseOf(const Item &item, const QString &typed)
{
    // Items without a typed text ignore it. For an item with one, the typed text is trimmed and
    // follows the phrase after ": ". For example, "causas-alheias" with "  frasco quebrado " gives
    // "causas alheias ao laboratório: frasco quebrado", and the unsatisfactory "outros", whose
    // phrase is empty, gives the trimmed text alone.
    if (!item.needsText)
        return item.phrase;
    if (item.phrase.isEmpty())
        return typed.trimmed();
    return item.phrase + QStringLiteral(": ") + typed.trimmed();
}

} // namespace

// Writes every member, including empty lists and texts, in the compact form. The lists are written
// as stored, so they are in catalogue order only after normalise.
QByteArray Bethesda2006Answers::toJson() const
{
    QJsonObject pre{{QStringLiteral("rejeitada"), rejected},
                    {QStringLiteral("motivos"), codes(rejectionReasons)},
                    {QStringLiteral("causasAlheias"), rejectionExternal},
                    {QStringLiteral("outrasCausas"), rejectionOther}};
    const QString result = adequacyCode(adequacy);
    // When no adequacy is chosen, "resultado" is written as null; fromJson reads null as an empty
    // text and leaves the adequacy unset.
    QJsonObject adequacyObject{{QStringLiteral("resultado"), result.isEmpty() ? QJsonValue() : QJsonValue(result)},
                               {QStringLiteral("motivos"), codes(unsatisfactoryReasons)},
                               {QStringLiteral("outros"), unsatisfactoryOther},
                               {QStringLiteral("epitelios"), codes(epithelia)}};
    QJsonObject diagnosis{{QStringLiteral("dentroDosLimites"), normal},
                          {QStringLiteral("alteracoesBenignas"), codes(benign)},
                          {QStringLiteral("alteracoesBenignasOutras"), benignOther},
                          {QStringLiteral("atipiasIndeterminadas"), codes(undetermined)},
                          {QStringLiteral("atipiasEscamosas"), codes(squamous)},
                          {QStringLiteral("atipiasGlandulares"), codes(glandular)},
                          {QStringLiteral("outrasNeoplasias"), otherNeoplasia},
                          {QStringLiteral("celulasEndometriais"), endometrialCells}};
    QJsonObject micro{{QStringLiteral("itens"), codes(microbiology)}, {QStringLiteral("outros"), microbiologyOther}};
    QJsonObject conclusionObject{{QStringLiteral("observacao"), conclusionNote}};
    QJsonObject root{{QStringLiteral("formato"), kFormat},
                     {QStringLiteral("versao"), kVersion},
                     {QStringLiteral("avaliacaoPreAnalitica"), pre},
                     {QStringLiteral("adequabilidade"), adequacyObject},
                     {QStringLiteral("diagnosticoDescritivo"), diagnosis},
                     {QStringLiteral("microbiologia"), micro},
                     {QStringLiteral("conclusao"), conclusionObject}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The error text is optional and is set only on refusal. The answers pointer is dereferenced
// without a check, and *answers is written only on success, so a refused document leaves the
// caller's answers untouched.
bool Bethesda2006Answers::fromJson(const QByteArray &json, Bethesda2006Answers *answers, QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    // The refusal message includes the parser's own message and the byte offset where parsing
    // failed.
    if (parse.error != QJsonParseError::NoError)
        return refuse(QStringLiteral("As respostas do Bethesda 2006 não puderam ser lidas: %1 (posição %2).")
                          .arg(parse.errorString())
                          .arg(parse.offset));
    if (!document.isObject())
        return refuse(QStringLiteral("As respostas do Bethesda 2006 não são um objeto JSON."));
    const QJsonObject root = document.object();
    // A missing or non-string "formato" reads as an empty string, so it is refused like any other
    // format.
    if (root.value(QStringLiteral("formato")).toString() != kFormat)
        return refuse(QStringLiteral("As respostas não estão no formato \"%1\".").arg(kFormat));
    const QJsonValue version = root.value(QStringLiteral("versao"));
    // "versao" must be a JSON number equal to 1. A number such as 2 is refused and named in the
    // message, while a string "1" is refused and shown as "?".
    if (!version.isDouble() || version.toDouble() != kVersion)
        return refuse(QStringLiteral("A versão %1 das respostas do Bethesda 2006 não é conhecida por este programa.")
                          .arg(version.isDouble() ? QString::number(version.toDouble()) : QStringLiteral("?")));

    // Each section is read into a fresh struct even after a fault, so every section is walked, but
    // only the first fault is reported.
    Reader r;
    Bethesda2006Answers a;
    const QJsonObject pre = r.object(root, QStringLiteral("avaliacaoPreAnalitica"));
    const QString prePath = QStringLiteral("avaliacaoPreAnalitica");
    a.rejected = r.flag(pre, prePath, QStringLiteral("rejeitada"));
    a.rejectionReasons = r.list(pre, QStringLiteral("motivos"), List::RejectionReasons);
    a.rejectionExternal = r.text(pre, prePath, QStringLiteral("causasAlheias"));
    a.rejectionOther = r.text(pre, prePath, QStringLiteral("outrasCausas"));

    const QJsonObject adequacyObject = r.object(root, QStringLiteral("adequabilidade"));
    const QString adequacyPath = QStringLiteral("adequabilidade");
    // An unknown result records a fault and leaves the adequacy at its initial value; an empty or
    // missing result is not a fault.
    const QString result = r.text(adequacyObject, adequacyPath, QStringLiteral("resultado"));
    if (result == QLatin1String("satisfatoria"))
        a.adequacy = Adequacy::Satisfactory;
    else if (result == QLatin1String("insatisfatoria"))
        a.adequacy = Adequacy::Unsatisfactory;
    else if (!result.isEmpty())
        r.fail(adequacyPath + QStringLiteral(".resultado"), QStringLiteral("tem o código desconhecido \"%1\"").arg(result));
    a.unsatisfactoryReasons = r.list(adequacyObject, QStringLiteral("motivos"), List::UnsatisfactoryReasons);
    a.unsatisfactoryOther = r.text(adequacyObject, adequacyPath, QStringLiteral("outros"));
    a.epithelia = r.list(adequacyObject, QStringLiteral("epitelios"), List::Epithelia);

    const QJsonObject diagnosis = r.object(root, QStringLiteral("diagnosticoDescritivo"));
    const QString diagnosisPath = QStringLiteral("diagnosticoDescritivo");
    a.normal = r.flag(diagnosis, diagnosisPath, QStringLiteral("dentroDosLimites"));
    a.benign = r.list(diagnosis, QStringLiteral("alteracoesBenignas"), List::Benign);
    a.benignOther = r.text(diagnosis, diagnosisPath, QStringLiteral("alteracoesBenignasOutras"));
    a.undetermined = r.list(diagnosis, QStringLiteral("atipiasIndeterminadas"), List::Undetermined);
    a.squamous = r.list(diagnosis, QStringLiteral("atipiasEscamosas"), List::Squamous);
    a.glandular = r.list(diagnosis, QStringLiteral("atipiasGlandulares"), List::Glandular);
    a.otherNeoplasia = r.text(diagnosis, diagnosisPath, QStringLiteral("outrasNeoplasias"));
    a.endometrialCells = r.flag(diagnosis, diagnosisPath, QStringLiteral("celulasEndometriais"));

    // A missing microbiologia object reads as no items and no typed text.
    const QJsonObject micro = r.object(root, QStringLiteral("microbiologia"));
    a.microbiology = r.list(micro, QStringLiteral("itens"), List::Microbiology);
    a.microbiologyOther = r.text(micro, QStringLiteral("microbiologia"), QStringLiteral("outros"));

    const QJsonObject conclusionObject = r.object(root, QStringLiteral("conclusao"));
    a.conclusionNote = r.text(conclusionObject, QStringLiteral("conclusao"), QStringLiteral("observacao"));

    // Any recorded fault refuses the whole document, even when every other section read cleanly.
    if (!r.error.isEmpty())
        return refuse(r.error);
    // Normalising before the copy means loaded answers are always in catalogue order, with typed
    // texts cleared when their item is not chosen.
    a.normalise();
    *answers = a;
    return true;
}

// Afterwards each list follows catalogue order without repeated or unknown codes, and each typed
// text survives only while its "especificar" item is chosen. For example, a benignOther of "x" is
// cleared when the benign list lacks "outras".
void Bethesda2006Answers::normalise()
{
    rejectionReasons = inCatalogueOrder(List::RejectionReasons, rejectionReasons);
    unsatisfactoryReasons = inCatalogueOrder(List::UnsatisfactoryReasons, unsatisfactoryReasons);
    epithelia = inCatalogueOrder(List::Epithelia, epithelia);
    benign = inCatalogueOrder(List::Benign, benign);
    undetermined = inCatalogueOrder(List::Undetermined, undetermined);
    squamous = inCatalogueOrder(List::Squamous, squamous);
    glandular = inCatalogueOrder(List::Glandular, glandular);
    microbiology = inCatalogueOrder(List::Microbiology, microbiology);
    if (!rejectionReasons.contains(QLatin1String("causas-alheias")))
        rejectionExternal.clear();
    if (!rejectionReasons.contains(QLatin1String("outras-causas")))
        rejectionOther.clear();
    if (!unsatisfactoryReasons.contains(QLatin1String("outros")))
        unsatisfactoryOther.clear();
    if (!benign.contains(QLatin1String("outras")))
        benignOther.clear();
    if (!microbiology.contains(QLatin1String("outros")))
        microbiologyOther.clear();
}

// A text of spaces only in otherNeoplasia does not count as an atypia.
bool Bethesda2006Answers::hasAtypia() const
{
    return !undetermined.isEmpty() || !squamous.isEmpty() || !glandular.isEmpty() || !otherNeoplasia.trimmed().isEmpty();
}

// Returns the first missing or conflicting answer as a message and, when asked, the section key it
// belongs to; an empty message means the answers are complete. The section is cleared first, so it
// stays empty on success.
QString Bethesda2006Answers::refusal(QString *section) const
{
    auto refuse = [section](const char *where, const QString &message) {
        if (section)
            *section = QString::fromLatin1(where);
        return message;
    };
    if (section)
        section->clear();
    // A rejected sample is checked only for its reasons and their texts; adequacy and the
    // diagnosis are not looked at.
    if (rejected) {
        if (rejectionReasons.isEmpty())
            return refuse("avaliacaoPreAnalitica", QStringLiteral("Escolha o motivo da rejeição da amostra."));
        if (rejectionReasons.contains(QLatin1String("causas-alheias")) && rejectionExternal.trimmed().isEmpty())
            return refuse("avaliacaoPreAnalitica", QStringLiteral("Especifique as causas alheias ao laboratório."));
        if (rejectionReasons.contains(QLatin1String("outras-causas")) && rejectionOther.trimmed().isEmpty())
            return refuse("avaliacaoPreAnalitica", QStringLiteral("Especifique as outras causas da rejeição da amostra."));
        return QString();
    }
    if (adequacy == Adequacy::None)
        return refuse("adequabilidade", QStringLiteral("Escolha a adequabilidade do material."));
    // An unsatisfactory sample needs only its reasons; the diagnosis is not checked.
    if (adequacy == Adequacy::Unsatisfactory) {
        if (unsatisfactoryReasons.isEmpty())
            return refuse("adequabilidade", QStringLiteral("Escolha o motivo de o material ser insatisfatório."));
        if (unsatisfactoryReasons.contains(QLatin1String("outros")) && unsatisfactoryOther.trimmed().isEmpty())
            return refuse("adequabilidade", QStringLiteral("Especifique o outro motivo de o material ser insatisfatório."));
        return QString();
    }
    // At least one of normal, a benign change, an atypia or endometrial cells must be chosen;
    // microbiology alone is not enough.
    if (!normal && benign.isEmpty() && !hasAtypia() && !endometrialCells)
        return refuse("diagnosticoDescritivo", QStringLiteral("Escolha ao menos um item do diagnóstico descritivo."));
    // Normal may go with benign changes or endometrial cells; only an atypia conflicts with it.
    if (normal && hasAtypia())
        return refuse("diagnosticoDescritivo",
                      QStringLiteral("\"Dentro dos limites da normalidade\" não pode ser escolhido junto com atipias celulares."));
    if (benign.contains(QLatin1String("outras")) && benignOther.trimmed().isEmpty())
        return refuse("diagnosticoDescritivo", QStringLiteral("Especifique as outras alterações celulares benignas."));
    if (microbiology.contains(QLatin1String("outros")) && microbiologyOther.trimmed().isEmpty())
        return refuse("microbiologia", QStringLiteral("Especifique os outros achados da microbiologia."));
    return QString();
}

// A rejected sample and an unsatisfactory sample take precedence in that order, and no adequacy
// gives an empty text. Otherwise the conclusions of the chosen undetermined, squamous and
// glandular items are joined with "; " and end with a full stop. For example, squamous ["lsil"]
// with otherNeoplasia " x " gives "Lesão intraepitelial escamosa de baixo grau; Outra neoplasia
// maligna: x.".
QString Bethesda2006Answers::conclusion() const
{
    if (rejected)
        return QStringLiteral("Amostra rejeitada.");
    if (adequacy == Adequacy::Unsatisfactory)
        return QStringLiteral("Amostra insatisfatória para avaliação oncótica.");
    if (adequacy == Adequacy::None)
        return QString();
    QStringList found;
    // Pointers to the three member lists are used so the lists are read without copying; codes
    // that find does not know are skipped.
    for (const auto &[list, chosen] : {std::pair{List::Undetermined, &undetermined}, std::pair{List::Squamous, &squamous},
                                       std::pair{List::Glandular, &glandular}}) {
        for (const QString &code : *chosen)
            if (const Item *i = find(list, code))
                found << i->conclusion;
    }
    if (!otherNeoplasia.trimmed().isEmpty())
        found << QStringLiteral("Outra neoplasia maligna: ") + otherNeoplasia.trimmed();
    // Benign changes and microbiology never enter the conclusion, so answers without atypia read
    // as negative.
    if (found.isEmpty())
        return QStringLiteral("Negativo para lesão intraepitelial ou malignidade.");
    return found.join(QStringLiteral("; ")) + QStringLiteral(".");
}

// An unknown code gives an empty text. Only items with a typed text look up their answer text.
QString Bethesda2006Catalog::phrase(List list, const QString &code, const Bethesda2006Answers &a)
{
    const Item *item = find(list, code);
    if (!item)
        return QString();
    QString typed;
    if (item->needsText) {
        switch (list) {
        case List::RejectionReasons:
            // In the rejection list, "causas-alheias" takes rejectionExternal and any other item
            // with a typed text takes rejectionOther.
            typed = code == QLatin1String("causas-alheias") ? a.rejectionExternal : a.rejectionOther;
            break;
        case List::UnsatisfactoryReasons: typed = a.unsatisfactoryOther; break;
        case List::Benign: typed = a.benignOther; break;
        case List::Microbiology: typed = a.microbiologyOther; break;
        default: break;
        }
    }
    return phraseOf(*item, typed);
}
