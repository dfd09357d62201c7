/*
 * Tests logging in and the permission lookups that follow from it. LoginFixture extends
 * StartupFixture with profiles bound to this clinic, to clinic 0, to another clinic and one of
 * type 2, and with users linked to them, one a master whose only profile row is then deleted.
 * userLogin and permissions run on each engine from TestDatabases, while loginWindow drives
 * frmAbout on SQLite. Session::current() is shared state that the login writes and Permissions
 * reads, so cleanup() resets it, the connection holder, the data environment and a settings
 * section after every test function.
 */
#include "app/login/Permissions.h"
#include "app/login/UserLogin.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/startup/frmAbout.h"
#include "app/users/UserStore.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "StartupFixture.h"
#include "TestDatabases.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

// A clinic with users of every kind the login tells apart.
class LoginFixture : public StartupFixture
{
public:
    // When the base fixture is not ready nothing is added; callers check isReady() and report
    // error().
    explicit LoginFixture(const QString &engine)
        : StartupFixture(engine)
    {
        if (!isReady())
            return;
        const int clinic = clinicId();
        // The third argument is Perfil_Tipo: per userLogin's rows, type 2 makes its user a master
        // while type 3 does not. Clinic 0 makes a profile valid in every clinic; clinic + 1 is
        // another clinic.
        profileHere = addProfile(QStringLiteral("Patologia"), clinic, 3);
        profileEverywhere = addProfile(QStringLiteral("Recepção"), 0, 3);
        profileOther = addProfile(QStringLiteral("Outra"), clinic + 1, 3);
        profileAdmin = addProfile(QStringLiteral("Administração"), clinic, 2);
        addUser(QStringLiteral("dra.ana"), false, {profileEverywhere, profileHere});
        addUser(QStringLiteral("bruno"), false, {profileEverywhere});
        addUser(QStringLiteral("fora"), false, {profileOther});
        addUser(QStringLiteral("mestre"), true, {profileOther});
        addUser(QStringLiteral("gerente"), false, {profileAdmin});
        // A master whose only profile row was removed afterwards.
        const int gone = addProfile(QStringLiteral("Removido"), clinic + 1, 3);
        addUser(QStringLiteral("mestre.antigo"), true, {gone});
        // The Usuario_Perfil link to the deleted id stays, so the user has a link with no profile
        // behind it.
        exec(QStringLiteral("DELETE FROM Perfil WHERE Id_Perfil = ?"), {gone});
    }

    int addProfile(const QString &name, int clinic, int type)
    {
        // MAX(Id_Perfil) read right after the insert is the new id, as long as ids grow and
        // nothing else inserts in between.
        exec(QStringLiteral("INSERT INTO Perfil (Perfil, ID_Clinica, Perfil_Tipo) VALUES (?, ?, ?)"), {name, clinic, type});
        QSqlQuery id(sharedDb());
        id.exec(QStringLiteral("SELECT MAX(Id_Perfil) FROM Perfil"));
        id.next();
        return id.value(0).toInt();
    }

    void addUser(const QString &login, bool master, const QList<int> &profiles)
    {
        UserStore users(sharedDb());
        NewUser user;
        user.login = login;
        user.name = QStringLiteral("Nome de ") + login;
        user.master = master;
        // Every password is "senha-" plus the login, which the accepted rows type.
        const int id = users.add(user, QStringLiteral("senha-") + login);
        for (int profile : profiles)
            exec(QStringLiteral("INSERT INTO Usuario_Perfil (ID_Usuario, ID_Perfil) VALUES (?, ?)"), {id, profile});
    }

    int profileHere = 0, profileEverywhere = 0, profileOther = 0, profileAdmin = 0;
};

class tst_Login : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void userLogin_data();
    void userLogin();
    void permissions_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void permissions();
    void loginWindow();

private:
    QTemporaryDir m_home;
};

void tst_Login::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
}

void tst_Login::cleanup()
{
    // Runs after every data row too: the session goes back to defaults, then the holder, the data
    // environment's connections and its instance are released in this order, so the next fixture
    // starts without this one's connections.
    Session::current() = Session();
    ConnectionHolder::release();
    DataEnvironment::instance().closeConnections();
    DataEnvironment::resetInstance();
    SettingsStore().removeSection(QStringLiteral("Senha"));
}

