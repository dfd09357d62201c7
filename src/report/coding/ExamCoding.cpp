/*
 * Runs the database side of the two coding windows. search, organs and attached read code tables,
 * organs and an exam's attachments, and return nullopt after showing an error message. add and
 * remove first apply the window's refusals through mayAlter and then work through ExamCodeRecord.
 * reportCodes lists the attached codes in report order. reportText loads the stage settings, lays
 * those codes out with CodeLines and applies the settings' font to produce RTF. Kind is fixed at
 * construction and picks the tables, the SQL and every message. m_organRequired is set by
 * configureOrganRequired or setOrganRequired and read only by add.
 */
#include "report/coding/ExamCoding.h"

#include "app/MessageService.h"
#include "components/datalibrary/CodeStageSettings.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/ExamCodeRecord.h"
#include "components/datalibrary/QueryRunner.h"
#include "data/Database.h"
#include "data/SqlDialect.h"
#include "report/text/RichText.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

bool isIcd10(ExamCoding::Kind kind)
{
    return kind == ExamCoding::Kind::Icd10;
}

} // namespace

ExamCoding::ExamCoding(Kind kind, const QString &connectionName)
    : m_kind(kind)
    , m_connection(connectionName)
{
}

QString ExamCoding::label() const
{
    return isIcd10(m_kind) ? QStringLiteral("CID10") : QStringLiteral("CID-O");
}

// --- Searching ------------------------------------------------------------------

QString ExamCoding::searchStatement(const SqlDialect &dialect, Kind kind, int table, bool byCode)
{
    // The folded column against a folded bound prefix: case and accents are
    // ignored alike on both engines, and the typed text is never SQL.
    auto where = [&](const QString &column) {
        // The placeholder takes prefixPattern's value, and the escape clause lets that value's
        // escaped % and _ match literally.
        return QStringLiteral(" WHERE ") + dialect.folded(column) + QStringLiteral(" LIKE ?") + SqlDialect::likeEscapeClause();
    };
    // For example, ICD-10 by code gives "SELECT ID_CID10 AS ID, Código, Texto FROM CID10 WHERE
    // <folded Código> LIKE ? … ORDER BY Código, ID_CID10". The id is the final sort key, so rows
    // with equal codes or texts come back in a fixed order.
    if (isIcd10(kind)) {
        const QString column = byCode ? QStringLiteral("Código") : QStringLiteral("Texto");
        return QStringLiteral("SELECT ID_CID10 AS ID, Código, Texto FROM CID10") + where(column)
            + QStringLiteral(" ORDER BY ") + column + QStringLiteral(", ID_CID10");
    }
    // Any table value other than Topography searches morphology. Both ICD-O tables are aliased to
    // ID, Código and Texto, so search reads the same three columns for every kind.
    const bool topography = table == ExamCodeRecord::Topography;
    const QString id = topography ? QStringLiteral("ID_Topo") : QStringLiteral("ID_Morfo");
    const QString text = topography ? QStringLiteral("Topo") : QStringLiteral("Morfo");
    const QString column = byCode ? QStringLiteral("Número") : text;
    return QStringLiteral("SELECT %1 AS ID, Número AS Código, %2 AS Texto FROM %3").arg(id, text, topography ? QStringLiteral("CID_OT") : QStringLiteral("CID_OM"))
        + where(column) + QStringLiteral(" ORDER BY ") + column + QStringLiteral(", ") + id;
}

QString ExamCoding::prefixPattern(const QString &text)
{
    // Folds the typed text the same way the column is folded, escapes LIKE wildcards and appends
    // %. "K5" then matches every code that begins with K5, and a typed "%" matches only a literal
    // percent sign.
    return SqlDialect::escapeLike(SqlDialect::foldText(text)) + QLatin1Char('%');
}

std::optional<QList<ExamCoding::Code>> ExamCoding::search(bool byCode, const QString &text, int table) const
{
    QueryRunner runner(m_connection);
    const SqlDialect dialect = Database::dialectOf(ConnectionHolder::database(m_connection));
    if (!runner.run(searchStatement(dialect, m_kind, table, byCode), {prefixPattern(text)})) {
        Messages::error(isIcd10(m_kind) ? QStringLiteral("Ao abrir o recordset CID_10, ocorreu o seguinte erro:")
                                        : QStringLiteral("Ao abrir o recordset CID_O, ocorreu o seguinte erro:"),
                        runner.lastErrorNumber(), runner.lastErrorText());
        return std::nullopt;
    }
    QList<Code> out;
    out.reserve(runner.rowCount());
    // Columns are read by position (0 id, 1 code, 2 text), which depends on the select order in
    // searchStatement.
    for (int r = 0; r < runner.rowCount(); ++r)
        out << Code{runner.value(r, 0).toInt(), runner.value(r, 1).toString(), runner.value(r, 2).toString()};
    return out;
}

