/*
 * Tests the login window shown at startup. The tests cover the user list it loads from the shared
 * database, what happens when that load fails, how OK follows the two text boxes, the clickable
 * style labels, and what Cancel does to the workstation's session. Each test builds a
 * StartupFixture, constructs frmAbout from its host and calls load before inspecting child widgets
 * found by object name. Message boxes are captured by a ScriptedMessageService created before the
 * window. Per-user settings live in a temporary config home, so cleanup can wipe the sections the
 * window writes.
 */
#include "app/ConfigReader.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/startup/frmAbout.h"
#include "app/startup/ServerSession.h"
#include "components/datalibrary/DataEnvironment.h"
#include "StartupFixture.h"
#include "TestDatabases.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

class tst_frmAbout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void userList_data();
    void userList();
    void userListFailureEndsTheStart();
    void okFollowsBothBoxes();
    void styleLabels();
    void cancelLogsTheWorkstationOut();

private:
    // Users of the fixture's clinic: a pathologist, a user valid in every
    // clinic, one with two profiles, an inactive one and one of another clinic.
    static void addUsers(StartupFixture &fixture);
    QTemporaryDir m_home;
};

void tst_frmAbout::initTestCase()
{
    // Per-user settings are redirected before any test writes them, so a remembered user or style
    // stays inside the temporary folder.
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
}

void tst_frmAbout::cleanup()
{
    // Clears the sections the window writes, so a user or style remembered in one row does not
    // preselect anything in the next.
    SettingsStore().removeSection(QStringLiteral("Senha"));
    SettingsStore().removeSection(QStringLiteral("Estilo"));
    // Connections are closed before the singleton is reset, so the next test does not find the
    // previous fixture's databases still held.
    DataEnvironment::instance().closeConnections();
    DataEnvironment::resetInstance();
}

void tst_frmAbout::addUsers(StartupFixture &fixture)
{
    const int clinic = fixture.clinicId();
    // active goes to Ativo, and clinics gives one profile per entry, with 0 for a profile valid in
    // every clinic; only dra.ana, Bruno and carla (twice) should be listed.
    const struct { const char *login; int active; QList<int> clinics; } users[] = {
        {"dra.ana", 1, {clinic}},
        {"Bruno", 1, {0}},
        {"carla", 1, {clinic, 0}},
        {"inativo", 0, {clinic}},
        {"outra.clinica", 1, {clinic + 1}},
    };
    // Numbers the profile names across all users, so every Perfil row gets a distinct name.
    int profile = 0;
    for (const auto &user : users) {
        QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Usuário (Usuário, Nome, Ativo) VALUES (?, ?, ?)"),
                             {QString::fromLatin1(user.login), QString::fromLatin1(user.login), user.active}));
        QSqlQuery id(fixture.sharedDb());
        // The new user's key is taken as the largest ID, which holds because the users go one at a
        // time into the fixture's fresh tables.
        QVERIFY(id.exec(QStringLiteral("SELECT MAX(ID_Usuário) FROM Usuário")) && id.next());
        for (int profileClinic : user.clinics) {
            QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Perfil (Perfil, ID_Clinica, Perfil_Tipo) VALUES (?, ?, 3)"),
                                 {QStringLiteral("perfil %1").arg(++profile), profileClinic}));
            // Links the user to the profile just inserted, found the same way as the largest
            // Id_Perfil.
            QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Usuario_Perfil (ID_Usuario, ID_Perfil) "
                                                "VALUES (?, (SELECT MAX(Id_Perfil) FROM Perfil))"),
                                 {id.value(0)}));
        }
    }
}

void tst_frmAbout::userList_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("lastUser");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("typed");
    for (const QString &engine : TestDatabases::engines()) {
        // The remembered login differs only in case, yet dra.ana is selected and typed as listed;
        // selected only has to be non-negative, because the actual row is looked up later.
        QTest::addRow("%s: remembered user in another case", qPrintable(engine))
            << engine << QStringLiteral("DRA.ANA") << 3 << QStringLiteral("dra.ana");
        // With no remembered user the box shows <master> and nothing is selected, since the master
        // login is never a row of the list.
        QTest::addRow("%s: <Master> not in the list", qPrintable(engine))
            << engine << QString() << -1 << QStringLiteral("<master>");
    }
}

void tst_frmAbout::userList()
{
    QFETCH(QString, engine);
    QFETCH(QString, lastUser);
    QFETCH(int, selected);
    QFETCH(QString, typed);
    StartupFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    addUsers(fixture);
    // Set before the window loads, because load reads the remembered user.
    if (!lastUser.isEmpty())
        SettingsStore().setText(SettingKeys::LastUser, lastUser);

    // Created before the window, so every box the window raises is recorded instead of shown.
    ScriptedMessageService messages;
    frmAbout window(fixture.host());
    QVERIFY(window.load());
    QVERIFY(messages.shown().isEmpty());
    auto *list = window.findChild<QListWidget *>(QStringLiteral("lstUsuarios"));
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    // Ordered by login; a user with two matching profiles is listed twice.
    // The engines order letter case differently, so compare as sets of rows.
    QStringList expected{QStringLiteral("Bruno"), QStringLiteral("carla"), QStringLiteral("carla"), QStringLiteral("dra.ana")};
    QStringList sorted = names;
    sorted.sort(Qt::CaseInsensitive);
    QCOMPARE(sorted, expected);
    // Row order depends on the engine's collation, so the expected current row is taken from the
    // actual list rather than fixed.
    const int row = selected < 0 ? -1 : int(names.indexOf(QStringLiteral("dra.ana")));
    QCOMPARE(list->currentRow(), row);
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("txtUsuario"))->text(), typed);
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lblVersao"))->text(), QStringLiteral("5.0.14"));

    // A click on a name copies it into the user box.
    list->setCurrentRow(int(names.indexOf(QStringLiteral("Bruno"))));
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("txtUsuario"))->text(), QStringLiteral("Bruno"));
}