void tst_Login::userLogin_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("profile");  // which fixture profile the session gets
    QTest::addColumn<bool>("master");
    for (const QString &engine : TestDatabases::engines()) {
        // Login and message are read as UTF-8, since messages carry accents; the profile key is
        // plain ASCII.
        const auto row = [&](const char *name, const char *login, const char *password, bool accepted, const char *message,
                             const char *profile, bool master) {
            QTest::addRow("%s: %s", qPrintable(engine), name)
                << engine << QString::fromUtf8(login) << QString::fromUtf8(password) << accepted << QString::fromUtf8(message)
                << QString::fromLatin1(profile) << master;
        };
        row("the clinic's profile wins over the one of every clinic", "dra.ana", "senha-dra.ana", true, "", "here", false);
        // Typed in capitals the login still matches; the session then holds it lower-cased while
        // LastUser keeps it as typed.
        row("login typed in another case", "DRA.ANA", "senha-dra.ana", true, "", "here", false);
        row("profile valid in every clinic", "bruno", "senha-bruno", true, "", "everywhere", false);
        row("wrong password", "dra.ana", "senha-bruno", false, "", "", false);
        row("unknown user", "ninguem", "x", false, "", "", false);
        row("profile of another clinic only", "fora", "senha-fora", false, "Usuário não tem perfil na clínica.", "", false);
        row("master user found by user alone", "mestre", "senha-mestre", true, "", "other", true);
        row("administration profile type makes a master", "gerente", "senha-gerente", true, "", "admin", true);
        // A master is refused with the same message as a user without a profile here once none of
        // its profiles exists.
        row("master whose profile is gone", "mestre.antigo", "senha-mestre.antigo", false,
            "Usuário não tem perfil na clínica.", "", false);
    }
}

void tst_Login::userLogin()
{
    QFETCH(QString, engine);
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    QFETCH(QString, profile);
    QFETCH(bool, master);
    LoginFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    // The profile chosen depends on the session's clinic, so the clinic is set before logging in.
    Session::current().currentClinicId = fixture.clinicId();

    ScriptedMessageService messages;
    QCOMPARE(UserLogin::Usuário_Logar(fixture.sharedDb(), login, password), accepted);
    QCOMPARE(messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    const Session &session = Session::current();
    if (!accepted) {
        QCOMPARE(session.currentUserId, 0);
        QCOMPARE(session.currentProfileId, 0);
        QCOMPARE(SettingsStore().text(SettingKeys::LastUser), QStringLiteral("<Master>"));
        return;
    }
    // Maps a row's profile key to the fixture's id; refused rows, whose key is empty, returned
    // above.
    const QHash<QString, int> profiles{{QStringLiteral("here"), fixture.profileHere},
                                       {QStringLiteral("everywhere"), fixture.profileEverywhere},
                                       {QStringLiteral("other"), fixture.profileOther},
                                       {QStringLiteral("admin"), fixture.profileAdmin}};
    QCOMPARE(session.currentProfileId, profiles.value(profile));
    QCOMPARE(session.userIsMaster, master);
    // The session stores login and name lower-cased: DRA.ANA gives dra.ana and "Nome de dra.ana".
    QCOMPARE(session.currentUserLogin, login.toLower());
    QCOMPARE(session.currentUserName, QStringLiteral("Nome de ") + login.toLower());
    QVERIFY(session.currentUserId > 0);
    // The name as typed is remembered for the next start.
    QCOMPARE(SettingsStore().text(SettingKeys::LastUser), login);
}

void tst_Login::permissions()
{
    QFETCH(QString, engine);
    LoginFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    // Verifica_Permissão receives no database, so the shared connection goes into ConnectionHolder
    // and the profile into Session before asking.
    QVERIFY(ConnectionHolder::setConnection(fixture.sharedDb().connectionName()));
    Session::current().currentProfileId = fixture.profileHere;
    const QStringList items{QStringLiteral("RemoverExames"), QStringLiteral("AssinarLaudo"), QStringLiteral("CadastrarExames"),
                            QStringLiteral("capturarImagens"), QStringLiteral("AlterarImpressãoDaEtapa"), QStringLiteral("GravarCD")};
    for (const QString &item : items)
        QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Permissao_Item (Item) VALUES (?)"), {item}));
    // Looks the item's id up by name; for an item without a Permissao_Item row the INSERT ...
    // SELECT adds nothing and still succeeds.
    const auto grant = [&](const QString &item, const QVariant &value, int profile) {
        QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Permissao (Id_Perfil, Id_PermissaoItem, Permissao) "
                                            "SELECT ?, Id_PermissaoItem, ? FROM Permissao_Item WHERE Item = ?"),
                             {profile, value, item}));
    };
    grant(QStringLiteral("RemoverExames"), 0, fixture.profileHere);
    grant(QStringLiteral("AssinarLaudo"), QVariant(QMetaType::fromType<int>()), fixture.profileHere);
    grant(QStringLiteral("CadastrarExames"), 1, fixture.profileHere);
    grant(QStringLiteral("capturarImagens"), 0, fixture.profileEverywhere);
    grant(QStringLiteral("AlterarImpressãoDaEtapa"), 1, fixture.profileHere);
    grant(QStringLiteral("GravarCD"), 7, fixture.profileHere);

    ScriptedMessageService messages;
    // Stored 0 and 1 come back unchanged; when this profile has no row for the item, or the item
    // does not exist, the answer is 2.
    QCOMPARE(Permissions::Verifica_Permissão(QStringLiteral("RemoverExames")), 0);
    QCOMPARE(Permissions::Verifica_Permissão(QStringLiteral("AssinarLaudo")), 0);  // null counts as none
    QCOMPARE(Permissions::Verifica_Permissão(QStringLiteral("CadastrarExames")), 1);
    QCOMPARE(Permissions::Verifica_Permissão(QStringLiteral("capturarImagens")), 2);  // only another profile's row
    QCOMPARE(Permissions::Verifica_Permissão(QStringLiteral("ItemSemLinha")), 2);
    // An item is a value, never SQL.
    QCOMPARE(Permissions::Verifica_Permissão(QStringLiteral("x') OR (1=1")), 2);
    // Items compare without case or accents; a stored value beyond 0..2 grants nothing.
    QCOMPARE(Permissions::Verifica_Permissão(QStringLiteral("removerexames")), 0);
    QCOMPARE(Permissions::Verifica_Permissão(QStringLiteral("CADASTRAREXAMES")), 1);
    QCOMPARE(Permissions::Verifica_Permissão(QStringLiteral("alterarImpressaodaEtapa")), 1);
    QCOMPARE(Permissions::Verifica_Permissão(QStringLiteral("GravarCD")), 0);
    QVERIFY(messages.shown().isEmpty());

    // Unlike items, an area without a row is refused, while a stage without a row gets level 2.
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Perfil_Area (Id_Perfil, Area, Permitido) VALUES (?, 4, 1), (?, 5, 0)"),
                         {fixture.profileHere, fixture.profileHere}));
    QVERIFY(Permissions::ProfileAreaAllowed(4));
    QVERIFY(!Permissions::ProfileAreaAllowed(5));
    QVERIFY(!Permissions::ProfileAreaAllowed(6));  // no entry

    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Perfil_Etapa (Id_Perfil, ID_Etapa_Configuração, Nivel) VALUES (?, 10, 0), (?, 11, 1)"),
                         {fixture.profileHere, fixture.profileHere}));
    QCOMPARE(Permissions::ProfileStageAccess(10), 0);
    QCOMPARE(Permissions::ProfileStageAccess(11), 1);
    QCOMPARE(Permissions::ProfileStageAccess(12), 2);

    // A failed permission query refuses, after its message.
    QVERIFY(fixture.exec(QStringLiteral("DROP TABLE Permissao")));
    // A failing query answers 0, unlike the 2 of a missing row.
    QCOMPARE(Permissions::Verifica_Permissão(QStringLiteral("CadastrarExames")), 0);
    QCOMPARE(messages.shown().size(), 1);
    QVERIFY(messages.lastText().startsWith(QStringLiteral("Ao abrir a tabela de permissões, ocorreu o seguinte erro:\n\n")));
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
}

