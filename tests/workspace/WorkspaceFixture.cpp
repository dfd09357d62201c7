/*
 * Builds a clinic database and file layout for workspace tests on top of StartupFixture. The
 * constructor creates image, unedited-image and audio folders, points the configuration at them
 * and at the shipped resources, and inserts a pathologist user with a profile, exam types with
 * mixed visibility, stage groups and the registries the panels read. addExam then creates a full
 * exam across the exam tables, image and audio files, and remembers the image ids, stage ids and
 * file paths. examRowsMismatch reads those back to check that an exam is entirely present or
 * entirely gone. The free functions start and end the program windows, log in through the login
 * window and script the patient dialog that opens when a new exam is started.
 */
#include "WorkspaceFixture.h"

#include "app/ConfigReader.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/startup/frmAbout.h"
#include "app/users/UserStore.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/fieldpanel/FieldPanel.h"
#include "patients/frmPaciente.h"
#include "workspace/ProgramWindows.h"
#include "workspace/frmPrincipal.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTest>
#include <QTextStream>
#include <QTimer>

WorkspaceFixture::WorkspaceFixture(const QString &engine)
    : StartupFixture(engine)
{
    // If the base fixture has no database, nothing here can run, and m_ok is left as the base set
    // it.
    if (!isReady())
        return;
    // The three folders used by addExam and the audio files must exist before any file is written
    // to them.
    for (const QString &sub : {QStringLiteral("imagens"), QStringLiteral("originais"), QStringLiteral("audio")})
        QDir().mkpath(folder() + sub);
    setConfig(QStringLiteral("ImagesFolder"), imagesFolder());
    setConfig(QStringLiteral("UneditedImagesFolder"), uneditedFolder());
    setConfig(QStringLiteral("AudioFolder"), audioFolder());
    setConfig(QStringLiteral("AuxiliaryFolder"), folder() + QStringLiteral("auxiliar"));
    // Resources are read from the source directory named by the environment variable, so tests use
    // the real shipped layouts and panels.
    const QString resources = qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/");
    setConfig(QStringLiteral("PanelLayoutsFolder"), resources + QStringLiteral("panels"));
    // The shipped page layouts and report templates, only read.
    setConfig(QStringLiteral("PageLayoutsFolder"), resources + QStringLiteral("layouts/"));
    setConfig(QStringLiteral("PrintLayoutsXmlFolder"), resources + QStringLiteral("layouts/"));
    setConfig(QStringLiteral("ReportPrintTemplatesFolder"), resources + QStringLiteral("reports/"));
    setConfig(QStringLiteral("ReportFilesFolder"), resources + QStringLiteral("reports/"));

    const int clinic = clinicId();
    bool ok = true;
    // Once ok is false, later statements are skipped entirely, because && does not evaluate exec;
    // the first failure stops the rest of the setup.
    auto run = [&](const QString &sql, const QVariantList &binds = {}) { ok = ok && exec(sql, binds); };

    // The pathologist behind the user, and one who is no user of the clinic.
    const int pathologist = insert(QStringLiteral("INSERT INTO Patologista (Patologista_Nome, CRM) VALUES (?, ?)"),
                                   {QStringLiteral("Dra. Ana Lima"), QStringLiteral("CRM 1234")}, QStringLiteral("Patologista"),
                                   QStringLiteral("ID_Patologista"));
    // This pathologist is linked to no user, so lists of user pathologists can be told apart from
    // lists of all pathologists.
    run(QStringLiteral("INSERT INTO Patologista (Patologista_Nome, CRM) VALUES (?, ?)"),
        {QStringLiteral("Dr. Outro Lugar"), QStringLiteral("CRM 9")});
    m_profile = insert(QStringLiteral("INSERT INTO Perfil (Perfil, ID_Clinica, Perfil_Tipo) VALUES (?, ?, 3)"),
                       {QStringLiteral("Patologia"), clinic}, QStringLiteral("Perfil"), QStringLiteral("Id_Perfil"));
    UserStore users(sharedDb());
    NewUser user;
    user.login = QString::fromLatin1(Login);
    user.name = QStringLiteral("Ana Lima");
    user.pathologist = true;
    user.pathologistId = pathologist;
    // The user gets the fixture's fixed login and password, so logInThroughWindows can sign in as
    // it.
    m_userId = users.add(user, QString::fromLatin1(Password));
    ok = ok && m_userId > 0;
    run(QStringLiteral("INSERT INTO Usuario_Perfil (ID_Usuario, ID_Perfil) VALUES (?, ?)"), {m_userId, m_profile});

    // Types 1 to 5 of this clinic are seen; 7 is hidden from the profile,
    // 8 belongs to another clinic and 9 was removed.
    const struct { int code; const char *name; const char *sigla; int clinic; int removed; int shown; } types[] = {
        {1, "Anatomopatológico", "AP", clinic, 0, 1}, {2, "Citopatológico", "CP", clinic, 0, 1},
        {3, "Colposcópico", "CO", clinic, 0, 1},      {4, "Extra", "EX", clinic, 0, 1},
        {5, "Citológico", "CI", clinic, 0, 1},        {7, "Oculto", "OC", clinic, 0, 0},
        {8, "De outra clínica", "OU", clinic + 1, 0, 1}, {9, "Removido", "RM", clinic, 1, 1},
    };
    for (const auto &t : types) {
        run(QStringLiteral("INSERT INTO Exame_Tipo (Código_Tipo, Exame_Tipo, Sigla, ID_Clinica, Removido) VALUES (?, ?, ?, ?, ?)"),
            {t.code, QString::fromUtf8(t.name), QString::fromLatin1(t.sigla), t.clinic, t.removed});
        // Each type is linked to the profile, with its shown flag stored in Exibir.
        run(QStringLiteral("INSERT INTO Perfil_TipoExame (ID_Perfil, Id_Tipo_Exame, Exibir) VALUES (?, ?, ?)"),
            {m_profile, t.code, t.shown});
    }
    // Type 1: a default group of three stages (and a removed one), and another
    // group that is not the default. Type 2: two stages.
    const int group1 = insert(QStringLiteral("INSERT INTO Etapa_Grupo (ID_Exame_Tipo, Etapa_Grupo, Padrão, Removido) VALUES (1, ?, 1, 0)"),
                              {QStringLiteral("Padrão")}, QStringLiteral("Etapa_Grupo"), QStringLiteral("ID_Etapa_Grupo"));
    const int other = insert(QStringLiteral("INSERT INTO Etapa_Grupo (ID_Exame_Tipo, Etapa_Grupo, Padrão, Removido) VALUES (1, ?, 0, 0)"),
                             {QStringLiteral("Revisão")}, QStringLiteral("Etapa_Grupo"), QStringLiteral("ID_Etapa_Grupo"));
    const int group2 = insert(QStringLiteral("INSERT INTO Etapa_Grupo (ID_Exame_Tipo, Etapa_Grupo, Padrão, Removido) VALUES (2, ?, 1, 0)"),
                              {QStringLiteral("Padrão")}, QStringLiteral("Etapa_Grupo"), QStringLiteral("ID_Etapa_Grupo"));
    const QString stage = QStringLiteral("INSERT INTO Etapa_Configuração (ID_Etapa_Grupo, Etapa, Ordem, Removido, ID_Etapa_Tipo) "
                                         "VALUES (?, ?, ?, ?, ?)");
    // Stages are inserted out of order, so any order seen later has to come from Ordem. By Ordem,
    // group1 gives Macroscopia, Microscopia and Conclusão, with Antiga dropped because it is
    // removed.
    run(stage, {group1, QStringLiteral("Conclusão"), 3, 0, 1});
    run(stage, {group1, QStringLiteral("Macroscopia"), 1, 0, 1});
    run(stage, {group1, QStringLiteral("Antiga"), 2, 1, 1});
    run(stage, {group1, QStringLiteral("Microscopia"), 2, 0, 1});
    run(stage, {other, QStringLiteral("Revisão"), 1, 0, 1});
    // Avaliação has Ordem 0 and stage kind 3, unlike every other stage, which uses kind 1.
    run(stage, {group2, QStringLiteral("Avaliação"), 0, 0, 3});
    run(stage, {group2, QStringLiteral("Diagnóstico"), 1, 0, 1});

    // Registries the panel's lists and rules read.
    run(QStringLiteral("INSERT INTO Procedência (Procedência_Código, Nome, Sair_Impresso, Sair_EmailProcedência, Sair_Site, "
                       "PVEmailAvisar, PVPermitirVisualizar) VALUES (?, ?, 0, 1, 1, 1, 1)"),
        {QStringLiteral("HSL"), QStringLiteral("Hospital São Lucas")});
    // The apostrophe in the name checks that lists and filters quote values correctly.
    run(QStringLiteral("INSERT INTO Procedência (Procedência_Código, Nome, Sair_Impresso) VALUES (?, ?, 1)"),
        {QStringLiteral("CLI"), QStringLiteral("Clínica d'Ávila")});
    run(QStringLiteral("INSERT INTO Paciente_Médico (Paciente_Médico, Sair_EmailRequisitante, PVEmailAvisar, PVPermitirVisualizar) "
                       "VALUES (?, 1, 1, 0)"),
        {QStringLiteral("Dr. Paulo Mendes")});
    run(QStringLiteral("INSERT INTO Categoria (Categoria_Código, Nome, CAT_QTD_CH) VALUES (?, ?, 40)"),
        {QStringLiteral("APT"), QStringLiteral("Apartamento")});
    run(QStringLiteral("INSERT INTO Categoria (Categoria_Código, Nome) VALUES (?, ?)"),
        {QStringLiteral("ENF"), QStringLiteral("Enfermaria")});
    const int plan = insert(QStringLiteral("INSERT INTO Convênio (Convênio) VALUES (?)"), {QStringLiteral("Unimed")},
                            QStringLiteral("Convênio"), QStringLiteral("ID_Convênio"));
    // Only Unimed has a plan, so plan lists can be checked both with entries and empty.
    run(QStringLiteral("INSERT INTO Convenio_Plano (ID_Convenio, Convenio_Plano) VALUES (?, ?)"), {plan, QStringLiteral("Básico")});
    run(QStringLiteral("INSERT INTO Convênio (Convênio) VALUES (?)"), {QStringLiteral("Particular")});
    for (const char *s : {"Digestivo", "Respiratório", "Tegumentar", "Urinário", "Nervoso", "Ginecológico"})
        run(QStringLiteral("INSERT INTO Sistema (Sistema) VALUES (?)"), {QString::fromUtf8(s)});
    for (const char *m : {"Colo Uterino", "Pele"})
        run(QStringLiteral("INSERT INTO Material_Coletado (Material_Coletado) VALUES (?)"), {QString::fromUtf8(m)});
    m_clientId = insert(QStringLiteral("INSERT INTO Cliente (Nome) VALUES (?)"), {QStringLiteral("Clínica Santa Luzia")},
                        QStringLiteral("Cliente"), QStringLiteral("Número_Cliente"));
    // This second client is not linked to the clinic, so it must not appear in the clinic's client
    // lists.
    run(QStringLiteral("INSERT INTO Cliente (Nome) VALUES (?)"), {QStringLiteral("Cliente de outra clínica")});
    run(QStringLiteral("INSERT INTO Cliente_Clinica (ID_Clinica, Numero_Cliente) VALUES (?, ?)"), {clinic, m_clientId});

    // Areas 1, 3, 4 and 5 are granted explicitly; area 2 is left with no row.
    for (int area : {1, 3, 4, 5})
        ok = ok && allowArea(area, true);
    // insert gives 0 on a failed statement and scalar gives -1 on a failed query, so any
    // non-positive id also marks the fixture as not ready.
    if (!ok || m_profile <= 0 || pathologist <= 0 || m_clientId <= 0)
        m_ok = false;
}

