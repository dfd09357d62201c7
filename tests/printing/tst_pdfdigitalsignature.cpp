/*
 * Tests PdfDigitalSignature, which signs a freshly drawn PDF in place with a PKCS#12 certificate
 * built once per run, and SignaturePasswordHolder, which keeps typed passwords per signer id. The
 * signer() helper wires in a scripted prompt and a clock. The prompt records every prompt text and
 * pops answers from m_answers. The clock reads m_now, so expiry can be shifted without waiting.
 * init() recreates the per-test folder and PDF, so every test starts unsigned, and pdfsig's report
 * decides whether a signature is valid.
 */
#include "printing/PdfDigitalSignature.h"
#include "PrintingTestTools.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

class tst_PdfDigitalSignature : public QObject
{
    Q_OBJECT

    QTemporaryDir m_certDir;
    // Path of the PKCS#12 file made in initTestCase inside m_certDir, the same folder handed to
    // the signer as its signatures folder, so a bare file name resolves inside it.
    QString m_p12;
    // Held by pointer so init() can swap in a new QTemporaryDir before each test; destroying the
    // previous one removes its folder and the PDF it held.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_pdf;
    // Read by the clock that signer() installs; passwordModes moves it forward and puts it back at
    // the end.
    QDateTime m_now = QDateTime(QDate(2026, 3, 10), QTime(14, 30, 5));
    // Every prompt text in the order asked, letting tests count the asks and tell the first
    // wording from the retry wording.
    QStringList m_prompts;
    QStringList m_answers;   // "<cancel>" cancels

    // Builds a signer over the given holder; an exhausted answer list counts as a cancel, so a
    // test that scripts too few answers fails by cancelling instead of waiting.
    PdfDigitalSignature signer(SignaturePasswordHolder &holder)
    {
        PdfDigitalSignature s(holder, [this](const QString &text) -> std::optional<QString> {
            m_prompts.append(text);
            // takeFirst consumes answers in order, so a retry sees the second scripted answer.
            const QString a = m_answers.isEmpty() ? QStringLiteral("<cancel>") : m_answers.takeFirst();
            if (a == QStringLiteral("<cancel>"))
                return std::nullopt;
            return a;
        }, m_certDir.path() + QLatin1Char('/'));
        // With the clock injected, hold times and expiry are compared against m_now, not the wall
        // clock.
        s.setClock([this] { return m_now; });
        return s;
    }

    // The default mode 1 asks on every signing, as passwordModes shows, so most tests see a
    // prompt.
    DigitalSignatureSettings settings(int mode = 1) const
    {
        DigitalSignatureSettings s;
        s.certificateKind = DigitalSignatureSettings::CertificateFile;
        s.certificate = m_p12;
        s.passwordMode = mode;
        return s;
    }

    // Only pdfsig's validity line counts, so an unsigned file and an invalid signature both give
    // false.
    bool isSigned() const
    {
        return runTool(QStringLiteral("pdfsig"), {m_pdf}).contains(QStringLiteral("Signature Validation: Signature is Valid."));
    }

    // Plain files of the per-test folder only; comparing it to the PDF's name alone shows that
    // signing leaves no side file.
    QStringList files() const { return QDir(m_dir->path()).entryList(QDir::Files); }

private Q_SLOTS:
    // Skips the whole suite when either tool is missing; the PKCS#12 is protected with "certa",
    // the password every test treats as the right one.
    void initTestCase()
    {
        if (!haveTool(QStringLiteral("openssl")) || !haveTool(QStringLiteral("pdfsig")))
            QSKIP("openssl and pdfsig (poppler-utils) are needed");
        m_p12 = m_certDir.filePath(QStringLiteral("assinante.p12"));
        QVERIFY(makeTestPkcs12(m_certDir.path(), m_p12, QStringLiteral("certa")));
    }