void tst_frmAbout::userListFailureEndsTheStart()
{
    StartupFixture fixture(QStringLiteral("sqlite"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    // Without the profile link table the user query fails during load.
    QVERIFY(fixture.exec(QStringLiteral("DROP TABLE Usuario_Perfil")));
    ScriptedMessageService messages;
    frmAbout window(fixture.host());
    // load reports failure and leaves exit code 1 after exactly one information box.
    QVERIFY(!window.load());
    QCOMPARE(window.exitCode(), 1);
    QCOMPARE(messages.shown().size(), 1);
    QVERIFY(messages.lastText().startsWith(QStringLiteral("Ao preenchre os usuários, ocorreu o seguinte erro:\n\n")));
    QCOMPARE(messages.shown().first().icon, MessageService::Icon::Information);
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
}

void tst_frmAbout::okFollowsBothBoxes()
{
    StartupFixture fixture(QStringLiteral("sqlite"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    frmAbout window(fixture.host());
    QVERIFY(window.load());
    auto *user = window.findChild<QLineEdit *>(QStringLiteral("txtUsuario"));
    auto *password = window.findChild<QLineEdit *>(QStringLiteral("txtSenha"));
    auto *ok = window.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    auto *error = window.findChild<QLabel *>(QStringLiteral("lblSenhaErro"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // OK needs both boxes filled; the user box already holds the default login, so typing the
    // password is what enables it.
    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(password, QStringLiteral("segredo"));
    QVERIFY(ok->isEnabled());
    // The error label is shown by hand, so the test can check that editing a box hides it again.
    error->show();
    user->clear();
    QVERIFY(!ok->isEnabled());
    QVERIFY(error->isHidden());
    QTest::keyClicks(user, QStringLiteral("dra.ana"));
    QVERIFY(ok->isEnabled());
}

void tst_frmAbout::styleLabels()
{
    StartupFixture fixture(QStringLiteral("sqlite"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    // A solid picture saved in the Café style folder gives the window a background to load after
    // the switch.
    QImage picture(1024, 768, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(fixture.folder() + QStringLiteral("estilos/Café/Entrada1024.jpg")));
    ScriptedMessageService messages;
    frmAbout window(fixture.host());
    QVERIFY(window.load());

    // The first style label switches to Café: the choice is saved for the user and the current
    // configuration's pictures folder is pointed at that style.
    QTest::mouseClick(window.findChild<QLabel *>(QStringLiteral("lblEstilo_1")), Qt::LeftButton);
    QVERIFY(messages.shown().isEmpty());
    QCOMPARE(SettingsStore().text(SettingKeys::DisplayStyle), QStringLiteral("Café"));
    QCOMPARE(ConfigReader::current().value(ConfigKeys::InterfacePicturesFolder),
             fixture.folder() + QStringLiteral("estilos/Café/"));
    QVERIFY(!window.findChild<QLabel *>(QStringLiteral("imgFundo"))->pixmap().isNull());

    // A style without its pictures folder is refused and the choice is kept.
    QTest::mouseClick(window.findChild<QLabel *>(QStringLiteral("lblEstilo_2")), Qt::LeftButton);
    QCOMPARE(messages.lastText(), QStringLiteral("A pasta de figuras do estilo 'Esmeralda' não foi encontrada. - 76"));
    QCOMPARE(SettingsStore().text(SettingKeys::DisplayStyle), QStringLiteral("Café"));
}

void tst_frmAbout::cancelLogsTheWorkstationOut()
{
    StartupFixture fixture(QStringLiteral("sqlite"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    frmAbout window(fixture.host());
    QVERIFY(window.load());
    window.show();
    // A separate view of the shared database, used only to read whether the session that load
    // opened is alive.
    ServerSession server(fixture.sharedDb());
    QVERIFY(server.isConnected(QStringLiteral("10.0.0.5")));
    QSignalSpy exit(&window, &frmAbout::exitRequested);
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("cmdCancelar")), Qt::LeftButton);
    // exitRequested may arrive after the click returns, so the spy waits up to two seconds for it.
    QVERIFY(exit.wait(2000));
    QVERIFY(window.isHidden());
    // Cancel ends the workstation's session on the server as well as hiding the window.
    QVERIFY(!server.isConnected(QStringLiteral("10.0.0.5")));
}

QTEST_MAIN(tst_frmAbout)
#include "tst_frmabout.moc"
