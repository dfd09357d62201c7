/*
 * Tests StartupSequence::run end to end, along with its static helpers. Each run row starts from a
 * StartupFixture workstation that would start cleanly and applies one named change to the INI, the
 * host callbacks or the shared database. It then runs the sequence and checks the outcome, the
 * single message box if any, the values left in Session::current, the open connections and any
 * program launched through the host. Separate data-driven tests cover commandLineText,
 * localVideoFolder, and ScreenLayout's choice of screen type and background. cleanup closes and
 * resets DataEnvironment, so each run opens its connections anew.
 */
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/startup/ScreenLayout.h"
#include "app/startup/ServerSession.h"
#include "app/startup/StartupSequence.h"
#include "components/datalibrary/DataEnvironment.h"
#include "StartupFixture.h"
#include "TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

using Outcome = StartupSequence::Outcome;
// Registers the outcome enum with the meta-type system, so it can be a column of QTest data.
Q_DECLARE_METATYPE(StartupSequence::Outcome)

class tst_StartupSequence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void run_data();
    void run();
    void commandLineText_data();
    void commandLineText();
    void localVideoFolder();
    void screenLayout_data();
    void screenLayout();

private:
    QTemporaryDir m_home;
};

void tst_StartupSequence::initTestCase()
{
    // The per-user settings (style, positions) go to a throwaway folder.
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
}

void tst_StartupSequence::cleanup()
{
    // Without this the next row would find the previous row's connections still held by the
    // singleton.
    DataEnvironment::instance().closeConnections();
    DataEnvironment::resetInstance();
}

namespace {
// Missing parent folders are created first. A failed open is recorded by QVERIFY and returns from
// this helper only, so the calling test carries on but is already marked failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
}

// Each row changes one thing of a workstation that starts cleanly and checks
// how the start ends and what it said.
void tst_StartupSequence::run_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("change");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("message");  // empty: no box
    QTest::addColumn<QString>("title");
    // The Session's expected workstationName: the identity the start logged in with, or empty when
    // the start ends.
    QTest::addColumn<QString>("workstationName");

    const QString attention = QStringLiteral("Atenção!");
    // For a Ready start the workstation name is the identity that matched. That is the address
    // when the workstation is found by address, and the registered name when it is found by name
    // or configured. For example, the "name in other case" row expects estacao-01 although the
    // network reports the name in capitals.
    const struct Row {
        const char *name;
        const char *change;
        Outcome outcome;
        QString message;
        QString title;
        const char *workstation;
    } rows[] = {
        {"registered by address", "", Outcome::Ready, {}, {}, "10.0.0.5"},
        {"registered by name in another case", "name in other case", Outcome::Ready, {}, {}, "estacao-01"},
        {"configured identity", "configured identity", Outcome::Ready, {}, {}, "estacao-01"},
        {"configured identity not registered", "configured ESTACAO9", Outcome::Ended,
         QStringLiteral("A estação 'ESTACAO9' não está registrada no servidor Vellumar."),
         QStringLiteral("Erro nº %1").arg(ServerSession::UnknownWorkstation), ""},
        {"another instance runs", "another instance", Outcome::EndedSilently, {}, {}, ""},
        {"another instance, numeric command line", "another instance numeric", Outcome::Ready, {}, {}, "10.0.0.5"},
        {"renamed executable", "renamed executable", Outcome::Ended,
         QStringLiteral("O executável do programa Vellumar está com o nome diferente do nome esperado. Esta instância será finalizado."),
         attention, ""},
        {"missing configuration", "missing configuration", Outcome::Ended,
         QStringLiteral("Ao ler o INI, ocorreu o seguinte erro:\n\n53 - "), attention, ""},
        {"configuration without the shared database", "no main connection", Outcome::Ended,
         QStringLiteral("Ao ler o INI, ocorreu o seguinte erro:\n\n94 - "), attention, ""},
        {"server version 5.1.0 runs the updater", "server 5.1.0", Outcome::UpdaterStarted, {}, {}, ""},
        {"server version 5.0 runs the updater", "server 5.0", Outcome::UpdaterStarted, {}, {}, ""},
        {"server version 5.0.9 is older", "server 5.0.9", Outcome::Ready, {}, {}, "10.0.0.5"},
        {"update due without the updater", "server 5.1.0 no updater", Outcome::Ready, {}, {}, "10.0.0.5"},
        {"version file without the Util folder", "server 5.1.0 no util", Outcome::Ready, {}, {}, "10.0.0.5"},
        {"shared database cannot open", "shared fails", Outcome::Ended,
         QStringLiteral("Ao conectar com o banco de dados, ocorreu o seguinte erro:\n\n"), attention, ""},
        {"local database cannot open", "local fails", Outcome::Ended,
         QStringLiteral("Ao conectar com o banco de dados local, ocorreu o seguinte erro:\n\n"), attention, ""},
        {"style folder missing", "style missing", Outcome::Ended,
         QStringLiteral("A pasta de figuras do estilo 'Esmeralda' não foi encontrada. - 76"), attention, ""},
        {"no session tables", "no session tables", Outcome::Ended,
         QStringLiteral("Ocorreu o erro: %1 - ").arg(ServerSession::NoEndpoint), attention, ""},
        {"workstation not registered", "unknown workstation", Outcome::Ended,
         QStringLiteral("A estação 'outra-estacao' não está registrada no servidor Vellumar."),
         QStringLiteral("Erro nº %1").arg(ServerSession::UnknownWorkstation), ""},
        {"workstation of no clinic", "no clinic", Outcome::Ended,
         QStringLiteral("Não foi localizado o computador '10.0.0.5 no banco de dados."), attention, ""},
    };
    // Every row runs once per engine.
    for (const QString &engine : TestDatabases::engines()) {
        for (const Row &row : rows) {
            QTest::addRow("%s: %s", qPrintable(engine), row.name)
                << engine << QString::fromLatin1(row.change) << row.outcome << row.message << row.title
                << QString::fromLatin1(row.workstation);
        }
    }
}

