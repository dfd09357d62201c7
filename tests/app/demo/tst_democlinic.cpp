/*
 * Tests how DemoClinic seeds a freshly built shared schema, once per database engine. One group of
 * tests seeds and then checks the result: users and profiles, numbered exams with their stages,
 * pages and JPEG stills, registries with nothing dangling, billing and coding settings, and the
 * files written to the demo folders. Another group makes seed fail (already seeded, a blocked
 * file, missing preconditions) and checks that no row or file changed. The rows, scalar and column
 * helpers run the queries. tableCounts and filesUnder take the before and after snapshots that the
 * failure tests compare.
 */
#include "app/demo/DemoClinic.h"
#include "app/demo/DemoContent.h"
#include "app/demo/DemoPictures.h"
#include "app/InterfacePictures.h"
#include "app/users/UserStore.h"
#include "components/fieldpanel/Money.h"
#include "data/Database.h"
#include "data/exams/ExamCounter.h"
#include "data/schema/Schema.h"
#include "data/schema/SchemaBuilder.h"
#include "data/schema/SqlNames.h"
#include "TestDatabases.h"

#include <QDirIterator>
#include <QHostInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The fixed "today" given to setToday by the tests that check dates. The expected exam numbers and
// the counter's next numbers depend on it.
const QDate kToday(2026, 1, 20);
// The two passwords passed to every seed call. The trainee checks use them to show that neither
// opens a trainee account.
const QString kMasterPassword = QStringLiteral("Mestre#2026");
const QString kPhysicianPassword = QStringLiteral("Patologia 42");

// Runs one prepared query with positional bindings and returns every row. If prepare or exec
// fails, the result is a single row holding "error: " and the driver text, so a comparison prints
// the error rather than an empty list.
QList<QVariantList> rows(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    QList<QVariantList> out;
    if (!q.prepare(sql)) {
        out << QVariantList{QStringLiteral("error: ") + q.lastError().text()};
        return out;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        out << QVariantList{QStringLiteral("error: ") + q.lastError().text()};
        return out;
    }
    while (q.next()) {
        QVariantList row;
        // Copies every column of the current row, in select order.
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}

// Returns the first column of the first row, or an invalid QVariant when the query returns no
// rows.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    const QList<QVariantList> r = rows(db, sql, values);
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

// Returns the first column of each row as a string. A query error shows up as one "error: ..."
// entry.
QStringList column(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QStringList out;
    for (const QVariantList &r : rows(db, sql, values))
        out << r.value(0).toString();
    return out;
}

// Row counts of every shared table: what "nothing changed" is measured by.
QMap<QString, int> tableCounts(const QSqlDatabase &db)
{
    QMap<QString, int> counts;
    // Counts every table the schema builds for the shared target. A seed that inserts into, or
    // deletes from, any of them changes this map.
    for (const SchemaTable &t : Schema::vellumar().tablesFor(SchemaTarget::Shared))
        counts.insert(t.name, scalar(db, QStringLiteral("SELECT COUNT(*) FROM ") + SqlNames::sql(t.name)).toInt());
    return counts;
}

// Lists every file under root, hidden ones and subfolders included, as "path size mtime". The list
// is sorted, so equal lists mean no file was added, removed, resized or rewritten.
QStringList filesUnder(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        out << path + QLatin1Char(' ') + QString::number(info.size()) + QLatin1Char(' ')
                + info.lastModified().toString(Qt::ISODateWithMs);
    }
    out.sort();
    return out;
}

// Holds a temporary directory with one subfolder path per demo folder; QTemporaryDir removes it
// all when the test ends. The paths end in "/" because the tests append file names to them
// directly.
struct Place
{
    QTemporaryDir dir;
    DemoClinic::Folders folders;

    Place()
    {
        folders.images = dir.filePath(QStringLiteral("imagens/"));
        folders.panelLayouts = dir.filePath(QStringLiteral("paineis/"));
        folders.styles = dir.filePath(QStringLiteral("estilos/"));
        // The two extra folders are only checked to exist after seeding.
        folders.others = {dir.filePath(QStringLiteral("audio/")), dir.filePath(QStringLiteral("pdf/"))};
        folders.signatures = dir.filePath(QStringLiteral("assinaturas/"));
    }
};

} // namespace

// Applies the shared schema to a fresh database and fails the test with the builder's error text.
// The do/while(false) makes it one statement, so it fits under the unbraced if in refusals.
#define VL_SCHEMA(fresh)                                                                \
    do {                                                                                \
        QString schemaError;                                                            \
        QVERIFY2(SchemaBuilder::apply(fresh.db(), SchemaTarget::Shared, &schemaError), \
                 qPrintable(schemaError));                                              \
    } while (false)