    // Draws one line of text so the file is a valid one-page PDF; p.end() finishes the file before
    // the writer goes out of scope, and the prompt script is reset.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_pdf = m_dir->filePath(QStringLiteral("24000123AP_01.PDF"));
        QPdfWriter w(m_pdf);
        QPainter p(&w);
        p.drawText(QPointF(300, 300), QStringLiteral("Laudo"));
        p.end();
        m_prompts.clear();
        m_answers.clear();
    }

    // One typed password: a single prompt with AskText, the file signed under its own name, and
    // the password then held for id 7 and not for id 8.
    void typedPasswordSignsInPlace()
    {
        SignaturePasswordHolder holder;
        auto s = signer(holder);
        m_answers = {QStringLiteral("certa")};
        QVERIFY2(s.sign(m_pdf, 7, settings()), qPrintable(s.error()));
        QCOMPARE(m_prompts, QStringList{PdfDigitalSignature::AskText});
        QVERIFY(isSigned());
        QCOMPARE(files(), QStringList{QStringLiteral("24000123AP_01.PDF")});   // no temporary file left
        QCOMPARE(holder.password(7).value_or(QString()), QStringLiteral("certa"));
        QVERIFY(!holder.password(8));
    }

    // A wrong password gets exactly one retry prompt. A second wrong answer fails with a shown
    // error. A cancel at either prompt fails without one, and the number of prompts is 2, 2, 2 and
    // 1 by row.
    void wrongPasswordAsksOnceMore_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("signs");
        QTest::addColumn<int>("prompts");
        QTest::addColumn<bool>("errorShown");
        QTest::newRow("right the second time") << QStringList{QStringLiteral("errada"), QStringLiteral("certa")} << true << 2 << false;
        QTest::newRow("wrong twice") << QStringList{QStringLiteral("errada"), QStringLiteral("outra")} << false << 2 << true;
        QTest::newRow("cancel at the retry") << QStringList{QStringLiteral("errada"), QStringLiteral("<cancel>")} << false << 2 << false;
        QTest::newRow("cancel at once") << QStringList{QStringLiteral("<cancel>")} << false << 1 << false;
    }

    void wrongPasswordAsksOnceMore()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, signs);
        QFETCH(int, prompts);
        QFETCH(bool, errorShown);
        SignaturePasswordHolder holder;
        auto s = signer(holder);
        m_answers = answers;
        // Bytes before signing, kept to prove that a failed signing leaves the PDF untouched.
        const QByteArray before = [&] { QFile f(m_pdf); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        QCOMPARE(s.sign(m_pdf, 7, settings()), signs);
        QCOMPARE(m_prompts.size(), prompts);
        // Only the second prompt has to be the retry wording; the first one's wording is checked
        // elsewhere.
        if (prompts > 1)
            QCOMPARE(m_prompts.at(1), PdfDigitalSignature::RetryText);
        QCOMPARE(isSigned(), signs);
        QCOMPARE(files(), QStringList{QStringLiteral("24000123AP_01.PDF")});
        QCOMPARE(!s.error().isEmpty(), errorShown);
        // The error text begins with the fixed lead-in and a blank line before the cause.
        if (errorShown)
            QVERIFY(s.error().startsWith(QStringLiteral("Ao assinar o PDF digitalmente, ocorreu o seguinte erro:\n\n")));
        // No typed answer, right or wrong, may appear in the error text.
        for (const QString &a : answers)
            QVERIFY(!s.error().contains(a));
        if (!signs) {
            QFile f(m_pdf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);   // the unsigned PDF stays as it was
            // A failed or cancelled signing holds no password for the signer.
            QVERIFY(!holder.password(7));
        }
    }

    // Modes 1 and 2 ask again even a minute later. Modes 3 and 4 reuse a held password within the
    // hour (30, 59 minutes) and ask after it (61, 90). Any other mode, here 5, still reuses it
    // 1440 minutes later.
    void passwordModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("minutesLater");
        QTest::addColumn<bool>("asks");
        QTest::newRow("mode 1 asks every time") << 1 << 1 << true;
        QTest::newRow("mode 2 asks again at once") << 2 << 1 << true;
        QTest::newRow("mode 3 within the hour") << 3 << 30 << false;
        QTest::newRow("mode 3 after the hour") << 3 << 61 << true;
        QTest::newRow("mode 4 within the hour") << 4 << 59 << false;
        QTest::newRow("mode 4 after the hour") << 4 << 90 << true;
        QTest::newRow("other mode never asks again") << 5 << 60 * 24 << false;
    }

    void passwordModes()
    {
        QFETCH(int, mode);
        QFETCH(int, minutesLater);
        QFETCH(bool, asks);
        SignaturePasswordHolder holder;
        // The hold is stamped at m_now, then the clock moves minutesLater*60 seconds on; for
        // example, 61 minutes is 3660 seconds.
        holder.hold(7, QStringLiteral("certa"), m_now);
        m_now = m_now.addSecs(minutesLater * 60);
        QCOMPARE(holder.mustAsk(7, mode, m_now), asks);
        // A password held for id 7 never spares id 8 a prompt, whatever the mode.
        QVERIFY(holder.mustAsk(8, mode, m_now));   // another signer never gets this password

        auto s = signer(holder);
        m_answers = {QStringLiteral("certa")};
        // The scripted answer is the right password, so signing succeeds whether or not it asks;
        // only the prompt count tells the modes apart.
        QVERIFY2(s.sign(m_pdf, 7, settings(mode)), qPrintable(s.error()));
        QCOMPARE(m_prompts.size(), asks ? 1 : 0);
        QVERIFY(isSigned());
        // m_now lives on the test object across test functions, so it is put back for the rows and
        // tests that follow.
        m_now = QDateTime(QDate(2026, 3, 10), QTime(14, 30, 5));
    }

    // Mode 5 never asks again, so the stale held password is tried without a prompt; the failure
    // yields an error and the held password is dropped.
    void heldPasswordThatNoLongerWorks()
    {
        SignaturePasswordHolder holder;
        holder.hold(7, QStringLiteral("antiga"), m_now);
        auto s = signer(holder);
        QVERIFY(!s.sign(m_pdf, 7, settings(5)));
        QVERIFY(m_prompts.isEmpty());
        QVERIFY(!s.error().isEmpty());
        QVERIFY(!holder.password(7));
        QVERIFY(!isSigned());
    }

    // clear() drops every held password, so even mode 5 must ask again.
    void clearedAtLogOff()
    {
        SignaturePasswordHolder holder;
        holder.hold(7, QStringLiteral("certa"), m_now);
        holder.clear();
        QVERIFY(!holder.password(7));
        QVERIFY(holder.mustAsk(7, 5, m_now));
    }

    // A PDF that does not exist fails before any prompt and sets no error text.
    void nothingToSign()
    {
        SignaturePasswordHolder holder;
        auto s = signer(holder);
        QVERIFY(!s.sign(m_dir->filePath(QStringLiteral("nenhum.pdf")), 7, settings()));
        QVERIFY(m_prompts.isEmpty());
        QVERIFY(s.error().isEmpty());
        // A certificate kind the settings do not know ends without asking.
        DigitalSignatureSettings unknown = settings();
        // 9 is outside the known kinds, and it also ends quietly before asking.
        unknown.certificateKind = 9;
        QVERIFY(!s.sign(m_pdf, 7, unknown));
        QVERIFY(m_prompts.isEmpty());
        QVERIFY(s.error().isEmpty());
        QVERIFY(!isSigned());
    }

    // The certificate store (an NSS database): a wrong database password asks
    // once more, the right one signs in place and is held.
    void certificateStoreAsksAgainAfterAWrongPassword()
    {
        // The database sits inside the signatures folder so it passes the place check; an existing
        // cert9.db skips rebuilding it.
        const QString db = m_certDir.filePath(QStringLiteral("nssdb"));
        QDir().mkpath(db);
        // The PKCS#12 is imported with its own password "certa", while the database gets its own
        // password "do-banco", which is what the prompt must be answered with.
        if (!QFile::exists(db + QStringLiteral("/cert9.db")) && !makeTestNssDatabase(db, m_p12, QStringLiteral("certa"), QStringLiteral("do-banco")))
            QSKIP("certutil and pk12util (libnss3-tools) are needed");
        SignaturePasswordHolder holder;
        auto s = signer(holder);
        DigitalSignatureSettings store;
        store.certificateKind = DigitalSignatureSettings::CertificateStore;
        store.certificate = QStringLiteral("Dr Assinante");
        store.keyContainer = db;
        store.passwordMode = 1;
        // The first answer is wrong, the second is the database password, so signing takes both
        // the ask and the retry.
        m_answers = {QStringLiteral("errada"), QStringLiteral("do-banco")};
        QVERIFY2(s.sign(m_pdf, 7, store), qPrintable(s.error()));
        QCOMPARE(m_prompts, (QStringList{PdfDigitalSignature::AskText, PdfDigitalSignature::RetryText}));
        QVERIFY(isSigned());
        QCOMPARE(files(), QStringList{QFileInfo(m_pdf).fileName()});
        // What is held is the database password, not the PKCS#12 one.
        QCOMPARE(holder.password(7), std::optional<QString>(QStringLiteral("do-banco")));
    }

    // Settings from the shared database are used only inside the
    // certificate folder, and a token is never named by a file: refused
    // settings are told before any password is asked, and the PDF stays.
    void settingsOutsideTheirPlace_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("folder");   // "<certs>": the certificate folder
        QTest::addColumn<QString>("refusal");  // empty: signs
        const int file = DigitalSignatureSettings::CertificateFile, store = DigitalSignatureSettings::CertificateStore,
                  token = DigitalSignatureSettings::Token;
        const QString certs = QStringLiteral("<certs>");
        // %1 takes the path as configured and %2 the signatures folder; settingsOutsideTheirPlace
        // fills both.
        const QString outside = QStringLiteral("O certificado digital indica '%1', fora da pasta das assinaturas '%2': o caminho não é usado.");
        QTest::newRow("file named inside the folder") << file << QStringLiteral("assinante.p12") << QString() << certs << QString();
        QTest::newRow("file by its full path inside the folder") << file << QStringLiteral("<certs>assinante.p12") << QString() << certs << QString();
        QTest::newRow("file elsewhere") << file << QStringLiteral("/etc/ssl/private/outro.p12") << QString() << certs << outside;
        // A relative name is taken against the folder, so climbing out with ".." is refused.
        QTest::newRow("file above the folder") << file << QStringLiteral("../assinante.p12") << QString() << certs << outside;
        // Starting inside the folder is not enough: the path is refused because after ".." it
        // lands outside.
        QTest::newRow("file through the folder and out") << file << QStringLiteral("<certs>sub/../../assinante.p12") << QString() << certs << outside;
        QTest::newRow("file with a Windows path") << file << QStringLiteral("C:\\Certificados\\assinante.pfx") << QString() << certs << outside;
        // With no folder configured, even a bare file name is refused; this message has only %1.
        QTest::newRow("no folder configured") << file << QStringLiteral("assinante.p12") << QString() << QString()
                                              << QStringLiteral("A pasta das assinaturas (SignaturesFolder) não está configurada nesta estação: "
                                                                "o certificado digital '%1' não pode ser usado.");
        // For a certificate store the checked path is the database container, not the certificate
        // name.
        QTest::newRow("certificate database elsewhere") << store << QStringLiteral("Dr Assinante") << QStringLiteral("/root/.pki/nssdb") << certs
                                                        << outside;
        // A token is given by name only; a library path in the certificate field is refused
        // outright.
        QTest::newRow("token named by a library") << token << QStringLiteral("/usr/lib/softhsm/libsofthsm2.so") << QStringLiteral("dra teste")
                                                  << certs
                                                  << QStringLiteral("'%1' não é o nome de um token. Um módulo PKCS#11 não é carregado de um arquivo "
                                                                    "indicado no banco de dados: informe o nome do token; os módulos são os "
                                                                    "registrados nesta estação (p11-kit).");
    }
    // The prompt always answers the right password and records itself, so an empty prompt list
    // proves that every refusal comes before any ask.
    void settingsOutsideTheirPlace()
    {
        QFETCH(int, kind);
        QFETCH(QString, certificate);
        QFETCH(QString, container);
        QFETCH(QString, folder);
        QFETCH(QString, refusal);
        // Tests and signer share the folder with a trailing slash, so the "<certs>" placeholders
        // expand to full paths under it.
        const QString certs = m_certDir.path() + QLatin1Char('/');
        certificate.replace(QStringLiteral("<certs>"), certs);
        folder.replace(QStringLiteral("<certs>"), certs);
        SignaturePasswordHolder holder;
        PdfDigitalSignature s(holder, [this](const QString &text) -> std::optional<QString> {
            m_prompts.append(text);
            return QStringLiteral("certa");
        }, folder);
        s.setClock([this] { return m_now; });
        DigitalSignatureSettings settings;
        settings.certificateKind = kind;
        settings.certificate = certificate;
        settings.keyContainer = container;
        const QByteArray before = [&] { QFile f(m_pdf); f.open(QIODevice::ReadOnly); return f.readAll(); }();

        const bool signs = refusal.isEmpty();
        QCOMPARE(s.sign(m_pdf, 7, settings), signs);
        QCOMPARE(isSigned(), signs);
        if (signs)
            return;
        // The message quotes the container for a store and the certificate otherwise.
        const QString shown = kind == DigitalSignatureSettings::CertificateStore ? container : certificate;
        // Only messages that contain %2 get the folder filled in.
        QCOMPARE(s.error(), refusal.contains(QLatin1String("%2")) ? refusal.arg(shown, folder) : refusal.arg(shown));
        QVERIFY(m_prompts.isEmpty());
        QFile f(m_pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(files(), QStringList{QFileInfo(m_pdf).fileName()});
    }

    // timedName drops the final extension whatever its case, appends "_" plus the suffix and a
    // lowercase ".pdf", and leaves a dot in a directory name alone.
    void timedNames()
    {
        QCOMPARE(PdfDigitalSignature::timedName(QStringLiteral("/p/24000123AP_01.PDF"), QStringLiteral("143005")),
                 QStringLiteral("/p/24000123AP_01_143005.pdf"));
        QCOMPARE(PdfDigitalSignature::timedName(QStringLiteral("/p.pdf/x_01.pdf"), QStringLiteral("143005_remover")),
                 QStringLiteral("/p.pdf/x_01_143005_remover.pdf"));
    }
};

QTEST_MAIN(tst_PdfDigitalSignature)
#include "tst_pdfdigitalsignature.moc"
