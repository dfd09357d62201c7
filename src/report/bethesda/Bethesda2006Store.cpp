/*
 * Turns answers into the report text and stores both in the database. paragraphs() lays out the
 * title and the sections as paragraphs of styled runs. plain() joins those runs into
 * CRLF-separated lines, and generate() writes the same paragraphs into a document started from the
 * empty report, using title and subtitle formats from the layout, and produces RTF and plain text.
 * Bethesda2006Store reads a user's layout from Padrao_Bethesda2006 and an exam's JSON answers from
 * Bethesda2006. It saves the normalised answers and the generated text in one transaction, trying
 * an update first and inserting when no row was changed.
 */
#include "report/bethesda/Bethesda2006Store.h"

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"
#include "components/text/RtfDocuments.h"
#include "report/text/RichText.h"

#include <QSqlRecord>
#include <QTextCursor>
#include <QTextDocument>

using Catalog = Bethesda2006Catalog::List;

namespace {

// Chooses the character format in generate(); joined() ignores it.
enum class Style { Normal, Title, Subtitle };

struct Run
{
    QString text;
    Style style = Style::Normal;
};
using Paragraph = QList<Run>;
using Section = QList<Paragraph>;

// Indent that opens each finding line of the descriptive diagnosis.
const QString T = QStringLiteral("\t");

// Trims the text and ends it with a period unless it already has one: "a; b" becomes "a; b.". An
// empty text gives just a period.
QString sentence(const QString &text)
{
    const QString t = text.trimmed();
    return t.endsWith(QLatin1Char('.')) ? t : t + QStringLiteral(".");
}

// Keeps the order of `codes` and skips codes whose phrase is empty.
QStringList phrases(Catalog list, const QStringList &codes, const Bethesda2006Answers &a)
{
    QStringList out;
    for (const QString &code : codes)
        if (const QString p = Bethesda2006Catalog::phrase(list, code, a); !p.isEmpty())
            out << p;
    return out;
}

// A section opened by its name: "name" + colon, then the rest of the line.
Paragraph headed(const QString &name, const Bethesda2006Layout &layout, const QString &rest)
{
    // The name and the layout's colon form a subtitle run, and the rest follows as a normal run
    // after a space. With colonAfter ":" and rest "Satisfatória.", this gives "Adequabilidade do
    // material: Satisfatória.".
    Paragraph p{{name + layout.colonAfter, Style::Subtitle}};
    if (!rest.isEmpty())
        p << Run{QStringLiteral(" ") + rest};
    return p;
}

QList<Paragraph> paragraphs(const Bethesda2006Answers &a, const Bethesda2006Layout &layout)
{
    // Indexes 0 to 4 rely on the fixed order returned by Bethesda2006Text::sections().
    const QStringList names = Bethesda2006Text::sections();
    QList<Section> sections;

    // Pre-analytical evaluation.
    if (a.rejected) {
        // Rejection reasons are joined with "; " into one sentence.
        sections << Section{headed(names.at(0), layout,
                                   QStringLiteral("Amostra rejeitada por: ")
                                       + sentence(phrases(Catalog::RejectionReasons, a.rejectionReasons, a)
                                                      .join(QStringLiteral("; "))))};
    } else {
        sections << Section{headed(names.at(0), layout, QStringLiteral("Amostra aceita."))};
    }

    // Adequacy of the material.
    const bool satisfactory = !a.rejected && a.adequacy == Bethesda2006Answers::Adequacy::Satisfactory;
    // There is no adequacy section when the sample is rejected or no adequacy was chosen;
    // Unsatisfactory takes the else branch.
    if (!a.rejected && a.adequacy != Bethesda2006Answers::Adequacy::None) {
        Section s;
        if (satisfactory) {
            s << headed(names.at(1), layout, QStringLiteral("Satisfatória."));
        } else {
            s << headed(names.at(1), layout,
                        QStringLiteral("Insatisfatória para avaliação oncótica devido a: ")
                            + sentence(phrases(Catalog::UnsatisfactoryReasons, a.unsatisfactoryReasons, a)
                                           .join(QStringLiteral("; "))));
        }
        // Epithelia are joined with commas, unlike the other lists, which use semicolons.
        if (!a.epithelia.isEmpty())
            s << Paragraph{{QStringLiteral("Epitélios representados na amostra: ")
                            + sentence(phrases(Catalog::Epithelia, a.epithelia, a).join(QStringLiteral(", ")))}};
        sections << s;
    }

    // The diagnosis is added whenever the material is satisfactory, even with no findings, in
    // which case only its heading appears. Each finding is its own tab-indented paragraph.
    if (satisfactory) {
        // Descriptive diagnosis.
        Section s{Paragraph{{names.at(2) + layout.colonAfter, Style::Subtitle}}};
        auto line = [&s](const QString &text) { s << Paragraph{{T + text}}; };
        if (a.normal)
            line(QStringLiteral("Dentro dos limites da normalidade no material examinado."));
        if (!a.benign.isEmpty())
            line(QStringLiteral("Alterações celulares benignas reativas ou reparativas: ")
                 + sentence(phrases(Catalog::Benign, a.benign, a).join(QStringLiteral(", "))));
        if (!a.undetermined.isEmpty())
            line(QStringLiteral("Células atípicas de significado indeterminado: ")
                 + sentence(phrases(Catalog::Undetermined, a.undetermined, a).join(QStringLiteral("; "))));
        if (!a.squamous.isEmpty())
            line(QStringLiteral("Atipias em células escamosas: ")
                 + sentence(phrases(Catalog::Squamous, a.squamous, a).join(QStringLiteral("; "))));
        if (!a.glandular.isEmpty())
            line(QStringLiteral("Atipias em células glandulares: ")
                 + sentence(phrases(Catalog::Glandular, a.glandular, a).join(QStringLiteral("; "))));
        if (!a.otherNeoplasia.trimmed().isEmpty())
            line(QStringLiteral("Outras neoplasias malignas: ") + sentence(a.otherNeoplasia));
        if (a.endometrialCells)
            line(QStringLiteral("Presença de células endometriais (na pós-menopausa ou acima de 40 anos, fora do período "
                                "menstrual)."));
        sections << s;

        // Microbiology.
        if (!a.microbiology.isEmpty())
            sections << Section{headed(names.at(3), layout,
                                       sentence(phrases(Catalog::Microbiology, a.microbiology, a).join(QStringLiteral("; "))))};
    }

    // Conclusion.
    const QString conclusion = a.conclusion();
    // The conclusion is printed only when the layout asks for it and the answers lead to one; the
    // trimmed note follows it as its own paragraph.
    if (layout.conclusionPrint && !conclusion.isEmpty()) {
        Section s{headed(names.at(4), layout, conclusion)};
        if (!a.conclusionNote.trimmed().isEmpty())
            s << Paragraph{{a.conclusionNote.trimmed()}};
        sections << s;
    }

    if (layout.conformityPrint)
        sections << Section{Paragraph{{Bethesda2006Text::conformity()}}};

    // The title line, then the sections with the layout's gap between them.
    QList<Paragraph> out{Paragraph{{Bethesda2006Text::title(), Style::Title}}};
    // layout.paragraphs empty paragraphs go before every section, the first one included. With 1
    // and three sections, the result is title, empty, section 1, empty, section 2, empty, section
    // 3.
    for (const Section &s : std::as_const(sections)) {
        for (int i = 0; i < layout.paragraphs; ++i)
            out << Paragraph{};
        out << s;
    }
    return out;
}

// Concatenates the runs' texts and drops their styles.
QString joined(const Paragraph &p)
{
    QString text;
    for (const Run &run : p)
        text += run.text;
    return text;
}

} // namespace