// --- The exam's codes -----------------------------------------------------------

std::optional<QList<ExamCoding::Organ>> ExamCoding::organs(int examType) const
{
    QueryRunner runner(m_connection);
    // COALESCE sorts nameless organs as empty text, so they come first on either engine; id_orgão
    // breaks ties between equal names.
    if (!runner.run(QStringLiteral("SELECT id_orgão, orgão FROM Orgão WHERE ID_Exame_Tipo = ? ORDER BY COALESCE(orgão, ''), id_orgão"),
                    {examType})) {
        Messages::error(QStringLiteral("Ao abrir a tabela de orgão, ocorreu o seguinte erro: "), runner.lastErrorNumber(),
                        runner.lastErrorText());
        return std::nullopt;
    }
    QList<Organ> out;
    for (int r = 0; r < runner.rowCount(); ++r)
        out << Organ{runner.value(r, 0).toInt(), runner.value(r, 1).toString()};
    return out;
}

std::optional<QList<ExamCoding::Attached>> ExamCoding::attached(const QString &examNumber) const
{
    QString sql;
    QVariantList binds;
    // Tabela_Origem picks the kind: 2 for ICD-10 rows, and 0 and 1 for the morphology and
    // topography halves of the ICD-O union.
    if (isIcd10(m_kind)) {
        sql = QStringLiteral(
            "SELECT Exame_CID.ID_Exame_CID, CID10.ID_CID10 AS ID, CID10.Código, CID10.Texto, Orgão.id_orgão, Orgão.orgão "
            "FROM CID10 INNER JOIN Exame_CID ON CID10.ID_CID10 = Exame_CID.ID "
            "LEFT OUTER JOIN Orgão ON Exame_CID.ID_Orgão = Orgão.id_orgão "
            "WHERE Exame_CID.Tabela_Origem = 2 AND Exame_CID.Número_Exame = ? ORDER BY Exame_CID.ID_Exame_CID");
        binds = {examNumber};
    } else {
        // PostgreSQL orders a UNION only by its output columns.
        sql = QStringLiteral(
            "SELECT Exame_CID.ID_Exame_CID, CID_OM.ID_Morfo AS ID, CID_OM.Número AS Código, CID_OM.Morfo AS Texto "
            "FROM CID_OM INNER JOIN Exame_CID ON CID_OM.ID_Morfo = Exame_CID.ID "
            "WHERE Exame_CID.Tabela_Origem = 0 AND Exame_CID.Número_Exame = ? "
            "UNION "
            "SELECT Exame_CID.ID_Exame_CID, CID_OT.ID_Topo AS ID, CID_OT.Número AS Código, CID_OT.Topo AS Texto "
            "FROM CID_OT INNER JOIN Exame_CID ON CID_OT.ID_Topo = Exame_CID.ID "
            "WHERE Exame_CID.Tabela_Origem = 1 AND Exame_CID.Número_Exame = ? "
            "ORDER BY ID_Exame_CID");
        // The ICD-O union has a placeholder in each half, so the exam number is bound twice.
        binds = {examNumber, examNumber};
    }
    QueryRunner runner(m_connection);
    if (!runner.run(sql, binds)) {
        Messages::error(QStringLiteral("Ao abrir o recordset Exame_CID, ocorreu o seguinte erro:"), runner.lastErrorNumber(),
                        runner.lastErrorText());
        return std::nullopt;
    }
    QList<Attached> out;
    for (int r = 0; r < runner.rowCount(); ++r) {
        Attached a;
        a.examCodeId = runner.value(r, 0).toInt();
        a.codeId = runner.value(r, 1).toInt();
        a.code = runner.value(r, 2).toString();
        a.text = runner.value(r, 3).toString();
        // Only the ICD-10 statement has organ columns. An attachment without an organ gets a NULL
        // from the outer join, which reads as organId 0 and an empty name.
        if (isIcd10(m_kind)) {
            a.organId = runner.value(r, 4).toInt();
            a.organ = runner.value(r, 5).toString();
        }
        out << a;
    }
    return out;
}

