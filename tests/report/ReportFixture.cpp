/*
 * Builds the database every report test starts from, plus the helpers that add to it. The
 * constructor redirects user-scope INI settings to a temporary folder. It then inserts a clinic, a
 * profile, a user, the exam type and a health plan, denies one permission, and points the
 * process-wide Session at that user. setReady is reached only when all of these steps succeed, and
 * the destructor resets Session. The helpers write rows straight into tables; addExam lets
 * ExamStageSet add the exam's stages, so addStageGroup has to run first.
 */
#include "ReportFixture.h"

#include "app/Session.h"
#include "components/datalibrary/ExamStageSet.h"
#include "components/text/RtfDocuments.h"

#include <QSettings>
#include <QSqlQuery>

namespace {

// Lines as the paragraphs of the empty report document.
QString documentOf(const QStringList &lines)
{
    // With no lines, the empty report is returned unchanged.
    QString rtf = RtfDocuments::emptyReport();
    if (lines.isEmpty())
        return rtf;
    const QString tail = QStringLiteral("\r\n\\par }\r\n");
    // The empty report is taken to end with tail; that many characters are chopped off, and tail
    // is appended again after the new paragraphs.
    rtf.chop(tail.size());
    QStringList escaped;
    for (const QString &line : lines) {
        QString out;
        for (const QChar c : line) {
            // A backslash or brace is escaped with a backslash, and ASCII passes through
            // unchanged. Any other character becomes \'hh, its UTF-16 code written as at least two
            // hex digits, so "ç" (0xE7) becomes \'e7.
            if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
                out += QLatin1Char('\\') + c;
            else if (c.unicode() < 0x80)
                out += c;
            else
                out += QStringLiteral("\\'%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        }
        escaped << out;
    }
    // The space ends the document's last control word before the first line; for example, lines
    // {"a", "b"} append " a\r\n\par b" and then tail.
    return rtf + QLatin1Char(' ') + escaped.join(QStringLiteral("\r\n\\par ")) + tail;
}

} // namespace

ReportFixture::ReportFixture(const QString &engine)
    : SchemaDatabase(engine, QStringLiteral("report_") + engine)
{
    // Done before any early return, so settings written during a test land in m_settings even when
    // the schema is missing.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    if (!schemaReady())
        return;
    hold();

    // Every early return below skips setReady, which leaves the fixture not ready.
    if (!exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES (?)"), {QStringLiteral("Clínica Santa Luzia")}))
        return;
    clinicId = lastId(QStringLiteral("Clinica"), QStringLiteral("ID_Clinica"));
    if (!exec(QStringLiteral("INSERT INTO Perfil (Perfil, ID_Clinica, Perfil_Tipo) VALUES (?, ?, 3)"),
              {QStringLiteral("Médicos patologistas"), clinicId}))
        return;
    profileId = lastId(QStringLiteral("Perfil"), QStringLiteral("Id_Perfil"));
    if (!exec(QStringLiteral("INSERT INTO Usuário (Usuário, Ativo, Master) VALUES (?, 1, 0)"), {QStringLiteral("dra.helena")}))
        return;
    userId = lastId(QStringLiteral("Usuário"), QStringLiteral("ID_Usuário"));
    if (!exec(QStringLiteral("INSERT INTO Exame_Tipo (Código_Tipo, Exame_Tipo, Sigla, ID_Clinica, Removido) VALUES (?, ?, ?, ?, 0)"),
              {examType, QStringLiteral("Anátomo Patológico"), QStringLiteral("AP"), clinicId}))
        return;
    if (!exec(QStringLiteral("INSERT INTO Convênio (Convênio) VALUES (?)"), {QStringLiteral("Unimed")}))
        return;

    // Every item without a row is granted; editing after signing is not for everyone.
    if (!setPermission(QStringLiteral("AlterarLaudoAposAssinado"), 0))
        return;

    Session &session = Session::current();
    // Session is process-wide, so it is cleared before being filled; this keeps values from an
    // earlier test out of it.
    session = Session();
    session.currentClinicId = clinicId;
    session.currentUserId = userId;
    session.currentUserLogin = QStringLiteral("dra.helena");
    session.currentProfileId = profileId;
    session.sqlServerDialect = isPostgres();
    setReady();
}

ReportFixture::~ReportFixture()
{
    Session::current() = Session();
}

QList<int> ReportFixture::addStageGroup(const QList<StageDef> &stages, bool obeyOrder)
{
    // Clears the default flag on earlier groups of the type, so the new group is the only default;
    // the results of these statements are not checked.
    exec(QStringLiteral("UPDATE Etapa_Grupo SET Padrão = 0 WHERE ID_Exame_Tipo = ?"), {examType});
    exec(QStringLiteral("INSERT INTO Etapa_Grupo (ID_Exame_Tipo, Etapa_Grupo, Padrão, Removido, Obedecer_Etapa_Ordem) "
                        "VALUES (?, ?, 1, 0, ?)"),
         {examType, QStringLiteral("Padrão"), obeyOrder ? 1 : 0});
    groupId = lastId(QStringLiteral("Etapa_Grupo"), QStringLiteral("ID_Etapa_Grupo"));
    QList<int> ids;
    for (int i = 0; i < stages.size(); ++i) {
        // Ordem is the list index starting at 0, and the ids come back in the same order as
        // stages.
        exec(QStringLiteral("INSERT INTO Etapa_Configuração (ID_Etapa_Grupo, Etapa, Ordem, Removido, ID_Etapa_Tipo) "
                            "VALUES (?, ?, ?, 0, ?)"),
             {groupId, stages.at(i).name, i, stages.at(i).kind});
        ids << lastId(QStringLiteral("Etapa_Configuração"), QStringLiteral("ID_Etapa_Configuração"));
    }
    return ids;
}

QList<int> ReportFixture::addExam(const QString &number, bool isSigned, const QVariant &date, const QString &healthPlan)
{
    // Patient 7 and plan id 3 are fixed; an empty health plan is written as a null of string type
    // rather than as an empty string.
    if (!exec(QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame, Data_Exame, Assinatura, ID_Paciente, Convênio, "
                             "ID_Convenio_Plano) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {number, examType, date, isSigned ? 1 : 0, 7,
               healthPlan.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(healthPlan), 3}))
        return {};
    ExamStageSet set(connectionName());
    // The stage set's error is copied so the fixture reports it; the caller sees an empty list
    // whenever something failed.
    if (!set.addStages(number, examType, userId)) {
        setError(set.lastErrorText());
        return {};
    }
    QList<int> ids;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT ID_Exame_Etapa FROM Exame_Etapa WHERE Número_Exame = ? ORDER BY Ordem"));
    q.addBindValue(number);
    q.exec();
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

int ReportFixture::addTemplate(int configurationId, const QString &title, int kind, const QString &code,
                               const QStringList &lines, const QStringList &auxiliary)
{
    // The template text is stored twice, as plain text with CRLF between lines and as RTF from
    // documentOf, and the auxiliary lines are stored the same way; an empty code becomes a typed
    // null.
    exec(QStringLiteral("INSERT INTO Modelo (Título, ID_Etapa_Configuração, Modelo_Tipo, Código, Modelo, Modelo_RTF, "
                        "Procedimento, Procedimento_RTF) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
         {title, configurationId, kind, code.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(code),
          lines.join(QStringLiteral("\r\n")), documentOf(lines), auxiliary.join(QStringLiteral("\r\n")), documentOf(auxiliary)});
    return lastId(QStringLiteral("Modelo"), QStringLiteral("ID_Modelo"));
}

bool ReportFixture::setStage(int stageId, const QString &column, const QVariant &value)
{
    // A column name cannot be a bound parameter, so it is formatted into the statement, while the
    // value and the stage id are bound.
    return exec(QStringLiteral("UPDATE Exame_Etapa SET %1 = ? WHERE ID_Exame_Etapa = ?").arg(column), {value, stageId});
}

bool ReportFixture::setPermission(const QString &item, int value)
{
    QVariant id = scalar(QStringLiteral("SELECT Id_PermissaoItem FROM Permissao_Item WHERE Item = ?"), {item});
    // An invalid result is taken to mean the item is missing, and the item is then inserted.
    if (!id.isValid()) {
        if (!exec(QStringLiteral("INSERT INTO Permissao_Item (Item) VALUES (?)"), {item}))
            return false;
        id = lastId(QStringLiteral("Permissao_Item"), QStringLiteral("Id_PermissaoItem"));
    }
    // Deleting before inserting keeps one Permissao row per profile and item, whatever was there
    // before; setStageAccess and allowArea use the same pattern.
    exec(QStringLiteral("DELETE FROM Permissao WHERE Id_Perfil = ? AND Id_PermissaoItem = ?"), {profileId, id});
    return exec(QStringLiteral("INSERT INTO Permissao (Id_Perfil, Id_PermissaoItem, Permissao) VALUES (?, ?, ?)"),
                {profileId, id, value});
}

bool ReportFixture::setStageAccess(int configurationId, int level)
{
    exec(QStringLiteral("DELETE FROM Perfil_Etapa WHERE Id_Perfil = ? AND ID_Etapa_Configuração = ?"), {profileId, configurationId});
    return exec(QStringLiteral("INSERT INTO Perfil_Etapa (Id_Perfil, ID_Etapa_Configuração, Nivel) VALUES (?, ?, ?)"),
                {profileId, configurationId, level});
}

bool ReportFixture::allowArea(int area, bool allowed)
{
    exec(QStringLiteral("DELETE FROM Perfil_Area WHERE Id_Perfil = ? AND Area = ?"), {profileId, area});
    return exec(QStringLiteral("INSERT INTO Perfil_Area (Id_Perfil, Area, Permitido) VALUES (?, ?, ?)"),
                {profileId, area, allowed ? 1 : 0});
}