namespace Bethesda2006Text {

QString title()
{
    return QStringLiteral("Exame citopatológico cervicovaginal");
}

QString conformity()
{
    return QStringLiteral("Laudo emitido de acordo com a Nomenclatura Brasileira para Laudos Cervicais e Condutas "
                          "Preconizadas (2006).");
}

QStringList sections()
{
    return {QStringLiteral("Avaliação pré-analítica"), QStringLiteral("Adequabilidade do material"),
            QStringLiteral("Diagnóstico descritivo"), QStringLiteral("Microbiologia"), QStringLiteral("Conclusão")};
}

// Each paragraph becomes one line, and empty paragraphs become empty lines.
QString plain(const Bethesda2006Answers &answers, const Bethesda2006Layout &layout)
{
    QStringList lines;
    for (const Paragraph &p : paragraphs(answers, layout))
        lines << joined(p);
    return lines.join(QStringLiteral("\r\n"));
}

Result generate(const Bethesda2006Answers &answers, const Bethesda2006Layout &layout)
{
    QTextDocument document;
    RichText::load(&document, RtfDocuments::emptyReport());
    QTextCursor cursor(&document);
    // The base format is whatever the empty report has at its start; title and subtitle only
    // change weight, italic and underline on top of it.
    const QTextCharFormat base = cursor.charFormat();
    QTextCharFormat title = base;
    title.setFontWeight(layout.titleBold ? QFont::Bold : QFont::Normal);
    title.setFontItalic(layout.titleItalic);
    title.setFontUnderline(layout.titleUnderline);
    QTextCharFormat subtitle = base;
    subtitle.setFontWeight(layout.subtitleBold ? QFont::Bold : QFont::Normal);
    subtitle.setFontItalic(layout.subtitleItalic);
    subtitle.setFontUnderline(layout.subtitleUnderline);

    const QList<Paragraph> list = paragraphs(answers, layout);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0) {
            // Every paragraph after the first starts a new block, which is reset to the base
            // format so it does not carry over the last run's format.
            cursor.insertBlock();
            cursor.setBlockCharFormat(base);
        }
        for (const Run &run : list.at(i)) {
            const QTextCharFormat &format = run.style == Style::Title ? title : run.style == Style::Subtitle ? subtitle : base;
            cursor.insertText(run.text, format);
        }
    }
    Result result;
    result.rtf = RichText::rtf(document);
    // The plain text is taken from the generated RTF by RichText::plain, not from
    // Bethesda2006Text::plain().
    result.plain = RichText::plain(result.rtf);
    return result;
}

} // namespace Bethesda2006Text