void ExamCoding::configureOrganRequired(int configurationId)
{
    CodeStageSettings settings(m_connection);
    // The flag is read only when load succeeds, so missing or unreadable settings leave organs
    // optional.
    m_organRequired = settings.load(configurationId) && settings.organRequired;
}

// --- Attaching and removing ------------------------------------------------------

bool ExamCoding::mayAlter(bool stageReady, bool examSigned) const
{
    // A ready stage is checked before a signed exam, so when both hold, only the stage message is
    // shown.
    if (stageReady) {
        Messages::warn(QStringLiteral("Está etapa já foi concluída, portanto não é permitido alteração."));
        return false;
    }
    if (examSigned) {
        Messages::warn(QStringLiteral("Exame está assinado, portanto não permite alteração."));
        return false;
    }
    return true;
}

ExamCoding::Outcome ExamCoding::add(const QString &examNumber, bool stageReady, bool examSigned,
                                    const std::optional<Code> &code, int table, int organId)
{
    if (!mayAlter(stageReady, examSigned))
        return Outcome::Refused;
    if (!code || code->id <= 0) {
        Messages::warn(QStringLiteral("Selecione o %1 que deseja adicionar.").arg(label()));
        return Outcome::Refused;
    }
    // ICD-10 ignores the caller's table. A missing or non-positive organ is stored as 0 unless
    // organs are required. ICD-O never stores an organ.
    if (isIcd10(m_kind)) {
        table = ExamCodeRecord::Icd10;
        if (organId <= 0) {
            if (m_organRequired) {
                Messages::warn(QStringLiteral("Selecione o orgão que deseja adicionar."));
                return Outcome::Refused;
            }
            organId = 0;
        }
    } else {
        organId = 0;
    }
    ExamCodeRecord record(m_connection);
    record.setCodeId(code->id);
    record.setOrganId(organId);
    record.setExamNumber(examNumber);
    record.setTable(table);
    // isAttached matches the full combination, so the same ICD-10 code can be attached once for
    // each organ.
    const bool present = record.isAttached(examNumber, table, code->id, organId);
    const QString failure = isIcd10(m_kind) ? QStringLiteral("Ao associar o exame ao CID10, ocorreu o seguinte erro:")
                                            : QStringLiteral("Ao associar o exame ao CID-O, ocorreu o seguinte erro:");
    // The error is checked before present is trusted, since a failed lookup's answer says nothing
    // about existing rows.
    if (record.hasError()) {
        Messages::error(failure, record.lastErrorNumber(), record.lastErrorText());
        return Outcome::Failed;
    }
    if (present) {
        Messages::warn(isIcd10(m_kind) ? QStringLiteral("Combinação de CID10 e orgão já associado ao exame.")
                                       : QStringLiteral("CID-O já associado ao exame."));
        return Outcome::Refused;
    }
    if (!record.add()) {
        Messages::error(failure, record.lastErrorNumber(), record.lastErrorText());
        return Outcome::Failed;
    }
    return Outcome::Done;
}

