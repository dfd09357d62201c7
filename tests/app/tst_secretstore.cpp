/*
 * Tests SecretStore, which seals texts under a 32-byte key read from a file and opens them again,
 * using a random key written once to a temporary folder in initTestCase. Each store is built from
 * a key file path; encrypt and decrypt return success as a bool and leave the reason in errorText.
 * The refusal rows build tampered, truncated, plain and foreign-key inputs from one real sealed
 * text, and each must clear the output and give its own message.
 */
#include "app/SecretStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

namespace {

// Returns the path only when the file opened and every byte was written, otherwise an empty path,
// which initTestCase turns into a failed check.
QString writeKey(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Fills size bytes from libsodium's random generator; 32 gives a key the store accepts and 16 one
// it must refuse.
QByteArray randomKey(int size = 32)
{
    QByteArray key(size, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    return key;
}

} // namespace

// Secrets at rest: sealed under the clinic's key file, opened only with it.
class tst_SecretStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the shared valid key file, set once in initTestCase and used by each test that needs
    // a working key.
    QString m_key;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // libsodium is initialised before randomKey first draws bytes; a negative result means it
        // could not be.
        QVERIFY(sodium_init() >= 0);
        m_key = writeKey(m_dir.filePath(QStringLiteral("segredo.key")), randomKey());
        QVERIFY(!m_key.isEmpty());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::newRow("plain") << QStringLiteral("senha123");
        QTest::newRow("accents and symbols") << QStringLiteral("Ação;São=Paulo ✓ \"'\\");
        QTest::newRow("long") << QString(500, QLatin1Char('x'));
        // An empty secret must round-trip too; for it the check that the sealed text hides the
        // secret is skipped.
        QTest::newRow("empty") << QString();
    }
    void roundTrip()
    {
        QFETCH(QString, secret);
        SecretStore store(m_key);
        QString sealed, opened;
        QVERIFY2(store.encrypt(secret, &sealed), qPrintable(store.errorText()));
        QVERIFY(SecretStore::looksSealed(sealed));
        if (!secret.isEmpty())
            QVERIFY(!sealed.contains(secret));
        // Fit for a text column: printable ASCII only.
        for (const QChar c : sealed)
            QVERIFY(c.unicode() > 32 && c.unicode() < 127);
        // A second store over the same file opens it.
        SecretStore other(m_key);
        QVERIFY2(other.decrypt(sealed, &opened), qPrintable(other.errorText()));
        QCOMPARE(opened, secret);
        // A fresh nonce each time: the same secret never seals alike.
        QString again;
        QVERIFY(store.encrypt(secret, &again));
        QVERIFY(again != sealed);
    }

    void emptyTextOpensEmpty()
    {
        // The key file does not exist, yet decrypting an empty text succeeds: an empty stored
        // value opens to empty without needing the key.
        SecretStore store(m_dir.filePath(QStringLiteral("nao-existe.key")));
        // Preset to "x" so the comparison below proves decrypt overwrites the output.
        QString opened = QStringLiteral("x");
        QVERIFY(store.decrypt(QString(), &opened));
        QCOMPARE(opened, QString());
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("keyFile");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QString sealed;
        SecretStore store(m_key);
        QVERIFY(store.encrypt(QStringLiteral("senha123"), &sealed));
        // The sealed form is the four-character "vs1:" prefix followed by Base64, so dropping the
        // prefix and decoding gives the raw sealed bytes.
        QByteArray box = QByteArray::fromBase64(sealed.mid(4).toLatin1());
        // Flipping the low bit of the last byte keeps the text well-formed, yet it must fail to
        // open and get the same message as a foreign key.
        box[box.size() - 1] = char(box.at(box.size() - 1) ^ 0x01);
        const QString tampered = QStringLiteral("vs1:") + QString::fromLatin1(box.toBase64());
        const QString otherKey = writeKey(m_dir.filePath(QStringLiteral("outra.key")), randomKey());
        const QString shortKey = writeKey(m_dir.filePath(QStringLiteral("curta.key")), randomKey(16));
        const QString missing = m_dir.filePath(QStringLiteral("sumiu.key"));

        QTest::newRow("another key") << otherKey << sealed
                                     << QStringLiteral("A senha guardada não pôde ser aberta com a chave '%1': ela foi gravada com "
                                                       "outra chave ou foi alterada; grave-a outra vez.").arg(otherKey);
        QTest::newRow("tampered") << m_key << tampered
                                  << QStringLiteral("A senha guardada não pôde ser aberta com a chave '%1': ela foi gravada com "
                                                    "outra chave ou foi alterada; grave-a outra vez.").arg(m_key);
        // A truncated sealed text and a password stored in plain text both get the not-sealed
        // message, not the wrong-key one.
        QTest::newRow("cut short") << m_key << sealed.left(20)
                                   << QStringLiteral("A senha guardada não está cifrada como o Vellumar a grava; grave-a outra vez.");
        QTest::newRow("stored in the clear") << m_key << QStringLiteral("senha123")
                                             << QStringLiteral("A senha guardada não está cifrada como o Vellumar a grava; grave-a outra vez.");
        QTest::newRow("missing key file") << missing << sealed
                                          << QStringLiteral("Não foi localizado o arquivo da chave das senhas guardadas '%1'.").arg(missing);
        QTest::newRow("key of 16 bytes") << shortKey << sealed
                                         << QStringLiteral("O arquivo da chave das senhas guardadas '%1' não tem os 32 bytes de uma chave.").arg(shortKey);
        // An empty key path gives the configuration message naming SecretKeyFile rather than a
        // missing-file message.
        QTest::newRow("no key configured") << QString() << sealed
                                           << QStringLiteral("O arquivo de configuração não indica o arquivo da chave das senhas "
                                                             "guardadas (SecretKeyFile).");
    }
    void refuses()
    {
        QFETCH(QString, keyFile);
        QFETCH(QString, text);
        QFETCH(QString, message);
        SecretStore store(keyFile);
        // Preset so the last check proves that a refusal also clears the output.
        QString opened = QStringLiteral("antes");
        QVERIFY(!store.decrypt(text, &opened));
        QCOMPARE(store.errorText(), message);
        QCOMPARE(opened, QString());
    }

    void encryptNeedsTheKey()
    {
        const QString missing = m_dir.filePath(QStringLiteral("sumiu.key"));
        SecretStore store(missing);
        QString sealed;
        // encrypt needs a readable key as well, and on failure leaves the output empty with the
        // same missing-file message as decrypt.
        QVERIFY(!store.encrypt(QStringLiteral("senha123"), &sealed));
        QCOMPARE(store.errorText(), QStringLiteral("Não foi localizado o arquivo da chave das senhas guardadas '%1'.").arg(missing));
        QVERIFY(sealed.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_SecretStore)
#include "tst_secretstore.moc"
