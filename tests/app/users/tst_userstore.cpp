/*
 * Tests UserStore directly on fresh databases, once per engine reported by TestDatabases where a
 * test takes an engine column and on SQLite alone otherwise. Each test builds a new database with
 * VL_FRESH_DB, applies the shared schema through VL_SCHEMA, and then calls add, find, validate,
 * setPassword or addToProfile, checking both the returned value and the error number and text the
 * store keeps. Login and profile matching are checked to ignore case, accents and surrounding
 * blanks, while passwords are compared exactly and stored as argon2id hashes. Stored values are
 * read back with raw SQL through the scalar helper.
 */
#include "app/users/UserStore.h"
#include "data/schema/SchemaBuilder.h"
#include "TestDatabases.h"

#include <QSqlQuery>
#include <QTest>

namespace {

using TestDatabases::scalar;

// Reads the stored Senha column for one user so tests can inspect the hash rather than going
// through the store.
QString storedHash(const QSqlDatabase &db, int id)
{
    return scalar(db, QStringLiteral("SELECT Senha FROM Usuário WHERE ID_Usuário = ?"), {id}).toString();
}

// Builds a NewUser with only login, name and active set; other flags keep their defaults unless
// the caller sets them.
NewUser user(const QString &login, const QString &name = {}, bool active = true)
{
    NewUser u;
    u.login = login;
    u.name = name;
    u.active = active;
    return u;
}

} // namespace

// The do/while(false) wrapper makes the macro one statement; QVERIFY2 returns from the calling
// test on failure, so the macro only works inside a test slot.
#define VL_SCHEMA(fresh)                                                                 \
    do {                                                                                 \
        QString schemaError;                                                             \
        QVERIFY2(SchemaBuilder::apply(fresh.db(), SchemaTarget::Shared, &schemaError),  \
                 qPrintable(schemaError));                                               \
    } while (false)

class TestUserStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addAndFind_data()
    {
        TestDatabases::addEngineColumn();
        // One data row per engine; the test slot reads each engine through QFETCH.
        TestDatabases::addEngineRows();
    }
    void addAndFind()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        UserStore store(fresh.db());
        // The login has surrounding blanks; add trims them, so the stored login is "Conceição".
        NewUser carla = user(QStringLiteral("  Conceição "), QStringLiteral("Dra. Maria da Conceição"));
        carla.pathologist = true;
        const int id = store.add(carla, QStringLiteral("Laudo#2026"));
        QVERIFY2(id > 0, qPrintable(store.lastErrorText()));
        NewUser admin = user(QStringLiteral("admin"));
        admin.master = true;
        const int adminId = store.add(admin, QStringLiteral("outra"));
        // The second id is larger than the first, so ids from add ascend here.
        QVERIFY2(adminId > id, qPrintable(store.lastErrorText()));

        // Found in any case and without accents; the login comes back as stored.
        for (const QString &typed : {QStringLiteral("Conceição"), QStringLiteral("CONCEICAO"), QStringLiteral(" conceicao ")}) {
            const std::optional<UserRecord> found = store.find(typed);
            QVERIFY2(found, qPrintable(typed));
            QCOMPARE(found->id, id);
            QCOMPARE(found->login, QStringLiteral("Conceição"));
            QCOMPARE(found->name, QStringLiteral("Dra. Maria da Conceição"));
            QVERIFY(found->pathologist);
            QVERIFY(!found->master);
            QVERIFY(found->active);
        }
        const std::optional<UserRecord> master = store.find(QStringLiteral("ADMIN"));
        QVERIFY(master);
        QVERIFY(master->master);
        // Without a name, the login is the name shown.
        QCOMPARE(master->name, QStringLiteral("admin"));
        // An unknown login yields an empty optional without setting an error.
        QVERIFY(!store.find(QStringLiteral("ninguem")));
        QVERIFY(!store.hasError());
    }

    void duplicateRefused_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("second");
        for (const QString &e : TestDatabases::engines()) {
            QTest::newRow(qPrintable(e + QStringLiteral(": same"))) << e << QStringLiteral("José");
            QTest::newRow(qPrintable(e + QStringLiteral(": other case"))) << e << QStringLiteral("JOSÉ");
            QTest::newRow(qPrintable(e + QStringLiteral(": no accent"))) << e << QStringLiteral("jose");
            // Four spellings of the second login, all of which must collide with "José":
            // identical, other case, no accent, surrounding blanks.
            QTest::newRow(qPrintable(e + QStringLiteral(": blanks"))) << e << QStringLiteral(" José ");
        }
    }
    void duplicateRefused()
    {
        QFETCH(QString, engine);
        QFETCH(QString, second);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        UserStore store(fresh.db());
        const int first = store.add(user(QStringLiteral("José")), QStringLiteral("primeira"));
        QVERIFY2(first > 0, qPrintable(store.lastErrorText()));
        // A refused add returns 0 rather than an id.
        QCOMPARE(store.add(user(second), QStringLiteral("segunda")), 0);
        QCOMPARE(store.lastErrorNumber(), int(UserStore::DuplicateLogin));
        // The message quotes the login already stored, not the one just typed.
        QCOMPARE(store.lastErrorText(), QStringLiteral("Já existe o usuário 'José'."));
        QCOMPARE(scalar(fresh.db(), QStringLiteral("SELECT COUNT(*) FROM Usuário")).toInt(), 1);
        // The first user's password is untouched.
        QVERIFY(store.validate(QStringLiteral("José"), QStringLiteral("primeira")));
    }

    void refusedInput_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("error");
        QTest::newRow("empty login") << QString() << QStringLiteral("x") << int(UserStore::InvalidLogin);
        QTest::newRow("blank login") << QStringLiteral("   ") << QStringLiteral("x") << int(UserStore::InvalidLogin);
        QTest::newRow("control character") << QStringLiteral("ana\tpaula") << QStringLiteral("x") << int(UserStore::InvalidLogin);
        // An empty password is checked with a valid login so that only the password can cause the
        // refusal.
        QTest::newRow("empty password") << QStringLiteral("ana") << QString() << int(UserStore::EmptyPassword);
    }
    void refusedInput()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(int, error);
        // Runs on SQLite only, since these refusals are expected before any row is written, as the
        // zero count below confirms.
        VL_FRESH_DB(fresh, QStringLiteral("sqlite"));
        VL_SCHEMA(fresh);
        UserStore store(fresh.db());
        QCOMPARE(store.add(user(login), password), 0);
        QCOMPARE(store.lastErrorNumber(), error);
        QCOMPARE(scalar(fresh.db(), QStringLiteral("SELECT COUNT(*) FROM Usuário")).toInt(), 0);
    }

    void validate_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("valid");
        for (const QString &e : TestDatabases::engines()) {
            // Creates a row named "<engine>: <name>" with the engine column already filled, so
            // each row() call below only appends login, password and expected result.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name))) << e;
            };
            row("right pair") << QStringLiteral("Patrícia") << QStringLiteral("Citologia*7") << true;
            row("login in another case") << QStringLiteral("PATRICIA") << QStringLiteral("Citologia*7") << true;
            // Differs only in the case of the first letter: passwords are compared exactly while
            // logins are not.
            row("wrong password") << QStringLiteral("Patrícia") << QStringLiteral("citologia*7") << false;
            row("empty password") << QStringLiteral("Patrícia") << QString() << false;
            row("unknown login") << QStringLiteral("Paula") << QStringLiteral("Citologia*7") << false;
            // The inactive user has the right password yet is refused.
            row("inactive user") << QStringLiteral("Inativo") << QStringLiteral("Citologia*7") << false;
        }
    }
    void validate()
    {
        QFETCH(QString, engine);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, valid);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        UserStore store(fresh.db());
        const int id = store.add(user(QStringLiteral("Patrícia"), QStringLiteral("Patrícia Gomes")), QStringLiteral("Citologia*7"));
        QVERIFY2(id > 0, qPrintable(store.lastErrorText()));
        QVERIFY(store.add(user(QStringLiteral("Inativo"), {}, false), QStringLiteral("Citologia*7")) > 0);

        const std::optional<UserRecord> result = store.validate(login, password);
        QCOMPARE(bool(result), valid);
        // A failed validation is a plain empty result, never a store error.
        QVERIFY(!store.hasError());
        if (valid) {
            QCOMPARE(result->id, id);
            QCOMPARE(result->login, QStringLiteral("Patrícia"));
            QCOMPARE(result->name, QStringLiteral("Patrícia Gomes"));
        }
    }

    void passwordChange_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void passwordChange()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        UserStore store(fresh.db());
        const QString before = QStringLiteral("Endoscopia-2025");
        const QString after = QStringLiteral("Anatomia 2026!");
        const int id = store.add(user(QStringLiteral("ricardo")), before);
        QVERIFY(id > 0);
        const QString oldHash = storedHash(fresh.db(), id);
        // The stored value is an encoded argon2id string, identified by its "$argon2id$" prefix,
        // and never contains the plain password.
        QVERIFY(oldHash.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(!oldHash.contains(before));

        // The login is given as "Ricardo" although stored as "ricardo": setPassword matches
        // regardless of case.
        QVERIFY2(store.setPassword(QStringLiteral("Ricardo"), after), qPrintable(store.lastErrorText()));
        const QString newHash = storedHash(fresh.db(), id);
        QVERIFY(newHash.startsWith(QStringLiteral("$argon2id$")));
        // A new hash for a new password must differ from the old one.
        QVERIFY(newHash != oldHash);
        QVERIFY(!newHash.contains(after));
        QVERIFY(!store.validate(QStringLiteral("ricardo"), before));
        QVERIFY(store.validate(QStringLiteral("ricardo"), after));

        // An empty password is refused and the stored hash is left exactly as it was.
        QVERIFY(!store.setPassword(QStringLiteral("ricardo"), QString()));
        QCOMPARE(store.lastErrorNumber(), int(UserStore::EmptyPassword));
        QCOMPARE(storedHash(fresh.db(), id), newHash);
        QVERIFY(!store.setPassword(QStringLiteral("desconhecido"), after));
        QCOMPARE(store.lastErrorNumber(), int(UserStore::UnknownLogin));
        // The error text for an unknown login must not reveal the password that was offered.
        QVERIFY(!store.lastErrorText().contains(after));
    }

    void addToProfile_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void addToProfile()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        QSqlQuery q(fresh.db());
        // Profiles are inserted with raw SQL because the store only links users to existing
        // profiles.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO Perfil (Perfil, ID_Clinica, Perfil_Tipo) VALUES ('Médicos', 1, 0)")));
        const int profile = scalar(fresh.db(), QStringLiteral("SELECT Id_Perfil FROM Perfil")).toInt();
        UserStore store(fresh.db());
        const int id = store.add(user(QStringLiteral("helena")), QStringLiteral("segredo"));
        // "MEDICOS" finds 'Médicos' regardless of case and accents.
        QVERIFY(store.addToProfile(id, QStringLiteral("MEDICOS")));
        // A second time changes nothing.
        QVERIFY(store.addToProfile(id, QStringLiteral("Médicos")));
        // Exactly one link row exists after two calls, so a repeated link is not stored twice.
        QCOMPARE(scalar(fresh.db(), QStringLiteral("SELECT COUNT(*) FROM Usuario_Perfil WHERE ID_Usuario = ? AND ID_Perfil = ?"),
                        {id, profile})
                     .toInt(),
                 1);
        // No 'Recepção' profile exists in this database, so the link is refused with
        // UnknownProfile.
        QVERIFY(!store.addToProfile(id, QStringLiteral("Recepção")));
        QCOMPARE(store.lastErrorNumber(), int(UserStore::UnknownProfile));
    }

    // A user added inside the caller's transaction goes when the caller rolls back.
    void joinsCallerTransaction()
    {
        VL_FRESH_DB(fresh, QStringLiteral("sqlite"));
        VL_SCHEMA(fresh);
        QSqlDatabase db = fresh.db();
        // The transaction is opened on the connection before the store is built from that same
        // connection.
        QVERIFY(db.transaction());
        UserStore store(db);
        QVERIFY(store.add(user(QStringLiteral("temporario")), QStringLiteral("x")) > 0);
        QVERIFY(db.rollback());
        // The user is gone after rollback, so add did not commit on its own.
        QVERIFY(!store.find(QStringLiteral("temporario")));
    }
};

QTEST_GUILESS_MAIN(TestUserStore)
#include "tst_userstore.moc"
