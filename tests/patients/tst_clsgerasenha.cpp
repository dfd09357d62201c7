/*
 * Tests password generation by clsGeraSenha and PatientPassword. The pure tests repeat random
 * draws and check the character classes and how widely the draws spread. uniqueLoop drives
 * GerarSenhaUnica with a scripted candidate queue and a scripted "taken" check. patientPassword
 * runs once per database engine against patient rows made by the fixture.
 */
#include "patients/clsGeraSenha.h"
#include "patients/PatientPassword.h"
#include "PatientsFixture.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

class tst_clsGeraSenha : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pattern_data();
    void pattern();
    void spread();
    void uniqueLoop();
    // The engine rows make patientPassword run once for each configured database engine.
    void patientPassword_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void patientPassword();
};

void tst_clsGeraSenha::pattern_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("pattern");
    // Type 1 alternates letters and digits starting with a letter, and type 0 starts with a digit;
    // an odd length of 5 ends on a digit.
    QTest::newRow("type 1, 8: letter first") << 8 << 1 << QStringLiteral("^([A-Z][0-9]){4}$");
    QTest::newRow("type 0, 8: digit first") << 8 << 0 << QStringLiteral("^([0-9][A-Z]){4}$");
    QTest::newRow("type 0, odd length") << 5 << 0 << QStringLiteral("^[0-9][A-Z][0-9][A-Z][0-9]$");
    QTest::newRow("type 2 digits only") << 6 << 2 << QStringLiteral("^[0-9]{6}$");
    QTest::newRow("type 3 letters only") << 10 << 3 << QStringLiteral("^[A-Z]{10}$");
    // Lengths below 3 are raised to 3, so both 1 and -4 yield three characters.
    QTest::newRow("length below 3 raised") << 1 << 3 << QStringLiteral("^[A-Z]{3}$");
    QTest::newRow("negative length raised") << -4 << 2 << QStringLiteral("^[0-9]{3}$");
    // Type 9 is not a known type, so it yields the letter-first alternation of type 1.
    QTest::newRow("unknown type reads as 1") << 4 << 9 << QStringLiteral("^[A-Z][0-9][A-Z][0-9]$");
}

void tst_clsGeraSenha::pattern()
{
    QFETCH(int, length);
    QFETCH(int, type);
    QFETCH(QString, pattern);
    const QRegularExpression re(pattern);
    // Output is random, so each row is checked over 50 draws, and the failing password is printed.
    for (int i = 0; i < 50; ++i) {
        const QString p = clsGeraSenha::GerarSenha(length, type);
        QVERIFY2(re.match(p).hasMatch(), qPrintable(p));
    }
}

// Every letter and digit turns up at its positions: the draw is not stuck on a few.
void tst_clsGeraSenha::spread()
{
    QSet<QChar> letters, digits;
    QSet<QString> passwords;
    for (int i = 0; i < 400; ++i) {
        // Even positions hold letters and odd positions hold digits, as in the letter-first
        // pattern.
        const QString p = clsGeraSenha::GerarSenha(8, clsGeraSenha::LetraDigito);
        passwords.insert(p);
        for (int j = 0; j < p.size(); ++j)
            (j % 2 == 0 ? letters : digits).insert(p.at(j));
    }
    QCOMPARE(letters.size(), 26);
    QCOMPARE(digits.size(), 10);
    // With 26^4 × 10^4, about 4.6 billion, possible passwords, 400 draws are expected to be all
    // distinct.
    QCOMPARE(passwords.size(), 400);
}

void tst_clsGeraSenha::uniqueLoop()
{
    // Taken candidates are skipped; the first free one is kept.
    QStringList queue{QStringLiteral("A1A1A1A1"), QStringLiteral("B2B2B2B2"), QStringLiteral("C3C3C3C3")};
    const QSet<QString> taken{QStringLiteral("A1A1A1A1"), QStringLiteral("B2B2B2B2")};
    QString password, error;
    // The check returns 1 for a taken password and 0 for a free one, so A1 and B2 are skipped and
    // the third draw, C3, is kept.
    QVERIFY(clsGeraSenha::GerarSenhaUnica([&] { return queue.takeFirst(); },
                                          [&](const QString &p) { return taken.contains(p) ? 1 : 0; }, &password, &error));
    QCOMPARE(password, QStringLiteral("C3C3C3C3"));

    // A failed check or no free password gives no password.
    password.clear();
    // A check result of -1 aborts the loop as a failure instead of drawing again.
    QVERIFY(!clsGeraSenha::GerarSenhaUnica([] { return QStringLiteral("X"); }, [](const QString &) { return -1; }, &password,
                                           &error));
    QVERIFY(password.isEmpty());
    error.clear();
    // Every candidate is reported taken, so the call fails and must leave the password empty and
    // set an error text.
    QVERIFY(!clsGeraSenha::GerarSenhaUnica([] { return QStringLiteral("X"); }, [](const QString &) { return 1; }, &password,
                                           &error, 5));
    QVERIFY(password.isEmpty());
    QVERIFY(!error.isEmpty());
}

void tst_clsGeraSenha::patientPassword()
{
    QFETCH(QString, engine);
    VL_PATIENTS_FIXTURE(fx, engine);
    const int other = fx.addPatient(QStringLiteral("Maria"), QString(), QStringLiteral("Souza"));
    const int self = fx.addPatient(QStringLiteral("João"), QString(), QStringLiteral("Lima"));
    // Stored passwords are what the uniqueness check in PatientPassword compares against.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Paciente SET Senha_Internet = ? WHERE ID_Paciente = ?"), {QStringLiteral("K4K4K4K4"), other}));
    QVERIFY(fx.exec(QStringLiteral("UPDATE Paciente SET Senha_Internet = ? WHERE ID_Paciente = ?"), {QStringLiteral("M5M5M5M5"), self}));

    // Another patient's password is drawn again; the patient's own may come back.
    QStringList queue{QStringLiteral("K4K4K4K4"), QStringLiteral("M5M5M5M5")};
    PatientPassword generator;
    generator.setGenerator([&] { return queue.takeFirst(); });
    QString password;
    // K4 belongs to another patient and is rejected, while M5 is this patient's own and is
    // accepted. The empty queue shows that exactly two draws were made.
    QVERIFY2(generator.generate(self, &password), qPrintable(generator.lastErrorText()));
    QCOMPARE(password, QStringLiteral("M5M5M5M5"));
    QVERIFY(queue.isEmpty());

    // A new patient (id 0) may hold no one's password.
    queue = {QStringLiteral("M5M5M5M5"), QStringLiteral("Z9Z9Z9Z9")};
    // With id 0 no patient is excluded from the check, so M5, held by the other patient, is
    // rejected and Z9 is taken.
    QVERIFY(generator.generate(0, &password));
    QCOMPARE(password, QStringLiteral("Z9Z9Z9Z9"));

    // Without setGenerator the built-in generator is used, and it produces the eight-character
    // letter-first form.
    PatientPassword real;
    QVERIFY(real.generate(self, &password));
    QVERIFY(QRegularExpression(QStringLiteral("^([A-Z][0-9]){4}$")).match(password).hasMatch());
}

QTEST_GUILESS_MAIN(tst_clsGeraSenha)
#include "tst_clsgerasenha.moc"