Bethesda2006Store::Bethesda2006Store(const QString &connectionName)
    : m_connection(connectionName)
{
}

// Starts from the default layout. No row for the user keeps the defaults and still succeeds, and
// several rows use the first by ID. A null column leaves its default, a negative paragraph count
// becomes 0, and any non-zero flag counts as true.
bool Bethesda2006Store::readLayout(int userId, Bethesda2006Layout *layout)
{
    clearError();
    *layout = Bethesda2006Layout();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("Select * From Padrao_Bethesda2006 Where ID_Usuario = ? ORDER BY ID_Padrao_Bethesda2006"),
                    {userId}))
        return failWith(runner);
    if (runner.isEmpty())
        return true;
    auto flag = [&runner](const char *column, bool *target) {
        if (const QVariant v = runner.value(0, QString::fromLatin1(column)); !v.isNull() && v.isValid())
            *target = v.toInt() != 0;
    };
    if (const QVariant v = runner.value(0, QStringLiteral("DoisPontosApos")); !v.isNull() && v.isValid())
        layout->colonAfter = v.toString();
    if (const QVariant v = runner.value(0, QStringLiteral("ParagrafoEntreTitulos")); !v.isNull() && v.isValid())
        layout->paragraphs = qMax(0, v.toInt());
    flag("SubTituloItalico", &layout->subtitleItalic);
    flag("SubTituloNegrito", &layout->subtitleBold);
    flag("SubTituloSublinhado", &layout->subtitleUnderline);
    flag("TituloItalico", &layout->titleItalic);
    flag("TituloNegrito", &layout->titleBold);
    flag("TituloSublinhado", &layout->titleUnderline);
    flag("ConclusaoImprimir", &layout->conclusionPrint);
    flag("ConformidadeImprimir", &layout->conformityPrint);
    return true;
}

// No row, or a blank Respostas, succeeds with found false and `answers` untouched. A document that
// fromJson() rejects fails with error -1 and fromJson's message.
bool Bethesda2006Store::load(const QString &examNumber, Bethesda2006Answers *answers, bool *found)
{
    clearError();
    *found = false;
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT Respostas FROM Bethesda2006 WHERE Numero_Exame = ?"), {examNumber}))
        return failWith(runner);
    if (runner.isEmpty())
        return true;
    const QString json = runner.value(0, 0).toString();
    if (json.trimmed().isEmpty())
        return true;
    QString why;
    if (!Bethesda2006Answers::fromJson(json.toUtf8(), answers, &why)) {
        setError(-1, why);
        return false;
    }
    *found = true;
    return true;
}

bool Bethesda2006Store::save(const QString &examNumber, const Bethesda2006Answers &answers, const Bethesda2006Layout &layout,
                             int userId)
{
    clearError();
    // Normalised once, so the JSON and the generated text come from the same answers.
    Bethesda2006Answers normalised = answers;
    normalised.normalise();
    const Bethesda2006Text::Result text = Bethesda2006Text::generate(normalised, layout);
    const QString json = QString::fromUtf8(normalised.toJson());
    // A valid m_now replaces the current time as the modification date.
    const QDateTime when = m_now.isValid() ? m_now : QDateTime::currentDateTime();

    TransactionScope scope(ConnectionHolder::database(m_connection));
    if (!beginTransaction(scope))
        return false;
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("UPDATE Bethesda2006 SET Respostas = ?, Texto = ?, Texto_RTF = ?, ID_Usuario = ?, "
                                   "Data_Alteracao = ? WHERE Numero_Exame = ?"),
                    {json, text.plain, text.rtf, userId, when, examNumber}))
        return failWith(runner);
    // When the update changed no row, the exam has no row yet and one is inserted with the same
    // values.
    if (runner.numRowsAffected() == 0
        && !runner.run(QStringLiteral("INSERT INTO Bethesda2006 (Numero_Exame, Respostas, Texto, Texto_RTF, ID_Usuario, "
                                      "Data_Alteracao) VALUES (?, ?, ?, ?, ?, ?)"),
                       {examNumber, json, text.plain, text.rtf, userId, when}))
        return failWith(runner);
    if (!commitTransaction(scope))
        return false;
    // The text is kept only after a commit, so rtf() and text() always reflect the last successful
    // store.
    m_text = text.plain;
    m_rtf = text.rtf;
    return true;
}