void tst_StartupSequence::run()
{
    QFETCH(QString, engine);
    QFETCH(QString, change);
    QFETCH(Outcome, outcome);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QString, workstationName);

    StartupFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    // A copy of the host, so rows can replace its callbacks; startDetached still records into this
    // fixture's started list.
    StartupSequence::Host host = fixture.host();
    const QString util = fixture.folder() + QStringLiteral("servidor/Util/");

    if (change == QLatin1String("name in other case")) {
        // The address matches nothing, so only the name can match, and it differs from the
        // registered name only in case.
        host.network = [] {
            NetworkInfo info;
            info.address = QStringLiteral("10.9.9.9");
            info.computerName = QStringLiteral("ESTACAO-01");
            return info;
        };
    } else if (change == QLatin1String("configured identity")) {
        // A second program on this computer logs in as the workstation its configuration names.
        fixture.setConfig(QStringLiteral("WorkstationName"), QStringLiteral("estacao-01"));
    } else if (change == QLatin1String("configured ESTACAO9")) {
        fixture.setConfig(QStringLiteral("WorkstationName"), QStringLiteral("ESTACAO9"));
    } else if (change.startsWith(QLatin1String("another instance"))) {
        // With another copy holding the lock the start ends silently, unless a numeric argument
        // follows the config option; then it goes on and ends Ready.
        host.acquireInstance = [] { return false; };
        if (change.endsWith(QLatin1String("numeric")))
            host.arguments << QStringLiteral("42");
    } else if (change == QLatin1String("renamed executable")) {
        host.executablePath = fixture.folder() + QStringLiteral("vellumar-old");
    } else if (change == QLatin1String("missing configuration")) {
        host.arguments = {QStringLiteral("--config"), fixture.folder() + QStringLiteral("nenhum.ini")};
    } else if (change == QLatin1String("no main connection")) {
        // A null value removes the key from the INI.
        fixture.setConfig(QStringLiteral("MainConnectionString"), QString());
    } else if (change.startsWith(QLatin1String("server "))) {
        // The version is the second space-separated word: "server 5.1.0 no util" gives 5.1.0.
        const QString version = change.section(QLatin1Char(' '), 1, 1);
        // The version file is written with CRLF line ends into the server program folder the INI
        // names.
        writeFile(fixture.folder() + QStringLiteral("servidor/Versao.ini"), "[Vellumar]\r\nVersao=" + version.toUtf8() + "\r\n");
        // "no util" leaves out the Util folder and with it the updater; "no updater" creates the
        // folder but not the script.
        if (!change.endsWith(QLatin1String("no util"))) {
            QDir().mkpath(util);
            if (!change.endsWith(QLatin1String("no updater")))
                writeFile(util + QStringLiteral("EstacaoAtualizar"), "#!/bin/sh\n");
        }
    } else if (change == QLatin1String("shared fails")) {
        // A database path under folders that do not exist, so opening it fails.
        fixture.setConfig(QStringLiteral("MainConnectionString"),
                          QStringLiteral("Provider=SQLite;Data Source=") + fixture.folder() + QStringLiteral("nao/existe/clinica.db"));
    } else if (change == QLatin1String("local fails")) {
        fixture.setConfig(QStringLiteral("LocalConnectionString"),
                          QStringLiteral("Provider=SQLite;Data Source=") + fixture.folder() + QStringLiteral("nao/existe/local.db"));
    } else if (change == QLatin1String("style missing")) {
        host.styleName = QStringLiteral("Esmeralda");
    } else if (change == QLatin1String("no session tables")) {
        QVERIFY2(fixture.exec(QStringLiteral("DROP TABLE Sessao_Estacao")), qPrintable(fixture.error()));
    } else if (change == QLatin1String("unknown workstation")) {
        host.network = [] {
            NetworkInfo info;
            info.address = QStringLiteral("10.9.9.9");
            info.computerName = QStringLiteral("outra-estacao");
            return info;
        };
    } else if (change == QLatin1String("no clinic")) {
        // The workstation is pointed at a clinic key past the fixture's, so the workstation exists
        // but its clinic does not.
        QVERIFY(fixture.exec(QStringLiteral("UPDATE Computador SET ID_Clinica = ?"), {fixture.clinicId() + 100}));
    } else {
        // Catches a change name in the data that matches no branch above.
        QVERIFY(change.isEmpty());
    }

    // Created before run, so every box the sequence raises is captured.
    ScriptedMessageService messages;
    StartupSequence startup(host);
    QCOMPARE(startup.run(), outcome);

    const Session &session = Session::current();
    if (message.isEmpty()) {
        // On a mismatch the texts of any boxes shown are printed, joined by " | ".
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1String(" | "))));
    } else {
        QCOMPARE(messages.shown().size(), 1);
        // A prefix match, because several messages end with error text that varies by engine.
        QVERIFY2(messages.lastText().startsWith(message), qPrintable(messages.lastText()));
        QCOMPARE(messages.shown().first().title, title);
    }
    // Checked for every outcome, including the empty name after a failed start.
    QCOMPARE(session.workstationName, workstationName);

    if (outcome == Outcome::Ready) {
        QCOMPARE(session.currentClinicId, fixture.clinicId());
        QVERIFY(session.currentWorkstationId > 0);
        // The fixture's four DICOM values, in the order of their columns in the insert.
        QCOMPARE(session.dicomStationSettings,
                 QStringList({QStringLiteral("VL_ESTACAO01"), QStringLiteral("WORKLIST"), QStringLiteral("pacs.local"),
                              QStringLiteral("104")}));
        // True only for the postgresql engine.
        QCOMPARE(session.sqlServerDialect, engine == QLatin1String("postgresql"));
        QCOMPARE(session.appFolder, fixture.folder());
        QCOMPARE(session.networkStatusCode, -1);
        QCOMPARE(session.networkStatusText, QStringLiteral("True"));
        QVERIFY(session.messagingAvailable);
        QVERIFY(QSqlDatabase::database(DataEnvironment::instance().sharedConnectionName(), false).isOpen());
        QVERIFY(QSqlDatabase::database(DataEnvironment::instance().localConnectionName(), false).isOpen());
        // The session server holds this workstation's login.
        ServerSession server(fixture.sharedDb());
        // A separate ServerSession reads the login back from the shared database.
        QVERIFY(server.isConnected(workstationName));
    } else {
        // Nothing of a failed start survives it.
        QCOMPARE(session.currentClinicId, 0);
        QVERIFY(session.appFolder.isEmpty());
        QVERIFY(!QSqlDatabase::database(DataEnvironment::instance().sharedConnectionName(), false).isOpen());
    }
    if (outcome == Outcome::UpdaterStarted) {
        QCOMPARE(fixture.started.size(), 1);
        // The updater gets a single argument: the Util folder and the program folder joined by
        // '|'. Through startDetached's newline join, the record is the script path, a newline,
        // then "util/|folder/".
        QCOMPARE(fixture.started.first(),
                 util + QStringLiteral("EstacaoAtualizar\n") + util + QLatin1Char('|') + fixture.folder());
    } else {
        QVERIFY(fixture.started.isEmpty());
    }
}

