/*
 * Tests MailAccount against a fresh Padrão_Internet table on each engine. Read cases insert a row
 * directly, with its password sealed by SecretStore, then load it through Pega_Dados_Email; save
 * cases check the stored row and read it back with a second MailAccount. Two random key files are
 * made once in initTestCase and shared by every row, and sodium_init must run before they are
 * generated. A failed read is expected to show exactly one warning through a
 * ScriptedMessageService and to leave the password empty.
 */
#include "SchemaDatabase.h"

#include "app/MessageService.h"
#include "app/SecretStore.h"
#include "delivery/MailAccount.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

namespace {

// Text the read cases expect in the warning when the row is missing or incomplete (error 120).
const QString kMissing = QStringLiteral("Cadastre os dados da Internet na tela principal em 'PADRÃO/INTERNET' e tente outra vez.");
// User id every read looks up; the "no row" case inserts under kUser + 1, so this id then has no
// row.
constexpr int kUser = 7;

// Fixture database named "test_" followed by the engine name, marked ready only when schemaReady()
// reports true.
class EmptyClinic : public SchemaDatabase
{
public:
    explicit EmptyClinic(const QString &engine)
        : SchemaDatabase(engine, QStringLiteral("test_") + engine)
    {
        if (schemaReady())
            setReady();
    }
};

// Writes 32 bytes from libsodium's generator to path and returns path, or an empty string when the
// file cannot be opened or is written short, which initTestCase rejects.
QString writeKey(const QString &path)
{
    QByteArray key(32, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(key) == key.size() ? path : QString();
}

} // namespace

// A user's sending account read from Padrão_Internet on both engines, its
// password sealed at rest.
class tst_MailAccount : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_key, m_otherKey;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Must come before writeKey, because libsodium's random functions expect the library to be
        // initialised first.
        QVERIFY(sodium_init() >= 0);
        m_key = writeKey(m_dir.filePath(QStringLiteral("segredo.key")));
        // A second, independent key: a password sealed with it cannot be opened by a MailAccount
        // built on m_key, which drives the SecretFailed case.
        m_otherKey = writeKey(m_dir.filePath(QStringLiteral("outra.key")));
        QVERIFY(!m_key.isEmpty() && !m_otherKey.isEmpty());
    }

    void read_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("rowUser");
        QTest::addColumn<QVariantList>("row");    // Nome, Email, SMTPHost, Porta, POPUsername, SSLHabilitar
        QTest::addColumn<QString>("password");    // sealed before writing; "" stays empty
        QTest::addColumn<bool>("otherKey");       // sealed with a key that is not the clinic's
        QTest::addColumn<int>("error");
        // Null Porta and SSLHabilitar are expected to read back as port 0 and SSL off, because the
        // checks compare against toInt() of a null QVariant, which is 0.
        const QVariantList complete{QStringLiteral("Dra. Carla Souza"), QStringLiteral("carla@clinica.example"),
                                    QStringLiteral("smtp.clinica.example"), QVariant(), QStringLiteral("carla"), QVariant()};
        QVariantList withPort = complete;
        withPort[3] = 587;
        withPort[5] = 1;
        QVariantList noLogon = complete;
        noLogon[4] = QVariant();
        QVariantList blankName = complete;
        blankName[0] = QStringLiteral("  ");
        // One set of rows per engine, each named with the engine as prefix, for example "<engine>:
        // no row".
        for (const QString &e : TestDatabases::engines()) {
            const auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name))); };
            row("complete, port and SSL null") << e << kUser << complete << QStringLiteral("Ação-Senha 1") << false << 0;
            row("port 587 with SSL") << e << kUser << withPort << QStringLiteral("senha") << false << 0;
            row("no row") << e << kUser + 1 << complete << QStringLiteral("senha") << false << 120;
            row("empty password") << e << kUser << complete << QString() << false << 120;
            row("no logon name") << e << kUser << noLogon << QStringLiteral("senha") << false << 120;
            row("blank name") << e << kUser << blankName << QStringLiteral("senha") << false << 120;
            row("sealed with another key") << e << kUser << complete << QStringLiteral("senha") << true
                                           << int(MailAccount::SecretFailed);
        }
    }
    void read()
    {
        QFETCH(QString, engine);
        QFETCH(int, rowUser);
        QFETCH(QVariantList, row);
        QFETCH(QString, password);
        QFETCH(bool, otherKey);
        QFETCH(int, error);
        VL_SCHEMA_FIXTURE(EmptyClinic, db, engine);
        QString sealed;
        // An empty password is stored unsealed as an empty string, which gives the "empty
        // password" failure.
        if (!password.isEmpty()) {
            SecretStore sealer(otherKey ? m_otherKey : m_key);
            QVERIFY(sealer.encrypt(password, &sealed));
        }
        QVERIFY2(db.exec(QStringLiteral("INSERT INTO Padrão_Internet (ID_Usuário, Nome, Email, SMTPHost, Porta, POPUsername, "
                                        "POPPassword, SSLHabilitar) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                         {rowUser, row.at(0), row.at(1), row.at(2), row.at(3), row.at(4), sealed, row.at(5)}),
                 qPrintable(db.error()));

        // The account always opens with m_key, whatever key sealed the row.
        MailAccount account(db.db(), SecretStore(m_key));
        ScriptedMessageService messages;
        // Pega_Dados_Email must return true only in the success cases, and its error number must
        // match as well, 0 on success.
        QCOMPARE(account.Pega_Dados_Email(kUser), error == 0);
        QCOMPARE(account.lastErrorNumber(), error);
        if (error == 0) {
            QVERIFY(messages.shown().isEmpty());
            const MailAccount::Data &d = account.data();
            QCOMPARE(d.name, row.at(0).toString());
            QCOMPARE(d.address, row.at(1).toString());
            QCOMPARE(d.host, row.at(2).toString());
            QCOMPARE(d.port, row.at(3).toInt());
            QCOMPARE(d.logonName, row.at(4).toString());
            QCOMPARE(d.logonPassword, password);
            QCOMPARE(d.ssl, row.at(5).toInt() != 0);
            // Not taken from the inserted row, so every successful read expects this fixed value.
            QCOMPARE(d.phoneBook, QStringLiteral("Banda Larga"));
            return;
        }
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
        if (error == 120)
            QCOMPARE(messages.lastText(), kMissing);
        else
            QVERIFY2(messages.lastText().startsWith(QStringLiteral("A senha guardada não pôde ser aberta com a chave")),
                     qPrintable(messages.lastText()));
        // A failed read, including one whose seal cannot be opened, must leave no password in
        // data().
        QVERIFY(account.data().logonPassword.isEmpty());
    }

    void save_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    // The password is stored sealed; a second save changes the one row.
    void save()
    {
        QFETCH(QString, engine);
        VL_SCHEMA_FIXTURE(EmptyClinic, db, engine);
        MailAccount account(db.db(), SecretStore(m_key));
        MailAccount::Data d;
        d.name = QStringLiteral("Dra. Carla Souza");
        d.address = QStringLiteral("carla@clinica.example");
        d.host = QStringLiteral("smtp.clinica.example");
        d.port = 465;
        d.ssl = true;
        d.logonName = QStringLiteral("carla");
        d.logonPassword = QStringLiteral("Primeira-Senha");
        // The second save uses a new password and port 465 becomes 587; it must update in place,
        // so the count below stays 1.
        QVERIFY2(account.save(kUser, d), qPrintable(account.lastErrorText()));
        d.logonPassword = QStringLiteral("Segunda-Senha");
        d.port = 587;
        QVERIFY2(account.save(kUser, d), qPrintable(account.lastErrorText()));

        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Padrão_Internet WHERE ID_Usuário = ?"), {kUser}).toInt(), 1);
        const QString stored = db.scalar(QStringLiteral("SELECT POPPassword FROM Padrão_Internet WHERE ID_Usuário = ?"), {kUser}).toString();
        QVERIFY(SecretStore::looksSealed(stored));
        // Both plaintexts contain "Senha", so its absence shows that neither was stored in the
        // clear.
        QVERIFY(!stored.contains(QStringLiteral("Senha")));

        // A fresh MailAccount with the same key must open the second password, so the seal
        // round-trips.
        MailAccount reread(db.db(), SecretStore(m_key));
        QVERIFY2(reread.read(kUser), qPrintable(reread.lastErrorText()));
        QCOMPARE(reread.data().logonPassword, QStringLiteral("Segunda-Senha"));
        QCOMPARE(reread.data().port, 587);
        QVERIFY(reread.data().ssl);

        // Without the key file nothing is written.
        MailAccount keyless(db.db(), SecretStore(m_dir.filePath(QStringLiteral("sumiu.key"))));
        // The keyless store points at a file that was never written, so this save must fail with
        // SecretFailed and leave the earlier sealed value untouched.
        d.logonPassword = QStringLiteral("Terceira-Senha");
        QVERIFY(!keyless.save(kUser, d));
        QCOMPARE(keyless.lastErrorNumber(), int(MailAccount::SecretFailed));
        QCOMPARE(db.scalar(QStringLiteral("SELECT POPPassword FROM Padrão_Internet WHERE ID_Usuário = ?"), {kUser}).toString(), stored);
    }
};

QTEST_GUILESS_MAIN(tst_MailAccount)
#include "tst_mailaccount.moc"