int WorkspaceFixture::insert(const QString &sql, const QVariantList &binds, const QString &table, const QString &key)
{
    if (!exec(sql, binds))
        return 0;
    // The new key is taken as the largest one in the table, which assumes that keys grow and that
    // rows are not added concurrently.
    return scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(key, table));
}

int WorkspaceFixture::scalar(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(sharedDb());
    q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    // -1 means the query failed or returned no row; a NULL value (such as MAX on an empty table)
    // becomes 0 through toInt.
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool WorkspaceFixture::grant(const QString &item, const QVariant &value)
{
    // An unknown item gives -1 from scalar, and the item is then created so the permission has
    // something to refer to.
    int id = scalar(QStringLiteral("SELECT Id_PermissaoItem FROM Permissao_Item WHERE Item = ?"), {item});
    if (id < 0) {
        id = insert(QStringLiteral("INSERT INTO Permissao_Item (Item) VALUES (?)"), {item}, QStringLiteral("Permissao_Item"),
                    QStringLiteral("Id_PermissaoItem"));
    }
    // Deleting first keeps one permission row per profile and item, so a second grant replaces the
    // first. An invalid value is stored as a typed NULL int.
    return exec(QStringLiteral("DELETE FROM Permissao WHERE Id_Perfil = ? AND Id_PermissaoItem = ?"), {m_profile, id})
        && exec(QStringLiteral("INSERT INTO Permissao (Id_Perfil, Id_PermissaoItem, Permissao) VALUES (?, ?, ?)"),
                {m_profile, id, value.isValid() ? value : QVariant(QMetaType::fromType<int>())});
}

bool WorkspaceFixture::allowArea(int area, bool allowed)
{
    // As with grant, the old row is deleted first, so repeated calls leave a single row holding
    // the latest flag.
    return exec(QStringLiteral("DELETE FROM Perfil_Area WHERE Id_Perfil = ? AND Area = ?"), {m_profile, area})
        && exec(QStringLiteral("INSERT INTO Perfil_Area (Id_Perfil, Area, Permitido) VALUES (?, ?, ?)"),
                {m_profile, area, allowed ? 1 : 0});
}

bool WorkspaceFixture::writeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The content includes the path, so every file written is distinct; only a failure to open
    // returns false.
    file.write(QByteArray("Vellumar ") + path.toUtf8());
    return true;
}