class TestDemoClinic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One data row per database engine, so every seeding test runs against each engine.
    void seedsAFreshSchema_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void seedsAFreshSchema()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        Place place;
        DemoClinic demo(db, place.folders);
        // The date must be set before seed, because exam dates and numbers are derived from it.
        demo.setToday(kToday);
        QVERIFY2(demo.seed(kMasterPassword, kPhysicianPassword), qPrintable(demo.lastErrorText()));

        // The workstation is found by its host name, as start-up looks it up.
        const QList<QVariantList> station = rows(db, QStringLiteral("SELECT ID_Computador, ID_Clinica, Endereço_IP FROM Computador "
                                                                    "WHERE Nome = ? AND Ativo = 1"),
                                                 {QHostInfo::localHostName()});
        // Exactly one active workstation matches the local host name, and it is the one the
        // summary reports.
        QCOMPARE(station.size(), 1);
        const int clinic = station.first().at(1).toInt();
        QCOMPARE(clinic, demo.summary().clinicId);
        QCOMPARE(station.first().at(0).toInt(), demo.summary().workstationId);
        // The workstation's IP address is filled in, not left NULL.
        QVERIFY(!station.first().at(2).isNull());
        QCOMPARE(scalar(db, QStringLiteral("SELECT Nome_Clinica FROM Clinica WHERE ID_Clinica = ?"), {clinic}).toString(),
                 DemoContent::clinicName());

        // The login window's user list for this clinic.
        const QStringList listed = column(db, QStringLiteral(
            "SELECT Usuário.Usuário  FROM Usuário  INNER JOIN Usuario_Perfil ON Usuário.ID_Usuário = Usuario_Perfil.ID_Usuario "
            " INNER JOIN Perfil ON Usuario_Perfil.ID_Perfil = Perfil.Id_Perfil WHERE (Usuário.Ativo = 1)  AND ( "
            "(Perfil.ID_Clinica = ?)  OR (Perfil.ID_Clinica = 0) ) ORDER BY Usuário.Usuário"), {clinic});
        // The trainees of the echocardiography service are users too.
        QCOMPARE(listed, (QStringList{DemoClinic::masterLogin(), DemoClinic::physicianLogin(), DemoContent::traineeLogins().at(1),
                                      DemoContent::traineeLogins().at(0)}));
        // Each trainee is responsible type 2 with its own CRM, is flagged as a pathologist, and is
        // not a master.
        for (qsizetype i = 0; i < DemoContent::trainees().size(); ++i) {
            const QList<QVariantList> trainee = rows(db, QStringLiteral(
                "SELECT Patologista.ID_Responsavel_Tipo, Patologista.CRM, Usuário.ÉPatologista, Usuário.Master, Usuário.Senha "
                "FROM Usuário INNER JOIN Patologista ON Usuário.ID_Patologista = Patologista.ID_Patologista "
                "WHERE Usuário.Usuário = ?"), {DemoContent::traineeLogins().at(i)});
            QCOMPARE(trainee.size(), 1);
            QCOMPARE(trainee.first().at(0).toInt(), 2);
            QCOMPARE(trainee.first().at(1).toString(), DemoContent::trainees().at(i).crm);
            QCOMPARE(trainee.first().at(2).toInt(), 1);
            QCOMPARE(trainee.first().at(3).toInt(), 0);
            // A hash of a password nobody was given: not the demo's own ones.
            QVERIFY(!trainee.first().at(4).toString().isEmpty());
            UserStore store(db);
            // Neither demo password validates a trainee login.
            QVERIFY(!store.validate(DemoContent::traineeLogins().at(i), kPhysicianPassword));
            QVERIFY(!store.validate(DemoContent::traineeLogins().at(i), kMasterPassword));
        }
        // The two earlier echocardiograms name their trainees as their texts list them.
        const QStringList echoTrainees = column(db, QStringLiteral(
            "SELECT Exame.Número_Exame || ':' || Patologista.Patologista_Nome FROM Exame_Responsaveis "
            "INNER JOIN Exame ON Exame.Número_Exame = Exame_Responsaveis.Número_Exame "
            "INNER JOIN Patologista ON Patologista.ID_Patologista = Exame_Responsaveis.ID_Responsavel "
            "WHERE Exame_Responsaveis.ID_Responsavel_Tipo = 2 ORDER BY Exame.Data_Exame, Patologista.ID_Patologista"));
        QCOMPARE(echoTrainees.size(), 3);
        const QStringList echoExams = column(db, QStringLiteral("SELECT Número_Exame FROM Exame WHERE Tipo_Exame = 7 ORDER BY Data_Exame"));
        QCOMPARE(echoExams.size(), 3);
        QCOMPARE(echoTrainees.at(0), echoExams.at(0) + QStringLiteral(":Dr. Rafael Tavares Lima"));
        QCOMPARE(echoTrainees.at(1), echoExams.at(1) + QStringLiteral(":Dr. Rafael Tavares Lima"));
        QCOMPARE(echoTrainees.at(2), echoExams.at(1) + QStringLiteral(":Dra. Juliana Prado Castro"));
        // Stage type 10 of the middle echocardiogram lists both trainees, one per CRLF-separated
        // line.
        QCOMPARE(scalar(db, QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE Número_Exame = ? AND ID_Etapa_Tipo = 10"),
                        {echoExams.at(1)}).toString(),
                 QStringLiteral("Dr. Rafael Tavares Lima - CRM-SP 245871\r\nDra. Juliana Prado Castro - CRM-SP 251902"));
        // All three belong to one patient, today's still unwritten.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(DISTINCT ID_Paciente) FROM Exame WHERE Tipo_Exame = 7")).toInt(), 1);
        // The latest echocardiogram has no ready stage, and its stage types follow in Ordem order.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame_Etapa WHERE Número_Exame = ? AND Pronto = 1"),
                        {echoExams.at(2)}).toInt(), 0);
        QCOMPARE(column(db, QStringLiteral("SELECT ID_Etapa_Tipo FROM Exame_Etapa WHERE Número_Exame = ? ORDER BY Ordem"),
                        {echoExams.at(2)}),
                 (QStringList{QStringLiteral("11"), QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("1")}));

        UserStore users(db);
        // The master login validates only with the master password.
        const std::optional<UserRecord> master = users.validate(DemoClinic::masterLogin(), kMasterPassword);
        QVERIFY(master && master->master);
        QVERIFY(!users.validate(DemoClinic::masterLogin(), kPhysicianPassword));
        const std::optional<UserRecord> physician = users.validate(DemoClinic::physicianLogin(), kPhysicianPassword);
        QVERIFY(physician && physician->pathologist && !physician->master);
        QCOMPARE(scalar(db, QStringLiteral("SELECT Patologista_Nome FROM Patologista WHERE ID_Patologista = ?"),
                        {physician->pathologistId}).toString(),
                 physician->name);

        // Profiles: the master's holds in every clinic and is of a master type,
        // the physician's belongs to this clinic.
        const QList<QVariantList> masterProfile = rows(db, QStringLiteral(
            "SELECT Perfil.Id_Perfil, Perfil.ID_Clinica, Perfil.Perfil_Tipo FROM Perfil INNER JOIN Usuario_Perfil "
            "ON Usuario_Perfil.ID_Perfil = Perfil.Id_Perfil WHERE Usuario_Perfil.ID_Usuario = ?"), {master->id});
        QCOMPARE(masterProfile.size(), 1);
        // The master's profile is stored under clinic 0, which the login list query accepts for
        // every clinic.
        QCOMPARE(masterProfile.first().at(1).toInt(), 0);
        QVERIFY(masterProfile.first().at(2).toInt() == 1 || masterProfile.first().at(2).toInt() == 2);
        const QList<QVariantList> physicianProfile = rows(db, QStringLiteral(
            "SELECT Perfil.Id_Perfil, Perfil.ID_Clinica, Perfil.Perfil_Tipo FROM Perfil INNER JOIN Usuario_Perfil "
            "ON Usuario_Perfil.ID_Perfil = Perfil.Id_Perfil WHERE Usuario_Perfil.ID_Usuario = ?"), {physician->id});
        QCOMPARE(physicianProfile.size(), 1);
        QCOMPARE(physicianProfile.first().at(1).toInt(), clinic);
        const int profile = physicianProfile.first().at(0).toInt();

        // Permissions as the main window asks for them.
        QCOMPARE(column(db, QStringLiteral("SELECT Item FROM Permissao_Item ORDER BY Id_PermissaoItem")),
                 DemoContent::permissionItems());
        // Looks up the permission value of one item for one profile, the same way the main window
        // asks for it.
        const QString permission = QStringLiteral(
            "SELECT Permissao.Permissao FROM Permissao  INNER JOIN Permissao_Item ON Permissao.Id_PermissaoItem = "
            "Permissao_Item.Id_PermissaoItem WHERE (Permissao_Item.Item = ?)  AND (Permissao.Id_Perfil = ?)");
        QCOMPARE(scalar(db, permission, {QStringLiteral("AssinarLaudo"), profile}).toInt(), 2);
        QCOMPARE(scalar(db, permission, {QStringLiteral("Diretorios"), profile}).toInt(), 1);
        // The physician's profile has exactly one Permissao row per permission item.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Permissao WHERE Id_Perfil = ?"), {profile}).toInt(),
                 DemoContent::permissionItems().size());
        // The physician's and the master's profiles allow the same set of areas.
        for (const int p : {profile, masterProfile.first().at(0).toInt()}) {
            const QStringList areas = column(db, QStringLiteral("SELECT Area FROM Perfil_Area WHERE Id_Perfil = ? AND Permitido = 1 ORDER BY Area"), {p});
            QCOMPARE(areas, (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                         QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("9")}));
        }
        // The exam types the physician's profile sees in this clinic.
        const QStringList visible = column(db, QStringLiteral(
            "SELECT Perfil_TipoExame.Id_Tipo_Exame FROM Perfil_TipoExame  INNER JOIN Exame_Tipo ON Perfil_TipoExame.Id_Tipo_Exame "
            "= Exame_Tipo.Código_Tipo WHERE (Perfil_TipoExame.ID_Perfil = ?) And (Exame_Tipo.ID_Clinica = ?)  AND "
            "(Perfil_TipoExame.Exibir = 1) AND (Exame_Tipo.Removido = 0) ORDER BY Perfil_TipoExame.Id_Tipo_Exame"), {profile, clinic});
        QCOMPARE(visible, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("6"),
                                       QStringLiteral("7")}));

        // Exams: numbers by type and year in date order, across the turn of the year.
        const QStringList numbers = column(db, QStringLiteral("SELECT Número_Exame FROM Exame ORDER BY Número_Exame"));
        QCOMPARE(numbers, (QStringList{QStringLiteral("24000001EC"), QStringLiteral("25000001AP"), QStringLiteral("25000001CP"),
                                       QStringLiteral("25000001EC"), QStringLiteral("26000001AP"), QStringLiteral("26000001CP"),
                                       QStringLiteral("26000001CT"), QStringLiteral("26000001EC"), QStringLiteral("26000001ED"),
                                       QStringLiteral("26000002AP"), QStringLiteral("26000002CP"), QStringLiteral("26000002ED")}));
        // 4 exams fall on today; 5 signed and 7 unsigned make up the 12 numbers listed above.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Data_Exame = ?"), {kToday}).toInt(), 4);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Assinatura = 1")).toInt(), 5);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Assinatura = 0")).toInt(), 7);

        const QList<QVariantList> exams = rows(db, QStringLiteral(
            "SELECT Número_Exame, Tipo_Exame, ID_Paciente, Paciente, Data_Exame, Assinatura FROM Exame ORDER BY Número_Exame"));
        int imagesSeen = 0;
        for (const QVariantList &exam : exams) {
            const QString number = exam.at(0).toString();
            const int type = exam.at(1).toInt();
            const QDate date = exam.at(4).toDate();
            const bool isSigned = exam.at(5).toInt() == 1;
            // No exam is dated after today.
            QVERIFY2(date.isValid() && date <= kToday, qPrintable(number));

            const QList<QVariantList> typeRow = rows(db, QStringLiteral(
                "SELECT Sigla, ID_Clinica, Removido FROM Exame_Tipo WHERE Código_Tipo = ?"), {type});
            QCOMPARE(typeRow.size(), 1);
            QCOMPARE(typeRow.first().at(1).toInt(), clinic);
            QCOMPARE(typeRow.first().at(2).toInt(), 0);
            // The suffix must be the exam type's Sigla, and the prefix must be the year of the
            // exam date.
            QVERIFY(QRegularExpression(QStringLiteral("^\\d{8}[A-Z]{2}$")).match(number).hasMatch());
            QCOMPARE(number.right(2), typeRow.first().at(0).toString());
            QCOMPARE(number.left(2), date.toString(QStringLiteral("yy")));

            // The patient name stored on the exam matches the patient's full name.
            QCOMPARE(scalar(db, QStringLiteral("SELECT Nome_Completo FROM Paciente WHERE ID_Paciente = ?"), {exam.at(2)}).toString(),
                     exam.at(3).toString());

            // Stages: one group's configuration, positions without gaps; the
            // default group but for the smear waiting on the classic Bethesda form.
            const QList<QVariantList> stages = rows(db, QStringLiteral(
                "SELECT Exame_Etapa.Ordem, Exame_Etapa.ID_Etapa_Tipo, Etapa_Configuração.ID_Etapa_Tipo, Etapa_Grupo.ID_Exame_Tipo, "
                "Etapa_Grupo.Padrão, Exame_Etapa.Pronto, Exame_Etapa.Descritivo, Exame_Etapa.Descritivo_RTF, Exame_Etapa.Título, "
                "Etapa_Configuração.Etapa FROM Exame_Etapa INNER JOIN Etapa_Configuração ON Exame_Etapa.ID_Etapa_Configuração = "
                "Etapa_Configuração.ID_Etapa_Configuração INNER JOIN Etapa_Grupo ON Etapa_Configuração.ID_Etapa_Grupo = "
                "Etapa_Grupo.ID_Etapa_Grupo WHERE Exame_Etapa.Número_Exame = ? ORDER BY Exame_Etapa.Ordem"), {number});
            // The classic-form smear draws its stages from a non-default group with that name;
            // every other exam draws them from its type's default group. The second bound value (0
            // or 1) selects Padrão to match.
            const bool classicForm = number == QLatin1String("26000001CP");
            const int configured = scalar(db, QStringLiteral(
                "SELECT COUNT(*) FROM Etapa_Configuração INNER JOIN Etapa_Grupo ON Etapa_Configuração.ID_Etapa_Grupo = "
                "Etapa_Grupo.ID_Etapa_Grupo WHERE Etapa_Grupo.ID_Exame_Tipo = ? AND Etapa_Grupo.Padrão = ? AND "
                "Etapa_Grupo.Removido = 0 AND Etapa_Configuração.Removido = 0")
                + (classicForm ? QStringLiteral(" AND Etapa_Grupo.Etapa_Grupo = 'Bethesda (formulário clássico)'") : QString()),
                {type, classicForm ? 0 : 1}).toInt();
            QVERIFY(configured > 0);
            // The exam holds exactly as many stages as its group configures, none missing and none
            // extra.
            QCOMPARE(stages.size(), configured);
            for (qsizetype i = 0; i < stages.size(); ++i) {
                const QVariantList &s = stages.at(i);
                // Ordem runs 0, 1, 2, and so on, without gaps, and each stage's type matches its
                // configuration's type.
                QCOMPARE(s.at(0).toInt(), int(i));
                QCOMPARE(s.at(1).toInt(), s.at(2).toInt());
                QCOMPARE(s.at(3).toInt(), type);
                QCOMPARE(s.at(4).toInt(), classicForm ? 0 : 1);
                if (classicForm)
                    QCOMPARE(s.at(1).toInt(), i == 0 ? 5 : 1);
                QVERIFY(s.at(7).toString().startsWith(QStringLiteral("{\\rtf1")));
                // Every stage's text is RTF, and its title copies the configured stage name.
                QCOMPARE(s.at(8).toString(), s.at(9).toString());
                // On a signed exam, every stage is ready and has text; only stage type 8 may have
                // none.
                if (isSigned) {
                    QCOMPARE(s.at(5).toInt(), 1);
                    // The performed-procedures stage keeps rows, not text.
                    QVERIFY2(s.at(1).toInt() == 8 || !s.at(6).toString().isEmpty(), qPrintable(number));
                }
            }

            // Pages: at most one general page, which holds the images.
            const QList<QVariantList> pages = rows(db, QStringLiteral(
                "SELECT Num_Página, Num_Layout FROM Exame_Página WHERE Número_Exame = ? ORDER BY Num_Página"), {number});
            int general = 0;
            for (const QVariantList &page : pages) {
                // Page number -1 is the general page and always uses layout -1; every other page
                // is numbered from 1.
                if (page.at(0).toInt() == -1) {
                    ++general;
                    QCOMPARE(page.at(1).toInt(), -1);
                } else {
                    QVERIFY(page.at(0).toInt() >= 1);
                }
            }
            QVERIFY(general <= 1);
            const QStringList images = column(db, QStringLiteral(
                "SELECT Exame_Imagem.Imagem_Path FROM Exame_Imagem INNER JOIN Exame_Página ON Exame_Imagem.ID_Página = "
                "Exame_Página.ID_Página WHERE Exame_Página.Número_Exame = ? ORDER BY Exame_Imagem.ID_Imagem"), {number});
            // The general page exists exactly when the exam has images, because every image hangs
            // on it or on a numbered page of the same exam.
            QCOMPARE(general, images.isEmpty() ? 0 : 1);
            for (qsizetype i = 0; i < images.size(); ++i) {
                // Image names are the exam number plus a three-digit index counted from 1; for
                // example, the first still of 26000001ED is 26000001ED001.jpg.
                QCOMPARE(images.at(i), number + QStringLiteral("%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0')));
                const QString path = place.folders.images + images.at(i);
                QFile file(path);
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
                // The file starts with the JPEG start-of-image marker, independent of the reader's
                // format detection.
                QVERIFY(file.read(3) == QByteArray("\xFF\xD8\xFF", 3));
                file.close();
                QImageReader reader(path);
                QCOMPARE(reader.format(), QByteArray("jpeg"));
                const QImage img = reader.read();
                QCOMPARE(img.size(), QSize(640, 480));
                // The still is 640x480 and not a flat fill: the left and right halves, or the top
                // and bottom halves, differ at the sampled points.
                QVERIFY(img.pixel(160, 240) != img.pixel(480, 240) || img.pixel(320, 120) != img.pixel(320, 360));
            }
            imagesSeen += int(images.size());
        }
        QCOMPARE(imagesSeen, demo.summary().images);
        // The images folder holds exactly the stills listed in the database, with no extra files.
        QCOMPARE(QDir(place.folders.images).entryList(QDir::Files).size(), imagesSeen);

        // Everything an exam names exists in its registry.
        const QStringList dangling{
            QStringLiteral("SELECT COUNT(*) FROM Exame LEFT JOIN Procedência ON Exame.Procedência = Procedência.Procedência_Código "
                           "WHERE Procedência.ID_Procedência IS NULL"),
            QStringLiteral("SELECT COUNT(*) FROM Exame LEFT JOIN Convênio ON Exame.Convênio = Convênio.Convênio "
                           "WHERE Convênio.ID_Convênio IS NULL OR Convênio.ID_Convênio <> Exame.ID_Convênio"),
            QStringLiteral("SELECT COUNT(*) FROM Exame LEFT JOIN Convenio_Plano ON Exame.ID_Convenio_Plano = Convenio_Plano.ID_Convenio_Plano "
                           "WHERE Convenio_Plano.ID_Convenio IS NULL OR Convenio_Plano.ID_Convenio <> Exame.ID_Convênio"),
            QStringLiteral("SELECT COUNT(*) FROM Exame LEFT JOIN Categoria ON Exame.Categoria = Categoria.Categoria_Código "
                           "WHERE Categoria.ID_Categoria IS NULL"),
            QStringLiteral("SELECT COUNT(*) FROM Exame LEFT JOIN Patologista ON Exame.Patologista_Responsável = Patologista.Patologista_Nome "
                           "WHERE Patologista.ID_Patologista IS NULL"),
            QStringLiteral("SELECT COUNT(*) FROM Exame LEFT JOIN Paciente_Médico ON Exame.Paciente_Médico = Paciente_Médico.Paciente_Médico "
                           "WHERE Paciente_Médico.Id_Paciente_Médico IS NULL"),
            QStringLiteral("SELECT COUNT(*) FROM Exame LEFT JOIN Sistema ON Exame.ID_Sistema = Sistema.Id_Sistema WHERE Sistema.Id_Sistema IS NULL"),
            QStringLiteral("SELECT COUNT(*) FROM Exame LEFT JOIN Cliente_Clinica ON Exame.ID_Cliente = Cliente_Clinica.Numero_Cliente "
                           "WHERE Cliente_Clinica.ID_Clinica IS NULL"),
            QStringLiteral("SELECT COUNT(*) FROM Exame_CID LEFT JOIN CID_OM ON Exame_CID.ID = CID_OM.ID_Morfo "
                           "WHERE Exame_CID.Tabela_Origem = 0 AND CID_OM.ID_Morfo IS NULL"),
            QStringLiteral("SELECT COUNT(*) FROM Exame_CID LEFT JOIN CID_OT ON Exame_CID.ID = CID_OT.ID_Topo "
                           "WHERE Exame_CID.Tabela_Origem = 1 AND CID_OT.ID_Topo IS NULL"),
            QStringLiteral("SELECT COUNT(*) FROM Exame_CID LEFT JOIN CID10 ON Exame_CID.ID = CID10.ID_CID10 "
                           "LEFT JOIN Orgão ON Exame_CID.ID_Orgão = Orgão.id_orgão "
                           "WHERE Exame_CID.Tabela_Origem = 2 AND (CID10.ID_CID10 IS NULL OR Orgão.id_orgão IS NULL)"),
            QStringLiteral("SELECT COUNT(*) FROM Modelo LEFT JOIN Etapa_Configuração ON Modelo.ID_Etapa_Configuração = "
                           "Etapa_Configuração.ID_Etapa_Configuração WHERE Etapa_Configuração.Etapa IS NULL"),
            QStringLiteral("SELECT COUNT(*) FROM Exame_Responsável LEFT JOIN Patologista ON Exame_Responsável.ID_Responsável = "
                           "Patologista.ID_Patologista WHERE Patologista.ID_Patologista IS NULL"),
        };
        // Each count must be zero; the failing SQL is printed when one is not.
        for (const QString &sql : dangling)
            QVERIFY2(scalar(db, sql).toInt() == 0, qPrintable(sql));
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame_CID")).toInt(), 3);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Padrão_Laudo WHERE ID_Clinica = ?"), {clinic}).toInt(), 1);
        // The physician's Bethesda layouts, for the classic form and for the 2006 one.
        const QVariant physicianUser = scalar(db, QStringLiteral("SELECT ID_Usuário FROM Usuário WHERE Usuário = ?"),
                                          {DemoClinic::physicianLogin()});
        // The physician owns one classic Bethesda layout and one Bethesda 2006 layout; the 2006
        // one prints both its conclusion and its conformity parts.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Padrão_Bethesda WHERE ID_Usuário = ?"), {physicianUser}).toInt(), 1);
        QCOMPARE(scalar(db, QStringLiteral("SELECT DoisPontosApos FROM Padrão_Bethesda WHERE ID_Usuário = ?"), {physicianUser}).toString(),
                 QStringLiteral(":"));
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Padrao_Bethesda2006 WHERE ID_Usuario = ? AND ConclusaoImprimir = 1 "
                                           "AND ConformidadeImprimir = 1"),
                        {physicianUser})
                     .toInt(),
                 1);
        // Every model's text starts with the RTF header.
        QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Modelo WHERE SUBSTR(Modelo_RTF, 1, 6) = '{\\rtf1'")).toInt()
                == scalar(db, QStringLiteral("SELECT COUNT(*) FROM Modelo")).toInt());
        // Soundex of "Maria": M is kept, the vowels are dropped, r codes as 6, and zeros pad the
        // result to M600.
        QCOMPARE(scalar(db, QStringLiteral("SELECT Nome_Soundex FROM Paciente WHERE Nome = 'Maria'")).toString(), QStringLiteral("M600"));

        // Each counter continues after the demo's last number of this year.
        ExamCounter counter(db);
        const struct { int type; const char *next; } next[] = {
            {1, "26000003AP"}, {2, "26000003CP"}, {5, "26000002CT"}, {6, "26000003ED"}};
        for (const auto &n : next) {
            const ExamCounter::Result r = counter.nextNumber(n.type, kToday);
            QVERIFY2(r.ok(), qPrintable(r.error.text));
            QCOMPARE(r.number, QString::fromLatin1(n.next));
        }

        // The folders: interface pictures of every style, the shipped panel layouts.
        for (const DemoPictures::Style &style : DemoPictures::styles()) {
            for (const QSize size : {QSize(640, 480), QSize(800, 600), QSize(1024, 768)}) {
                QImageReader reader(place.folders.styles + style.name + QStringLiteral("/Entrada%1.jpg").arg(size.width()));
                QCOMPARE(reader.format(), QByteArray("jpeg"));
                QCOMPARE(reader.size(), size);
            }
            QVERIFY(!QImageReader(place.folders.styles + style.name + QStringLiteral("/botaomover.jpg")).read().isNull());
            // Every picture of the main window's buttons, in the format its name gives.
            for (const InterfacePictures::ButtonPicture &button : InterfacePictures::mainWindowButtons()) {
                const QString path = place.folders.styles + style.name + QLatin1Char('/') + button.file;
                QImageReader reader(path);
                QCOMPARE(reader.format(), button.file.endsWith(QStringLiteral(".jpg")) ? QByteArray("jpeg") : QByteArray("bmp"));
                const QImage picture = reader.read();
                QVERIFY2(!picture.isNull(), qPrintable(path));
                QCOMPARE(picture.size(), QSize(32, 32));
            }
        }
        // Each shipped panel layout is copied byte for byte to the same relative path. mid()
        // strips the source root and its slash.
        const QString shipped = qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/panels");
        QDirIterator it(shipped, QDir::Files, QDirIterator::Subdirectories);
        int layouts = 0;
        while (it.hasNext()) {
            QFile source(it.next());
            QFile copy(place.folders.panelLayouts + it.filePath().mid(shipped.size() + 1));
            QVERIFY(source.open(QIODevice::ReadOnly));
            QVERIFY2(copy.open(QIODevice::ReadOnly), qPrintable(copy.fileName()));
            QCOMPARE(copy.readAll(), source.readAll());
            ++layouts;
        }
        QVERIFY(layouts > 0);
        for (const QString &other : place.folders.others)
            QVERIFY(QDir(other).exists());
        for (const QString &file : demo.summary().filesWritten)
            QVERIFY(QFileInfo::exists(file));
        // Each physician signs with a picture of the signatures folder; the trainees do not sign.
        const QStringList signatures = column(db, QStringLiteral("SELECT Path_Assinatura FROM Patologista WHERE ID_Responsavel_Tipo = 1 "
                                                                 "ORDER BY ID_Patologista"));
        QCOMPARE(signatures.size(), 2);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Patologista WHERE ID_Responsavel_Tipo = 2 AND Path_Assinatura IS NULL")).toInt(),
                 2);
        for (const QString &name : signatures) {
            QVERIFY2(!name.contains(QLatin1Char('/')), qPrintable(name));
            const QImage picture(place.folders.signatures + name);
            QVERIFY2(!picture.isNull() && picture.hasAlphaChannel(), qPrintable(name));
        }
        // Sums every written file: the stills, then three times four fixed pictures plus the
        // button and status pictures, then the panel layouts and the signatures. Any extra or
        // missing write breaks the sum.
        QCOMPARE(demo.summary().filesWritten.size(),
                 imagesSeen
                     + 3 * (4 + InterfacePictures::mainWindowButtons().size() + InterfacePictures::statusPictures().size())
                     + layouts + signatures.size());
    }

    // Billing as a clinic of the demo sets it up: procedures priced per plan
    // of the operators behind the health plans with an ANS number, the fee
    // table offered to every plan, and the value taken from the procedures.
    void seedsBilling_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void seedsBilling()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        Place place;
        DemoClinic demo(db, place.folders);
        QVERIFY2(demo.seed(kMasterPassword, kPhysicianPassword), qPrintable(demo.lastErrorText()));

        // The billing calculation type is set to 3 in the installation's integration settings.
        QCOMPARE(scalar(db, QStringLiteral("SELECT Financeiro_Tipo_Calculo FROM IntegracaoInstalacao")).toInt(), 3);
        // Each operator is linked to the health plan with its ANS number.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Operadora INNER JOIN Convênio ON Operadora.Id_Convenio = "
                                           "Convênio.ID_Convênio AND Operadora.RegistroANS = Convênio.RegistroANS")).toInt(), 2);
        // Four plans, each pricing the three pathology and three endoscopy lines.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM ExameTabelaValorTabelaView WHERE IdExameTipo = 6")).toInt(), 12);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM ExameTabelaValorTabelaView WHERE IdExameTipo = 1")).toInt(), 12);
        // The dearer plan of an operator costs more; prices are whole cents.
        const QStringList prices = column(db, QStringLiteral(
            "SELECT OperadoraPlanoTabelaValor.Valor FROM OperadoraPlanoTabelaValor INNER JOIN TabelaValor ON "
            "TabelaValor.IdTabela = OperadoraPlanoTabelaValor.IdTabela WHERE TabelaValor.Codigo = '40202666' "
            "ORDER BY OperadoraPlanoTabelaValor.IdOperadoraPlano"));
        QCOMPARE(prices.size(), 4);
        QCOMPARE(Money::fromValue(prices.at(0))->text(), QStringLiteral("310,00"));
        // The second plan charges 372,00 against the first plan's 310,00, that is 310 × 1.2. Money
        // reads the stored value back in whole cents.
        QCOMPARE(Money::fromValue(prices.at(1))->text(), QStringLiteral("372,00"));
        // The endoscopy exams' plans are offered the fee table's endoscopy procedures.
        QCOMPARE(scalar(db, QStringLiteral(
            "SELECT COUNT(DISTINCT Procedimento.Codigo) FROM Procedimento INNER JOIN Procedimento_Prestado ON "
            "Procedimento.ID_Procedimento = Procedimento_Prestado.ID_Procedimento INNER JOIN Plano_Procedimento ON "
            "Plano_Procedimento.ID_Procedimento_Prestado = Procedimento_Prestado.ID_Procedimento_Prestado INNER JOIN "
            "Exame_Tipo_Procedimento ON Exame_Tipo_Procedimento.ID_Procedimento_Prestado = Procedimento_Prestado.ID_Procedimento_Prestado "
            "INNER JOIN Convênio ON Convênio.ID_Tabela_Honorarios = Procedimento.ID_Tabela_Honorarios "
            "WHERE Exame_Tipo_Procedimento.ID_Exame_Tipo = 6 AND Convênio.Convênio = 'Saúde Vida'")).toInt(), 5);
        // The endoscopy type records its performed procedures in a stage of its own.
        QCOMPARE(scalar(db, QStringLiteral(
            "SELECT COUNT(*) FROM Etapa_Configuração INNER JOIN Etapa_Grupo ON Etapa_Configuração.ID_Etapa_Grupo = "
            "Etapa_Grupo.ID_Etapa_Grupo WHERE Etapa_Grupo.ID_Exame_Tipo = 6 AND Etapa_Configuração.ID_Etapa_Tipo = 8")).toInt(), 1);
    }

    // The coding stages say how they write their codes: the endoscopy
    // ICD-10 stage asks for an organ, the pathology ICD-O stage does not;
    // no other stage has coding settings.
    void seedsCodingSettings_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void seedsCodingSettings()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        Place place;
        DemoClinic demo(db, place.folders);
        QVERIFY2(demo.seed(kMasterPassword, kPhysicianPassword), qPrintable(demo.lastErrorText()));
        // Each row reads "exam type:stage type:organ required:disposition:content". Exactly two
        // rows exist, so no other stage has coding settings.
        QCOMPARE(column(db, QStringLiteral(
                     "SELECT Etapa_Grupo.ID_Exame_Tipo || ':' || Etapa_Configuração.ID_Etapa_Tipo || ':' || "
                     "Etapa_CID_Configuracao.Orgao_Obrigatorio || ':' || Etapa_CID_Configuracao.Disposicao || ':' || "
                     "Etapa_CID_Configuracao.Conteudo FROM Etapa_CID_Configuracao INNER JOIN Etapa_Configuração ON "
                     "Etapa_Configuração.ID_Etapa_Configuração = Etapa_CID_Configuracao.ID_Etapa_Configuração INNER JOIN "
                     "Etapa_Grupo ON Etapa_Grupo.ID_Etapa_Grupo = Etapa_Configuração.ID_Etapa_Grupo ORDER BY Etapa_Grupo.ID_Exame_Tipo")),
                 (QStringList{QStringLiteral("1:4:0:1:3"), QStringLiteral("6:2:1:1:3")}));
        // The endoscopy type offers the organs its ICD-10 codes go on.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Orgão WHERE ID_Exame_Tipo = 6")).toInt(), 3);
    }

    // A finished report to look at: a signed exam, signed as the signing
    // code signs, whose first page shows two of its stills side by side with
    // their comments and whose second carries the text.
    void signedReportWithPictures_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void signedReportWithPictures()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        Place place;
        DemoClinic demo(db, place.folders);
        demo.setToday(kToday);
        QVERIFY2(demo.seed(kMasterPassword, kPhysicianPassword), qPrintable(demo.lastErrorText()));

        // Looks for page 1 laid out with layout 2; exactly one exam, the endoscopy 26000001ED, has
        // it.
        const QList<QVariantList> pages = rows(db, QStringLiteral(
            "SELECT Exame.Número_Exame, Exame_Página.ID_Página FROM Exame INNER JOIN Exame_Página ON Exame_Página.Número_Exame = "
            "Exame.Número_Exame WHERE Exame_Página.Num_Página = 1 AND Exame_Página.Num_Layout = 2"));
        QCOMPARE(pages.size(), 1);
        const QString number = pages.first().at(0).toString();
        QCOMPARE(number, QStringLiteral("26000001ED"));

        // The layout is the shipped one of two pictures, and it has two slots.
        const QString layouts = qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/layouts/");
        QFile xml(layouts + QStringLiteral("layoutsdeimpressao.xml"));
        QVERIFY(xml.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(xml.readAll()).contains(QStringLiteral("<layout id=\"2\" name=\"Duas imagens")));
        QFile page(layouts + QStringLiteral("2.txt"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(page.readAll()).count(QStringLiteral("<slot ")), 2);

        // Signed by the physician as signing stamps it, with every stage ready.
        const std::optional<UserRecord> physician = UserStore(db).validate(DemoClinic::physicianLogin(), kPhysicianPassword);
        QVERIFY(physician);
        const QList<QVariantList> exam = rows(db, QStringLiteral(
            "SELECT Assinatura, Data_Assinatura, ID_Usuário_Assinatura, Tipo_Exame FROM Exame WHERE Número_Exame = ?"), {number});
        QCOMPARE(exam.first().at(0).toInt(), 1);
        // The signature date is valid and not after today.
        QVERIFY(exam.first().at(1).toDate().isValid() && exam.first().at(1).toDate() <= kToday);
        QCOMPARE(exam.first().at(2).toInt(), physician->id);
        // No stage is left unready; a NULL Pronto counts as not ready.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame_Etapa WHERE Número_Exame = ? AND (Pronto IS NULL OR Pronto = 0)"),
                        {number}).toInt(), 0);
        // The stage text prints on a text-only page after the pictures.
        QCOMPARE(column(db, QStringLiteral("SELECT Num_Layout FROM Exame_Página WHERE Número_Exame = ? AND Num_Página >= 1 "
                                           "ORDER BY Num_Página"), {number}),
                 (QStringList{QStringLiteral("2"), QStringLiteral("11")}));

        // Its first two stills on the page, in order, with comments; the others
        // wait on the general page.
        const QList<QVariantList> placed = rows(db, QStringLiteral(
            "SELECT Imagem_Path, Imagem_Descritivo, Video FROM Exame_Imagem WHERE ID_Página = ? ORDER BY ID_Imagem"),
            {pages.first().at(1)});
        // Exactly two stills sit on the picture page, named 001 and 002 in ID_Imagem order.
        QCOMPARE(placed.size(), 2);
        for (qsizetype i = 0; i < placed.size(); ++i) {
            const QString name = placed.at(i).at(0).toString();
            QCOMPARE(name, number + QStringLiteral("%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0')));
            const QImage still(place.folders.images + name);
            QCOMPARE(still.size(), QSize(640, 480));
            // An endoscopy still: black outside the scope's octagon, red mucosa inside.
            QVERIFY(qGray(still.pixel(2, 2)) < 8);
            QVERIFY(qRed(still.pixel(320, 240)) > qBlue(still.pixel(320, 240)));
            QVERIFY(placed.at(i).at(1).toString().startsWith(QStringLiteral("{\\rtf1")));
            // Each placed still has an RTF comment and is not a video.
            QCOMPARE(placed.at(i).at(2).toInt(), 0);
        }
        // The two comments differ, and the exam's remaining two stills stay on the general page
        // (-1).
        QVERIFY(placed.at(0).at(1).toString() != placed.at(1).at(1).toString());
        QCOMPARE(scalar(db, QStringLiteral(
            "SELECT COUNT(*) FROM Exame_Imagem INNER JOIN Exame_Página ON Exame_Imagem.ID_Página = Exame_Página.ID_Página "
            "WHERE Exame_Página.Número_Exame = ? AND Exame_Página.Num_Página = -1"), {number}).toInt(), 2);
    }

    void secondSeedRefused_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void secondSeedRefused()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        Place place;
        DemoClinic first(fresh.db(), place.folders);
        QVERIFY2(first.seed(kMasterPassword, kPhysicianPassword), qPrintable(first.lastErrorText()));
        // Takes snapshots of the rows and files after the first seed, to compare after the refused
        // second seed.
        const QMap<QString, int> counts = tableCounts(fresh.db());
        const QStringList files = filesUnder(place.dir.path());

        DemoClinic second(fresh.db(), place.folders);
        // Different passwords are used, so a partial overwrite would show up as a failed master
        // login below.
        QVERIFY(!second.seed(QStringLiteral("outra"), QStringLiteral("outra")));
        QCOMPARE(second.lastErrorNumber(), int(DemoClinic::AlreadySeeded));
        QVERIFY(second.lastErrorText().contains(QStringLiteral("já tem uma clínica")));
        // The refused seed leaves every table count and every file unchanged.
        QCOMPARE(tableCounts(fresh.db()), counts);
        QCOMPARE(filesUnder(place.dir.path()), files);
        UserStore users(fresh.db());
        // The first seed's master password still validates.
        QVERIFY(users.validate(DemoClinic::masterLogin(), kMasterPassword));
    }

    // A file that cannot be written undoes the rows and the files already written.
    void failureLeavesNothing()
    {
        VL_FRESH_DB(fresh, QStringLiteral("sqlite"));
        VL_SCHEMA(fresh);
        Place place;
        // Puts a plain file named Café where the Café style folder would go, so writing that
        // style's pictures fails.
        QVERIFY(QDir().mkpath(place.folders.styles));
        QFile blocker(place.folders.styles + QStringLiteral("Café"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QMap<QString, int> counts = tableCounts(fresh.db());

        DemoClinic demo(fresh.db(), place.folders);
        QVERIFY(!demo.seed(kMasterPassword, kPhysicianPassword));
        // Seeding fails with FileFailed, after rows and files were already written; those are
        // undone.
        QCOMPARE(demo.lastErrorNumber(), int(DemoClinic::FileFailed));
        QCOMPARE(tableCounts(fresh.db()), counts);
        QStringList left = filesUnder(place.dir.path());
        // Only the blocker file remains under the temporary directory.
        QCOMPARE(left.size(), 1);
        QVERIFY(left.first().startsWith(blocker.fileName() + QLatin1Char(' ')));
    }

    // Each row sets up one condition that makes seed refuse with that error.
    void refusals_data()
    {
        QTest::addColumn<int>("error");
        QTest::newRow("image already there") << int(DemoClinic::FileExists);
        QTest::newRow("no schema") << int(DemoClinic::NoSchema);
        QTest::newRow("no images folder") << int(DemoClinic::MissingFolder);
        QTest::newRow("empty password") << int(DemoClinic::BadPassword);
    }
    void refusals()
    {
        QFETCH(int, error);
        VL_FRESH_DB(fresh, QStringLiteral("sqlite"));
        // The NoSchema row leaves the database without tables.
        if (error != DemoClinic::NoSchema)
            VL_SCHEMA(fresh);
        Place place;
        QString physicianPassword = kPhysicianPassword;
        if (error == DemoClinic::FileExists) {
            QVERIFY(QDir().mkpath(place.folders.images));
            // An image file already sits under a name that follows the demo's naming rule, so seed
            // must not overwrite it.
            QFile existing(place.folders.images + QStringLiteral("25000001AP001.jpg"));
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("laudo antigo");
        } else if (error == DemoClinic::MissingFolder) {
            // An empty images path is the missing-folder case.
            place.folders.images.clear();
        } else if (error == DemoClinic::BadPassword) {
            // Only the physician's password is emptied; the master's stays valid.
            physicianPassword.clear();
        }
        const QStringList files = filesUnder(place.dir.path());
        const int tables = fresh.db().tables().size();

        DemoClinic demo(fresh.db(), place.folders);
        demo.setToday(kToday);
        QVERIFY(!demo.seed(kMasterPassword, physicianPassword));
        QCOMPARE(demo.lastErrorNumber(), error);
        // A refusal writes no file and creates no table, and the panel layouts folder is never
        // created.
        QCOMPARE(filesUnder(place.dir.path()), files);
        QCOMPARE(fresh.db().tables().size(), tables);
        QVERIFY(!QDir(place.folders.panelLayouts).exists());
        // No clinic row is added; this check is skipped when no schema exists to query.
        if (error != DemoClinic::NoSchema)
            QCOMPARE(scalar(fresh.db(), QStringLiteral("SELECT COUNT(*) FROM Clinica")).toInt(), 0);
    }

    void keepsExistingLayoutsAndPictures()
    {
        VL_FRESH_DB(fresh, QStringLiteral("sqlite"));
        VL_SCHEMA(fresh);
        Place place;
        // One panel layout and one style picture exist before seeding, with content the demo never
        // writes.
        const QStringList mine{place.folders.panelLayouts + QStringLiteral("Geral/exame.pre"),
                               place.folders.styles + QStringLiteral("Café/Entrada800.jpg")};
        for (const QString &path : mine) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("da clínica");
        }
        DemoClinic demo(fresh.db(), place.folders);
        QVERIFY2(demo.seed(kMasterPassword, kPhysicianPassword), qPrintable(demo.lastErrorText()));
        // Both existing files are counted as kept, left with their content, and left out of
        // filesWritten.
        QCOMPARE(demo.summary().filesKept, 2);
        for (const QString &path : mine) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("da clínica"));
            QVERIFY(!demo.summary().filesWritten.contains(path));
        }
        // Keeping one picture of a style does not stop the demo from writing that style's other
        // pictures.
        QVERIFY(QFileInfo::exists(place.folders.styles + QStringLiteral("Café/Entrada1024.jpg")));
    }
};

QTEST_GUILESS_MAIN(TestDemoClinic)
#include "tst_democlinic.moc"