void tst_StartupSequence::commandLineText_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("text");
    // commandLineText drops the --config option and its value and joins what remains with spaces,
    // giving "abc 1" for the last row.
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("config only") << QStringList{QStringLiteral("--config"), QStringLiteral("/x/v.ini")} << QString();
    QTest::newRow("number after config")
        << QStringList{QStringLiteral("--config"), QStringLiteral("/x/v.ini"), QStringLiteral("12")} << QStringLiteral("12");
    QTest::newRow("words") << QStringList{QStringLiteral("abc"), QStringLiteral("1")} << QStringLiteral("abc 1");
}

void tst_StartupSequence::commandLineText()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, text);
    QCOMPARE(StartupSequence::commandLineText(arguments), text);
}

void tst_StartupSequence::localVideoFolder()
{
    QTemporaryDir dir;
    const QString missing = dir.path() + QStringLiteral("/nao-existe/");
    // A base folder that does not exist, or an empty one, gives the root path, and nothing is
    // created.
    QCOMPARE(StartupSequence::localVideoFolder(missing), QDir::rootPath());
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(StartupSequence::localVideoFolder(QString()), QDir::rootPath());

    const QString video = dir.path() + QStringLiteral("/Vellumar/Video/");
    // For an existing base the video subfolder path under it is returned and created on disk.
    QCOMPARE(StartupSequence::localVideoFolder(dir.path()), video);
    QVERIFY(QFileInfo(video).isDir());
}