bool WorkspaceFixture::addExam(const Exam &e)
{
    const QString n = e.number;
    bool ok = exec(QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame, Data_Exame, Paciente, Sexo, Assinatura, "
                                  "ID_Usuário_Assinatura, ID_Sistema, Material_Coletado, Convênio, ID_Cliente, "
                                  "Patologista_Responsável, Procedência, Categoria, Sair_Impresso, Valor_Exame, "
                                  "PVPacienteEmailAvisar, PVPacientePermitirVisualizar, PVProcedenciaEmailAvisar, "
                                  "PVProcedenciaPermitirVisualizar, PVRequisitanteEmailAvisar, PVRequisitantePermitirVisualizar) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, 0, 0, 0, 0, 0, 0)"),
                   {n, e.type, e.date.isValid() ? e.date : QDate::currentDate(),
                    e.patient.isEmpty() ? QStringLiteral("Paciente ") + n : e.patient, e.type == 1 ? QStringLiteral("M") : QStringLiteral("F"),
                    e.signedExam ? 1 : 0, e.signedExam ? QVariant(m_userId) : QVariant(QMetaType::fromType<int>()),
                    e.system > 0 ? QVariant(e.system) : QVariant(QMetaType::fromType<int>()),
                    e.material.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(e.material),
                    QStringLiteral("Unimed"), m_clientId, QStringLiteral("Dra. Ana Lima"), QStringLiteral("CLI"),
                    QStringLiteral("ENF"), QStringLiteral("120.5000")});
    QStringList files;
    int imageNumber = 0;
    QList<int> pageNumbers;
    // Pages are numbered from 1, plus an extra page -1 with layout -1 when there are images. For
    // example, pages = 2 and imagesPerPage = 2 give pages 1, 2 and -1, so six images.
    for (int p = 1; p <= e.pages; ++p)
        pageNumbers << p;
    if (e.imagesPerPage > 0)
        pageNumbers << -1;
    for (int page : pageNumbers) {
        const int pageId = insert(QStringLiteral("INSERT INTO Exame_Página (Número_Exame, Num_Página, Num_Layout) VALUES (?, ?, ?)"),
                                  {n, page, page < 0 ? -1 : 11}, QStringLiteral("Exame_Página"), QStringLiteral("ID_Página"));
        for (int i = 0; i < e.imagesPerPage; ++i) {
            // imageNumber keeps counting across pages, giving names such as <number>001.jpg to
            // <number>006.jpg, each with an _o copy for the unedited folder.
            const QString name = QStringLiteral("%1%2.jpg").arg(n).arg(++imageNumber, 3, 10, QLatin1Char('0'));
            const QString original = QStringLiteral("%1%2_o.jpg").arg(n).arg(imageNumber, 3, 10, QLatin1Char('0'));
            const int image = insert(QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path) VALUES (?, ?)"),
                                     {pageId, name}, QStringLiteral("Exame_Imagem"), QStringLiteral("ID_Imagem"));
            ok = ok && image > 0
                && exec(QStringLiteral("INSERT INTO Exame_Imagem_Original (Id_Imagem, Imagem_Path) VALUES (?, ?)"), {image, original})
                && exec(QStringLiteral("INSERT INTO Aplique (Id_Imagem, Aplique) VALUES (?, ?)"), {image, QStringLiteral("a")})
                && exec(QStringLiteral("INSERT INTO ApliqueXML (Id_Imagem, ApliqueXML) VALUES (?, ?)"), {image, QStringLiteral("<a/>")})
                && exec(QStringLiteral("INSERT INTO Exame_Imagem_Backup (Id_Imagem, Drive_Backup) VALUES (?, ?)"), {image, QStringLiteral("D")})
                && writeFile(imagesFolder() + name) && writeFile(uneditedFolder() + original);
            // Paths and ids are recorded even when a step failed, so examRowsMismatch will report
            // the gap rather than ignore it.
            files << imagesFolder() + name << uneditedFolder() + original;
            m_images[n] << image;
        }
    }
    if (e.stages) {
        QSqlQuery configs(sharedDb());
        // Only the non-removed stages of the type's default group, in Ordem order; for type 1
        // these are Macroscopia, Microscopia and Conclusão.
        configs.prepare(QStringLiteral("SELECT c.ID_Etapa_Configuração, c.Etapa FROM Etapa_Configuração c INNER JOIN Etapa_Grupo g "
                                       "ON g.ID_Etapa_Grupo = c.ID_Etapa_Grupo WHERE g.ID_Exame_Tipo = ? AND g.Padrão = 1 "
                                       "AND c.Removido = 0 ORDER BY c.Ordem"));
        configs.addBindValue(e.type);
        configs.exec();
        QList<std::pair<int, QString>> list;
        while (configs.next())
            list << std::pair{configs.value(0).toInt(), configs.value(1).toString()};
        // The select's result is released before the inserts below run on the same connection.
        configs.finish();
        for (int i = 0; i < list.size(); ++i) {
            const int stageId = insert(QStringLiteral("INSERT INTO Exame_Etapa (Número_Exame, ID_Etapa_Configuração, Ordem, Título, "
                                                      "Pronto, Imprimir) VALUES (?, ?, ?, ?, 0, 1)"),
                                       {n, list.at(i).first, i, list.at(i).second}, QStringLiteral("Exame_Etapa"),
                                       QStringLiteral("ID_Exame_Etapa"));
            ok = ok && stageId > 0
                && exec(QStringLiteral("INSERT INTO Exame_Etapa_Imprimir (ID_Exame_Etapa, BOX) VALUES (?, 1)"), {stageId})
                && exec(QStringLiteral("INSERT INTO Exame_Etapa_Histórico (ID_Exame_Etapa, OBS) VALUES (?, ?)"), {stageId, QStringLiteral("h")});
            m_stages[n] << stageId;
        }
    }
    // One row in each remaining table that refers to the exam, so deleting an exam can be checked
    // table by table.
    ok = ok
        && exec(QStringLiteral("INSERT INTO Exame_Responsável (Número_Exame, ID_Responsável) VALUES (?, 1)"), {n})
        && exec(QStringLiteral("INSERT INTO Exame_Responsaveis (Número_Exame, ID_Responsavel, ID_Responsavel_Tipo) VALUES (?, 1, 1)"), {n})
        && exec(QStringLiteral("INSERT INTO Exame_CID (Número_Exame, ID, Tabela_Origem) VALUES (?, 1, 2)"), {n})
        && exec(QStringLiteral("INSERT INTO Bethesda (Número_Exame) VALUES (?)"), {n})
        && exec(QStringLiteral("INSERT INTO Bethesda2006 (Numero_Exame, Texto) VALUES (?, ?)"), {n, QStringLiteral("t")})
        && exec(QStringLiteral("INSERT INTO Exame_Descritivo_Impressão_Tipo (Número_Exame, Descritivo_Impressão_Tipo) VALUES (?, 1)"), {n})
        && exec(QStringLiteral("INSERT INTO exame_procedimento (número_exame, ID_Procedimento_Prestado, Quantidade) VALUES (?, 1, 1)"), {n})
        && exec(QStringLiteral("INSERT INTO ExameTabelaValor (Número_Exame, QTDE, Valor) VALUES (?, 1, ?)"), {n, QStringLiteral("10.0000")})
        && exec(QStringLiteral("INSERT INTO ExameIntegracao (Número_Exame, Código_Atendimento) VALUES (?, ?)"), {n, QStringLiteral("A1")});
    // Audio adds a table row and a .wav file named after the exam number.
    if (e.audio) {
        ok = ok && exec(QStringLiteral("INSERT INTO Exame_Audio (Numero_Exame, Nome_wav) VALUES (?, ?)"), {n, n + QStringLiteral(".wav")})
            && writeFile(audioFolder() + n + QStringLiteral(".wav"));
        files << audioFolder() + n + QStringLiteral(".wav");
    }
    m_files.insert(n, files);
    return ok;
}