ExamCoding::Outcome ExamCoding::remove(bool stageReady, bool examSigned, const std::optional<Attached> &row)
{
    if (!mayAlter(stageReady, examSigned))
        return Outcome::Refused;
    if (!row) {
        Messages::warn(QStringLiteral("Não existe %1 associado a este exame.").arg(label()));
        return Outcome::Refused;
    }
    // The question names the code and text. Declining returns Refused, and the database is not
    // touched.
    if (!Messages::ask(QStringLiteral("Tem certeza que deseja remover a associação do exame com o %1 '").arg(label()) + row->code
                       + QLatin1Char(' ') + row->text + QStringLiteral("'?")))
        return Outcome::Refused;
    ExamCodeRecord record(m_connection);
    const QString failure = QStringLiteral("Ao remover o %1 do exame, ocorreu o seguinte erro:").arg(label());
    // A failed load with no database error means the attachment is already gone. That case is a
    // warning and Refused, not Failed.
    if (!record.loadById(row->examCodeId)) {
        if (record.hasError())
            Messages::error(failure, record.lastErrorNumber(), record.lastErrorText());
        else
            Messages::warn(QStringLiteral("Não foi localizado o %1 no exame.").arg(label()));
        return record.hasError() ? Outcome::Failed : Outcome::Refused;
    }
    if (!record.remove()) {
        Messages::error(failure, record.lastErrorNumber(), record.lastErrorText());
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// --- The report text -------------------------------------------------------------

std::optional<QList<CodeLines::Code>> ExamCoding::reportCodes(const QString &examNumber) const
{
    QString sql;
    QVariantList binds;
    if (isIcd10(m_kind)) {
        // By organ name (no organ first on both engines), then as attached.
        sql = QStringLiteral(
            "SELECT CID10.Código, CID10.Texto, Orgão.orgão, Exame_CID.ID_Exame_CID "
            "FROM Exame_CID LEFT OUTER JOIN CID10 ON Exame_CID.ID = CID10.ID_CID10 "
            "LEFT OUTER JOIN Orgão ON Exame_CID.ID_Orgão = Orgão.id_orgão "
            "WHERE Exame_CID.Tabela_Origem = 2 AND Exame_CID.Número_Exame = ? "
            "ORDER BY COALESCE(Orgão.orgão, ''), Exame_CID.ID_Exame_CID");
        binds = {examNumber};
    } else {
        sql = QStringLiteral(
            "SELECT CID_OM.Número AS Código, CID_OM.Morfo AS Texto, Exame_CID.ID_Exame_CID "
            "FROM Exame_CID LEFT OUTER JOIN CID_OM ON Exame_CID.ID = CID_OM.ID_Morfo "
            "WHERE Exame_CID.Tabela_Origem = 0 AND Exame_CID.Número_Exame = ? "
            "UNION "
            "SELECT CID_OT.Número AS Código, CID_OT.Topo AS Texto, Exame_CID.ID_Exame_CID "
            "FROM Exame_CID LEFT OUTER JOIN CID_OT ON Exame_CID.ID = CID_OT.ID_Topo "
            "WHERE Exame_CID.Tabela_Origem = 1 AND Exame_CID.Número_Exame = ? "
            "ORDER BY ID_Exame_CID");
        binds = {examNumber, examNumber};
    }
    QueryRunner runner(m_connection);
    if (!runner.run(sql, binds)) {
        Messages::error(QStringLiteral("Ao abrir a tabela de CID, ocorreu o seguinte erro:"), runner.lastErrorNumber(),
                        runner.lastErrorText());
        return std::nullopt;
    }
    QList<CodeLines::Code> out;
    for (int r = 0; r < runner.rowCount(); ++r) {
        CodeLines::Code c;
        c.code = runner.value(r, 0).toString();
        c.text = runner.value(r, 1).toString();
        // Column 2 is the organ only in the ICD-10 statement. In the ICD-O union it is
        // ID_Exame_CID, which is selected only for ordering and is not read here.
        if (isIcd10(m_kind))
            c.organ = runner.value(r, 2).toString();
        out << c;
    }
    return out;
}

std::optional<QString> ExamCoding::reportText(int configurationId, const QString &examNumber, bool *settingsFound) const
{
    CodeStageSettings settings(m_connection);
    const bool found = settings.load(configurationId);
    if (settingsFound)
        *settingsFound = found || settings.hasError();
    if (!found) {
        if (settings.hasError())
            Messages::error(QStringLiteral("Ao abrir a tabela de CID, ocorreu o seguinte erro:"), settings.lastErrorNumber(),
                            settings.lastErrorText());
        else
            Messages::warn(QStringLiteral("Não foi localizado a configuração da etapa."));
        return std::nullopt;
    }
    const std::optional<QList<CodeLines::Code>> codes = reportCodes(examNumber);
    if (!codes)
        return std::nullopt;
    QString lines = CodeLines::build(CodeLines::layoutKey(settings.arrangement, settings.content), *codes, isIcd10(m_kind));
    // The document's paragraphs carry the line ends; the last CR LF leaves
    // the empty paragraph it ends in.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    QTextDocument document;
    RichText::load(&document, QString());
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    // Selecting the whole document first makes the new text replace whatever RichText::load left,
    // rather than being added to it.
    cursor.insertText(lines);
    // insertText leaves the cursor collapsed after the text, so the document is selected again for
    // the format to reach every character.
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    // Empty font names, non-positive sizes and invalid colours leave the document's default in
    // place. Bold, italic and underline are always set, either on or off.
    if (!settings.fontName.isEmpty())
        format.setFontFamilies({settings.fontName});
    if (settings.fontSize > 0)
        format.setFontPointSize(settings.fontSize);
    format.setFontWeight(settings.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(settings.italic);
    format.setFontUnderline(settings.underline);
    if (settings.color.isValid())
        format.setForeground(settings.color);
    cursor.mergeCharFormat(format);
    return RichText::rtf(document);
}