void tst_StartupSequence::screenLayout_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("background");
    // Heights below 600 give type 0, from 600 to 767 type 1, and from 768 type 2; each type adds
    // 640, 800 or 1024 plus .jpg to the picture prefix. PADRAO and an empty setting classify by
    // height.
    QTest::newRow("480 lines") << QStringLiteral("PADRAO") << 480 << 0 << QStringLiteral("Entrada640.jpg");
    QTest::newRow("599 lines") << QStringLiteral("PADRAO") << 599 << 0 << QStringLiteral("Entrada640.jpg");
    QTest::newRow("600 lines") << QStringLiteral("PADRAO") << 600 << 1 << QStringLiteral("Entrada800.jpg");
    QTest::newRow("767 lines") << QString() << 767 << 1 << QStringLiteral("Entrada800.jpg");
    QTest::newRow("768 lines") << QStringLiteral("PADRAO") << 768 << 2 << QStringLiteral("Entrada1024.jpg");
    // A setting of 0 forces its type at any height, while an unknown setting such as 7 falls back
    // to classifying by height.
    QTest::newRow("forced type on a large screen") << QStringLiteral("0") << 1080 << 0 << QStringLiteral("Entrada640.jpg");
    QTest::newRow("unknown setting classifies") << QStringLiteral("7") << 1080 << 2 << QStringLiteral("Entrada1024.jpg");
}

void tst_StartupSequence::screenLayout()
{
    QFETCH(QString, setting);
    QFETCH(int, height);
    QFETCH(int, type);
    QFETCH(QString, background);
    const ScreenLayout layout(ScreenLayout::typeFor(setting, height));
    QCOMPARE(layout.type(), type);
    QCOMPARE(layout.pictureName(QStringLiteral("Entrada")), background);
}

QTEST_MAIN(tst_StartupSequence)
#include "tst_startupsequence.moc"