int WorkspaceFixture::rowsOf(const QString &table, const QString &number, const QString &column)
{
    // Table and column names are spliced into the SQL and only the number is bound, so both names
    // must come from the test code.
    return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, column), {number});
}

int WorkspaceFixture::rowsWithIds(const QString &table, const QString &column, const QList<int> &ids)
{
    // An empty id list returns 0 without running a query, because IN () is not valid SQL.
    if (ids.isEmpty())
        return 0;
    QStringList list;
    for (int id : ids)
        list << QString::number(id);
    return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IN (%3)").arg(table, column, list.join(QLatin1Char(','))));
}

int WorkspaceFixture::imageRowsOf(const QString &table, const QString &number)
{
    return rowsWithIds(table, QStringLiteral("Id_Imagem"), m_images.value(number));
}

int WorkspaceFixture::stageRowsOf(const QString &table, const QString &number)
{
    return rowsWithIds(table, QStringLiteral("ID_Exame_Etapa"), m_stages.value(number));
}

void WorkspaceFixture::setLanguage(int index)
{
    QFile file(folder() + QStringLiteral("Lingua.txt"));
    // Truncate replaces any earlier language choice with just this index on one line.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        QTextStream(&file) << index << '\n';
}

QString WorkspaceFixture::examRowsMismatch(const QString &number, bool present)
{
    QStringList wrong;
    auto check = [&](const QString &what, int rows) {
        // With present true each table needs at least one row, and with present false none. An
        // exam added without audio, images or stages therefore shows those tables as mismatches
        // when present is true.
        if (present ? rows <= 0 : rows != 0)
            wrong << QStringLiteral("%1: %2").arg(what).arg(rows);
    };
    const struct { const char *table; const char *column; } byNumber[] = {
        {"Exame", "Número_Exame"}, {"Exame_Página", "Número_Exame"}, {"Exame_Etapa", "Número_Exame"},
        {"Exame_Responsável", "Número_Exame"}, {"Exame_Responsaveis", "Número_Exame"}, {"Exame_CID", "Número_Exame"},
        {"Bethesda", "Número_Exame"}, {"Bethesda2006", "Numero_Exame"}, {"Exame_Descritivo_Impressão_Tipo", "Número_Exame"},
        {"exame_procedimento", "número_exame"}, {"ExameTabelaValor", "Número_Exame"}, {"ExameIntegracao", "Número_Exame"},
        {"Exame_Audio", "Numero_Exame"},
    };
    for (const auto &t : byNumber)
        check(QString::fromUtf8(t.table), rowsOf(QString::fromUtf8(t.table), number, QString::fromUtf8(t.column)));
    for (const char *table : {"Exame_Imagem", "Exame_Imagem_Original", "Aplique", "ApliqueXML", "Exame_Imagem_Backup"})
        check(QString::fromUtf8(table), imageRowsOf(QString::fromUtf8(table), number));
    for (const char *table : {"Exame_Etapa_Imprimir", "Exame_Etapa_Histórico"})
        check(QString::fromUtf8(table), stageRowsOf(QString::fromUtf8(table), number));
    // Each recorded file must exist exactly when the exam should be present.
    for (const QString &file : filesOf(number)) {
        if (QFileInfo::exists(file) != present)
            wrong << file;
    }
    // An empty string means everything matched; otherwise entries such as "Exame_Audio: 0" or file
    // paths are joined with "; ".
    return wrong.join(QStringLiteral("; "));
}

