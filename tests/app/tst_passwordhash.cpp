/*
 * Checks that PasswordHash stores passwords as salted Argon2id strings, compares attempts exactly,
 * so case and accents matter, and refuses stored values that are not such strings.
 */
#include "app/PasswordHash.h"

#include <QTest>

class TestPasswordHash : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void verify_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same") << "Senha#2026" << "Senha#2026" << true;
        QTest::newRow("case differs") << "Senha#2026" << "senha#2026" << false;
        QTest::newRow("accents") << "coração" << "coração" << true;
        QTest::newRow("accent differs") << "coração" << "coracao" << false;
        QTest::newRow("empty attempt") << "Laudo-Patologia" << "" << false;
    }
    void verify()
    {
        QFETCH(QString, password);
        QFETCH(QString, attempt);
        QFETCH(bool, accepted);
        const QString stored = PasswordHash::hash(password);
        // A fresh hash carries the argon2id prefix, never contains the password itself and needs
        // no rehash.
        QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(!stored.contains(password));
        QCOMPARE(PasswordHash::verify(stored, attempt), accepted);
        QVERIFY(!PasswordHash::needsRehash(stored));
    }

    void saltedAndRobust()
    {
        // Two hashes of the same password differ, so each carries its own random salt.
        QVERIFY(PasswordHash::hash(QStringLiteral("a")) != PasswordHash::hash(QStringLiteral("a")));
        // An empty text, plain text and a 200-character run of x's are not hashes, and verify
        // refuses them even when the attempt equals the stored text.
        QVERIFY(!PasswordHash::verify(QString(), QStringLiteral("a")));
        QVERIFY(!PasswordHash::verify(QStringLiteral("texto simples"), QStringLiteral("texto simples")));
        QVERIFY(!PasswordHash::verify(QString(200, QLatin1Char('x')), QStringLiteral("x")));
    }
};

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