void tst_Login::loginWindow()
{
    LoginFixture fixture(QStringLiteral("sqlite"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    ScriptedMessageService messages;
    // QPointer becomes null once the window deletes itself, which WA_DeleteOnClose arranges on
    // close; the last check waits for that.
    QPointer<frmAbout> window = new frmAbout(fixture.host());
    window->setAttribute(Qt::WA_DeleteOnClose);
    QVERIFY(window->load());
    window->show();
    // Widgets are found by object name, so renaming them in the form breaks these lookups.
    auto *user = window->findChild<QLineEdit *>(QStringLiteral("txtUsuario"));
    auto *password = window->findChild<QLineEdit *>(QStringLiteral("txtSenha"));
    auto *ok = window->findChild<QPushButton *>(QStringLiteral("cmdOK"));
    auto *error = window->findChild<QLabel *>(QStringLiteral("lblSenhaErro"));
    QSignalSpy loggedIn(window.data(), &frmAbout::loggedIn);

    user->setText(QStringLiteral("dra.ana"));
    password->setText(QStringLiteral("errada"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(error->isVisible());
    QCOMPARE(loggedIn.count(), 0);
    QCOMPARE(Session::current().currentUserId, 0);

    password->setText(QStringLiteral("senha-dra.ana"));
    // Editing the password hides the error label straight away.
    QVERIFY(!error->isVisible());
    // Enter in the password box is the default button's click.
    QTest::keyClick(password, Qt::Key_Return);
    QCOMPARE(loggedIn.count(), 1);
    QVERIFY(messages.shown().isEmpty());
    QVERIFY(Session::current().currentUserId > 0);
    // The session server now knows the user on this workstation.
    QSqlQuery session(fixture.sharedDb());
    QVERIFY(session.exec(QStringLiteral("SELECT Usuario_Login FROM Sessao_Estacao WHERE Ativo = 1")) && session.next());
    QCOMPARE(session.value(0).toString(), QStringLiteral("dra.ana"));
    // finish() ends the query's active result set before the wait below.
    session.finish();
    // The login window unloads itself shortly after.
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 2000);
}

// QTEST_MAIN rather than the guiless variant, as loginWindow shows widgets.
QTEST_MAIN(tst_Login)
#include "tst_login.moc"