void endProgram(std::unique_ptr<ProgramWindows> &windows)
{
    // Windows go first, and posted deferred deletes are flushed so widgets queued with deleteLater
    // are destroyed while the connections still exist.
    windows.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The session, data connections, data environment and configuration are reset so the next test
    // starts as a fresh program. The user settings file is then cleared and synced so no saved
    // state leaks into later tests.
    Session::current() = Session();
    ConnectionHolder::release();
    DataEnvironment::instance().closeConnections();
    DataEnvironment::resetInstance();
    ConfigReader::current() = ConfigReader();
    QSettings user(SettingsStore().fileName(), QSettings::IniFormat);
    user.clear();
    user.sync();
}

frmPrincipal *logInThroughWindows(StartupFixture &fixture, std::unique_ptr<ProgramWindows> &windows, const QString &login,
                                  const QString &password, QPoint *loginPosition)
{
    // Any program from an earlier call is replaced. nullptr is returned if start fails, or if the
    // login window is still open 2000 ms after a main window appears.
    windows = std::make_unique<ProgramWindows>(fixture.host());
    if (!windows->start())
        return nullptr;
    frmAbout *about = windows->loginWindow();
    about->findChild<QLineEdit *>(QStringLiteral("txtUsuario"))->setText(login);
    about->findChild<QLineEdit *>(QStringLiteral("txtSenha"))->setText(password);
    // The login window's position is read before the click, while the window still exists.
    if (loginPosition)
        *loginPosition = about->pos();
    QTest::mouseClick(about->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    ProgramWindows *program = windows.get();
    if (program->mainWindow() && !QTest::qWaitFor([program] { return !program->loginWindow(); }, 2000))
        return nullptr;
    // This is null when login did not open the main window, for example with a wrong password.
    return program->mainWindow();
}

int WorkspaceFixture::addPatient()
{
    // A leap-day birth date and an apostrophe in the surname test date handling and quoting; 0
    // means the insert failed.
    if (!exec(QStringLiteral("INSERT INTO Paciente (Nome, Nome_Último, Nome_Completo, Sexo, Data_Nascimento, PVEmailAvisar, "
                             "PVPermitirVisualizar) VALUES (?, ?, ?, 'F', ?, 1, 0)"),
              {QStringLiteral("Maria"), QStringLiteral("d'Ávila"), QStringLiteral("Maria d'Ávila"), QDate(2000, 2, 29)}))
        return 0;
    return scalar(QStringLiteral("SELECT MAX(ID_Paciente) FROM Paciente"));
}

void chooseInPanel(FieldPanel *panel, const QString &field, const QString &text)
{
    // A QVERIFY failure here returns from this helper only, so the calling test must check
    // QTest::currentTestFailed to stop.
    auto *combo = qobject_cast<QComboBox *>(panel->editor(field));
    QVERIFY2(combo, qPrintable(field));
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
    // emitted by hand to run the panel's reaction.
    Q_EMIT combo->activated(index);
}

void startNewExam(frmPrincipal *window, const std::function<void(frmPaciente *)> &script)
{
    QTimer answerer;
    answerer.setInterval(5);
    // The timer is started before the click, because a modal patient dialog opened by the click
    // runs its own event loop, in which the timer still fires. It is stopped before the script
    // runs, so the script runs only once.
    QObject::connect(&answerer, &QTimer::timeout, &answerer, [&] {
        auto *patients = qobject_cast<frmPaciente *>(QApplication::activeModalWidget());
        if (!patients)
            return;
        answerer.stop();
        script(patients);
    });
    answerer.start();
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("Novo")), Qt::LeftButton);
}

void startNewExam(frmPrincipal *window, int patientId)
{
    startNewExam(window, [patientId](frmPaciente *patients) {
        // A patientId of 0 or less closes the dialog without choosing, which tests cancelling a
        // new exam.
        if (patientId <= 0) {
            patients->close();
            return;
        }
        // The list is narrowed to the single patient, so OK picks that patient.
        patients->Paciente_Lista_Atualizar(QStringLiteral("SELECT ID_Paciente, Nome_Completo FROM Paciente WHERE ID_Paciente = ?"),
                                           {patientId});
        QTest::mouseClick(patients->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
}
