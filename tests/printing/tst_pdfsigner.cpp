/*
 * Tests PdfSigner with external tools, using keys made in initTestCase. openssl makes a
 * self-signed key and certificate and packs them into a password-protected PKCS#12 file, and
 * QPdfWriter writes a two-page PDF. When the tools exist, the same key also goes into a
 * password-protected NSS database and a SoftHSM token; otherwise m_nssDb or m_token stays empty
 * and the rows that need them are skipped. Every test signs m_pdf into a new file. Success is
 * judged by pdfsig and pdftotext output. Failure is judged by errorNumber(), an error text that
 * never contains the secret, and no destination file.
 */
#include "printing/PdfSigner.h"
#include "PrintingTestTools.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class tst_PdfSigner : public QObject
{
    Q_OBJECT

private:
    // Holds every generated key, certificate, database, token and PDF; it is removed together with
    // the test object.
    QTemporaryDir m_dir;
    QString m_p12;
    QString m_pdf;
    QString m_nssDb;         // empty when the NSS tools are missing
    QString m_token;         // the SoftHSM token's label; empty when SoftHSM is missing
    // transportPasswordStaysOffTheCommandLine hides this member with a local named path and calls
    // it as this->path.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        // Every test needs both tools, so the whole test case is skipped when either is missing.
        if (!haveTool(QStringLiteral("openssl")) || !haveTool(QStringLiteral("pdfsig")))
            QSKIP("openssl and pdfsig (poppler-utils) are needed");
        int rc = 0;
        // rc gets the tool's exit code. This makes an RSA 2048 key without encryption (-nodes) and
        // a self-signed certificate valid for two days.
        runTool(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                 QStringLiteral("-nodes"), QStringLiteral("-keyout"), path(QStringLiteral("key.pem")), QStringLiteral("-out"),
                 path(QStringLiteral("cert.pem")), QStringLiteral("-subj"), QStringLiteral("/CN=Dra Teste/O=Clinica"),
                 QStringLiteral("-days"), QStringLiteral("2")},
                &rc);
        QCOMPARE(rc, 0);
        m_p12 = path(QStringLiteral("medica.p12"));
        // The PKCS#12 password contains a non-ASCII character, so signing also checks how the
        // password is encoded.
        runTool(QStringLiteral("openssl"),
                {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"), path(QStringLiteral("key.pem")),
                 QStringLiteral("-in"), path(QStringLiteral("cert.pem")), QStringLiteral("-out"), m_p12,
                 QStringLiteral("-passout"), QStringLiteral("pass:séc-123")},
                &rc);
        QCOMPARE(rc, 0);

        m_pdf = path(QStringLiteral("24000123AP_01.pdf"));
        // Two pages, so the second page's text shows that the signed copy keeps the whole
        // document; p.end() finishes the file before any test reads it.
        QPdfWriter writer(m_pdf);
        QPainter p(&writer);
        p.drawText(QPointF(500, 1000), QStringLiteral("Laudo assinado"));
        writer.newPage();
        p.drawText(QPointF(500, 1000), QStringLiteral("Segunda página"));
        p.end();

        // The same key in an NSS database protected by a password ...
        runTool(QStringLiteral("openssl"),
                {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"), path(QStringLiteral("key.pem")),
                 QStringLiteral("-in"), path(QStringLiteral("cert.pem")), QStringLiteral("-out"), path(QStringLiteral("nss.p12")),
                 QStringLiteral("-name"), QStringLiteral("Dra Teste"), QStringLiteral("-passout"), QStringLiteral("pass:importar")},
                &rc);
        // Runs only when that export worked and both NSS tools exist; otherwise m_nssDb stays
        // empty.
        if (rc == 0 && haveTool(QStringLiteral("certutil")) && haveTool(QStringLiteral("pk12util"))) {
            const QString db = path(QStringLiteral("nssdb"));
            QDir().mkpath(db);
            QFile pw(path(QStringLiteral("nss-senha.txt")));
            QVERIFY(pw.open(QIODevice::WriteOnly));
            pw.write("nss-senha\n");
            pw.close();
            // certutil -N creates the database with the password read from the file given to -f,
            // the same password the store rows pass to setPfxPassword.
            runTool(QStringLiteral("certutil"), {QStringLiteral("-N"), QStringLiteral("-d"), QStringLiteral("sql:") + db, QStringLiteral("-f"), pw.fileName()}, &rc);
            QCOMPARE(rc, 0);
            // -k gives the database password file, -W the password of the PKCS#12 being imported.
            runTool(QStringLiteral("pk12util"), {QStringLiteral("-i"), path(QStringLiteral("nss.p12")), QStringLiteral("-d"), QStringLiteral("sql:") + db,
                                                 QStringLiteral("-k"), pw.fileName(), QStringLiteral("-W"), QStringLiteral("importar")},
                    &rc);
            QCOMPARE(rc, 0);
            m_nssDb = db;
        }
        // ... and on a SoftHSM token, key and certificate under one label. The
        // signer finds it among the modules p11-kit registers (SoftHSM's
        // package registers its own).
        const QString module = QStringLiteral("/usr/lib/softhsm/libsofthsm2.so");
        if (QFile::exists(module) && haveTool(QStringLiteral("softhsm2-util")) && haveTool(QStringLiteral("pkcs11-tool"))) {
            const QString tokens = path(QStringLiteral("tokens"));
            QDir().mkpath(tokens);
            QFile conf(path(QStringLiteral("softhsm2.conf")));
            QVERIFY(conf.open(QIODevice::WriteOnly));
            // Puts the token directory inside the temporary folder; SOFTHSM2_CONF is set for the
            // whole process, so the tools below and any module the signer loads read the same
            // tokens.
            conf.write("directories.tokendir = " + QFile::encodeName(tokens) + "\nobjectstore.backend = file\n");
            conf.close();
            qputenv("SOFTHSM2_CONF", QFile::encodeName(conf.fileName()));
            // --free takes the first free slot; the user PIN is the one the token rows use, and a
            // different PIN must fail.
            runTool(QStringLiteral("softhsm2-util"), {QStringLiteral("--init-token"), QStringLiteral("--free"), QStringLiteral("--label"),
                                                      QStringLiteral("vellumar"), QStringLiteral("--pin"), QStringLiteral("1234"),
                                                      QStringLiteral("--so-pin"), QStringLiteral("5678")},
                    &rc);
            QCOMPARE(rc, 0);
            // softhsm2-util --import is given an unencrypted PKCS#8 copy of the key.
            runTool(QStringLiteral("openssl"), {QStringLiteral("pkcs8"), QStringLiteral("-topk8"), QStringLiteral("-nocrypt"), QStringLiteral("-in"),
                                                path(QStringLiteral("key.pem")), QStringLiteral("-out"), path(QStringLiteral("key8.pem"))},
                    &rc);
            QCOMPARE(rc, 0);
            runTool(QStringLiteral("softhsm2-util"), {QStringLiteral("--import"), path(QStringLiteral("key8.pem")), QStringLiteral("--token"),
                                                      QStringLiteral("vellumar"), QStringLiteral("--label"), QStringLiteral("dra teste"),
                                                      QStringLiteral("--id"), QStringLiteral("01"), QStringLiteral("--pin"), QStringLiteral("1234")},
                    &rc);
            QCOMPARE(rc, 0);
            runTool(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"), path(QStringLiteral("cert.pem")), QStringLiteral("-outform"),
                                                QStringLiteral("DER"), QStringLiteral("-out"), path(QStringLiteral("cert.der"))},
                    &rc);
            QCOMPARE(rc, 0);
            // The certificate gets the same label and id as the key, so the two form one pair on
            // the token.
            runTool(QStringLiteral("pkcs11-tool"), {QStringLiteral("--module"), module, QStringLiteral("--token-label"), QStringLiteral("vellumar"),
                                                    QStringLiteral("--login"), QStringLiteral("--pin"), QStringLiteral("1234"),
                                                    QStringLiteral("--write-object"), path(QStringLiteral("cert.der")), QStringLiteral("--type"),
                                                    QStringLiteral("cert"), QStringLiteral("--label"), QStringLiteral("dra teste"),
                                                    QStringLiteral("--id"), QStringLiteral("01")},
                    &rc);
            QCOMPARE(rc, 0);
            // Set only after every step has passed, so the token rows run only against a complete
            // token.
            m_token = QStringLiteral("vellumar");
        }
    }

    void signedPdfIsValid()
    {
        const QString dest = path(QStringLiteral("signed.pdf"));
        PdfSigner signer;
        signer.setSourcePdfFileName(m_pdf);
        signer.setDestPdfFileName(dest);
        signer.setPfxFileName(m_p12);
        signer.setPfxPassword(QStringLiteral("séc-123"));
        signer.setReason(QStringLiteral("Laudo 24000123AP"));
        // On failure the signer's error text is the diagnostic.
        QVERIFY2(signer.signWithCertificateInFile(), qPrintable(signer.errorString()));

        // The report must show a first signature that validates, carries the certificate's common
        // name and covers the whole document.
        const QString report = runTool(QStringLiteral("pdfsig"), {dest});
        QVERIFY2(report.contains(QStringLiteral("Signature #1")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Signature Validation: Signature is Valid.")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Dra Teste")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Total document signed")), qPrintable(report));
        // The original stays as it was, and the signed copy still reads as the same document.
        QVERIFY(!runTool(QStringLiteral("pdfsig"), {m_pdf}).contains(QStringLiteral("Signature #1")));
        QVERIFY(runTool(QStringLiteral("pdftotext"), {dest, QStringLiteral("-")}).contains(QStringLiteral("Segunda página")));
    }

    // The platform's certificate store (an NSS database) and a PKCS#11 token
    // (SoftHSM) hold the same kind of key; a wrong password or PIN gives the
    // error number that makes the caller ask again.
    void storeAndToken_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<quint32>("error");
        // 0 means success; wrong is the number that makes the caller ask again, and general is the
        // number for the other refusals below.
        const quint32 wrong = PdfSigner::WrongPasswordError, general = 0x80004005;
        const QString store = QStringLiteral("store"), token = QStringLiteral("token"), vellumar = QStringLiteral("vellumar");
        QTest::newRow("store") << store << QString() << QStringLiteral("Dra Teste") << QStringLiteral("nss-senha") << 0u;
        QTest::newRow("store, wrong password") << store << QString() << QStringLiteral("Dra Teste") << QStringLiteral("errada") << wrong;
        QTest::newRow("store, unknown certificate") << store << QString() << QStringLiteral("Outro") << QStringLiteral("nss-senha") << general;
        QTest::newRow("token") << token << vellumar << QStringLiteral("dra teste") << QStringLiteral("1234") << 0u;
        // An empty token name lets the signer search every registered token for the label.
        QTest::newRow("any token holding the label") << token << QString() << QStringLiteral("dra teste") << QStringLiteral("1234") << 0u;
        QTest::newRow("token, wrong PIN") << token << vellumar << QStringLiteral("dra teste") << QStringLiteral("9999") << wrong;
        QTest::newRow("token, unknown label") << token << vellumar << QStringLiteral("outra") << QStringLiteral("1234") << general;
        QTest::newRow("unknown token") << token << QStringLiteral("outro") << QStringLiteral("dra teste") << QStringLiteral("1234") << general;
    }
    void storeAndToken()
    {
        QFETCH(QString, kind);
        QFETCH(QString, token);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(quint32, error);
        // Rows of one kind share a file name, so an earlier row's output is removed first;
        // otherwise a failing row could find a stale file.
        const QString dest = path(QStringLiteral("signed-") + kind + QStringLiteral(".pdf"));
        QFile::remove(dest);
        PdfSigner signer;
        signer.setSourcePdfFileName(m_pdf);
        signer.setDestPdfFileName(dest);
        // For the store this is the database password; token rows set the PIN to the same value.
        signer.setPfxPassword(password);
        bool done = false;
        if (kind == QLatin1String("store")) {
            // QSKIP here skips only this data row.
            if (m_nssDb.isEmpty())
                QSKIP("certutil and pk12util (libnss3-tools) are needed");
            signer.setCertificateName(name);
            signer.setCertificateStore(m_nssDb);
            done = signer.signWithCertificateInStore();
        } else {
            if (m_token.isEmpty())
                QSKIP("softhsm2 and pkcs11-tool (opensc) are needed");
            signer.setProviderName(token);
            signer.setKeyContainerName(name);
            signer.setPinCode(password);
            done = signer.signWithCertificateInToken();
        }
        // On mismatch the message shows the error number in hex with the error text.
        QVERIFY2(signer.errorNumber() == error, qPrintable(QString::number(signer.errorNumber(), 16) + QStringLiteral(": ") + signer.errorString()));
        QCOMPARE(done, error == 0);
        if (error != 0) {
            QVERIFY(!QFile::exists(dest));
            // The error text must never echo the password or PIN that was rejected.
            QVERIFY(!signer.errorString().contains(password));
            return;
        }
        const QString report = runTool(QStringLiteral("pdfsig"), {dest});
        QVERIFY2(report.contains(QStringLiteral("Signature Validation: Signature is Valid.")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Dra Teste")), qPrintable(report));
    }

    // A token named by a file is refused before any module is loaded: a
    // library the name points at never enters the process.
    void tokenNamedByAFileLoadsNothing_data()
    {
        QTest::addColumn<QString>("name");
        // The temporary path is not known yet here; the test replaces %1 with the copied library's
        // path.
        QTest::newRow("path to a library") << QStringLiteral("%1");
        QTest::newRow("library name") << QStringLiteral("libsofthsm2.so");
        QTest::newRow("versioned library") << QStringLiteral("libsofthsm2.so.2");
        QTest::newRow("Windows library") << QStringLiteral("C:\\Token\\eToken.dll");
    }
    void tokenNamedByAFileLoadsNothing()
    {
        QFETCH(QString, name);
        const QString library = path(QStringLiteral("modulo-copiado.so"));
        // A copy under a new name means any mapping of that path can only come from this signer;
        // it is copied once and reused by later rows.
        if (!QFile::exists(library) && !QFile::copy(QStringLiteral("/usr/lib/softhsm/libsofthsm2.so"), library))
            QSKIP("softhsm2 is needed for a real library to refuse");
        if (name.contains(QLatin1String("%1")))
            name = name.arg(library);
        PdfSigner signer;
        signer.setSourcePdfFileName(m_pdf);
        signer.setDestPdfFileName(path(QStringLiteral("nunca.pdf")));
        signer.setProviderName(name);
        signer.setKeyContainerName(QStringLiteral("dra teste"));
        signer.setPinCode(QStringLiteral("1234"));
        QVERIFY(!signer.signWithCertificateInToken());
        // The refusal uses the general error number, and its message begins by quoting the
        // rejected name.
        QCOMPARE(signer.errorNumber(), quint32(0x80004005));
        QVERIFY2(signer.errorString().startsWith(QStringLiteral("'") + name + QStringLiteral("' não é o nome de um token.")),
                 qPrintable(signer.errorString()));
        // /proc/self/maps lists every file mapped into the process, so the library path being
        // absent shows it was never loaded; this check needs Linux.
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains(QFile::encodeName(library)));
        QVERIFY(!QFile::exists(path(QStringLiteral("nunca.pdf"))));
    }

    // pk12util gets the one-time password of the key it exports through an
    // inherited descriptor, never on its command line: a stand-in records
    // what it was given.
    void transportPasswordStaysOffTheCommandLine()
    {
        QTemporaryDir bin;
        const QString record = bin.filePath(QStringLiteral("args"));
        QFile script(bin.filePath(QStringLiteral("pk12util")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes each argument on its own line, copies the contents of the file given
        // after -w into a second file, and exits 1 so the signing fails.
        script.write("#!/bin/sh\n"
                     "printf '%s\\n' \"$@\" > '" + QFile::encodeName(record) + "'\n"
                     "while [ $# -gt 0 ]; do [ \"$1\" = -w ] && cat \"$2\" > '" + QFile::encodeName(record) + ".w'; shift; done\n"
                     "exit 1\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        // Putting this folder first on PATH makes the signer run the script instead of the real
        // pk12util.
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        PdfSigner signer;
        signer.setSourcePdfFileName(m_pdf);
        signer.setDestPdfFileName(this->path(QStringLiteral("nunca.pdf")));
        signer.setCertificateName(QStringLiteral("Dra Teste"));
        signer.setCertificateStore(this->path(QStringLiteral("nssdb")));
        signer.setPfxPassword(QStringLiteral("nss-senha"));
        const bool done = signer.signWithCertificateInStore();
        // PATH is restored before any QVERIFY, so a failing check cannot leave the changed PATH
        // behind.
        qputenv("PATH", path);
        QVERIFY(!done);

        QFile args(record);
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList given = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // No -W argument, so no password was given directly on the command line.
        QVERIFY2(!given.contains(QStringLiteral("-W")), qPrintable(given.join(QLatin1Char(' '))));
        const qsizetype w = given.indexOf(QStringLiteral("-w"));
        QVERIFY(w >= 0 && w + 1 < given.size());
        // The -w argument must be a /dev/fd/N path, meaning the password came through a file
        // descriptor the process inherited.
        QVERIFY2(given.at(w + 1).contains(QRegularExpression(QStringLiteral("^/dev/fd/[0-9]+$"))), qPrintable(given.at(w + 1)));
        QFile passwordFile(record + QStringLiteral(".w"));
        QVERIFY(passwordFile.open(QIODevice::ReadOnly));
        const QString transport = QString::fromUtf8(passwordFile.readAll()).trimmed();
        // The password read through that descriptor must be exactly 48 lowercase hex digits.
        QVERIFY2(transport.contains(QRegularExpression(QStringLiteral("^[0-9a-f]{48}$"))), qPrintable(transport));
        for (const QString &arg : given)
            QVERIFY(!arg.contains(transport) && !arg.contains(QStringLiteral("nss-senha")));
    }

    void changedByteBreaksTheSignature()
    {
        const QString dest = path(QStringLiteral("tampered.pdf"));
        PdfSigner signer;
        signer.setSourcePdfFileName(m_pdf);
        signer.setDestPdfFileName(dest);
        signer.setPfxFileName(m_p12);
        signer.setPfxPassword(QStringLiteral("séc-123"));
        QVERIFY2(signer.signWithCertificateInFile(), qPrintable(signer.errorString()));
        QFile f(dest);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // When the page text is stored uncompressed, its first letter is changed.
        const qsizetype at = bytes.indexOf("Laudo assinado");
        if (at >= 0)
            bytes[at] = 'l';
        else
            bytes[20] = bytes[20] == 'x' ? 'y' : 'x';   // the page text may be compressed: change the body itself
        // The byte count stays the same, so the signature's byte offsets still fit and only the
        // content digest stops matching.
        f.seek(0);
        f.write(bytes);
        f.close();
        const QString report = runTool(QStringLiteral("pdfsig"), {dest});
        QVERIFY2(!report.contains(QStringLiteral("Signature Validation: Signature is Valid.")), qPrintable(report));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("existingPfx");
        QTest::addColumn<quint32>("errorNumber");
        QTest::newRow("wrong password") << QStringLiteral("errada") << true << quint32(PdfSigner::WrongPasswordError);
        // An empty password counts as a wrong password, not as a general error.
        QTest::newRow("empty password") << QString() << true << quint32(PdfSigner::WrongPasswordError);
        // A missing certificate file gets the general error, not the wrong-password number.
        QTest::newRow("missing certificate file") << QStringLiteral("séc-123") << false << quint32(0x80004005);
    }

    void refusals()
    {
        QFETCH(QString, password);
        QFETCH(bool, existingPfx);
        QFETCH(quint32, errorNumber);
        const QString dest = path(QStringLiteral("refused.pdf"));
        PdfSigner signer;
        signer.setSourcePdfFileName(m_pdf);
        signer.setDestPdfFileName(dest);
        signer.setPfxFileName(existingPfx ? m_p12 : path(QStringLiteral("nenhum.p12")));
        signer.setPfxPassword(password);
        QVERIFY(!signer.signWithCertificateInFile());
        QCOMPARE(signer.errorNumber(), errorNumber);
        QVERIFY(!signer.errorString().isEmpty());
        // Skipped for the empty password, which every string contains.
        if (!password.isEmpty())
            QVERIFY(!signer.errorString().contains(password));
        // No row may leave the refused file behind.
        QVERIFY(!QFile::exists(dest));
    }

    void signedPdfCannotBeSignedTwice()
    {
        const QString once = path(QStringLiteral("once.pdf"));
        PdfSigner signer;
        signer.setSourcePdfFileName(m_pdf);
        signer.setDestPdfFileName(once);
        signer.setPfxFileName(m_p12);
        signer.setPfxPassword(QStringLiteral("séc-123"));
        QVERIFY(signer.signWithCertificateInFile());
        // The same signer is reused with only the file names changed; a PDF that already has a
        // signature must be refused, and no second file written.
        signer.setSourcePdfFileName(once);
        signer.setDestPdfFileName(path(QStringLiteral("twice.pdf")));
        QVERIFY(!signer.signWithCertificateInFile());
        QVERIFY(!QFile::exists(path(QStringLiteral("twice.pdf"))));
    }
};

QTEST_MAIN(tst_PdfSigner)
#include "tst_pdfsigner.moc"
