#include "PdfSigner.h"
#include "PrintingTestTools.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

class tst_PdfSigner : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_p12;
    QString m_pdf;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        if (!haveTool(QStringLiteral("openssl")) || !haveTool(QStringLiteral("pdfsig")))
            QSKIP("openssl and pdfsig (poppler-utils) are needed");
        int rc = 0;
        runTool(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                 QStringLiteral("-nodes"), QStringLiteral("-keyout"), path(QStringLiteral("key.pem")), QStringLiteral("-out"),
                 path(QStringLiteral("cert.pem")), QStringLiteral("-subj"), QStringLiteral("/CN=Dra Teste/O=Clinica"),
                 QStringLiteral("-days"), QStringLiteral("2")},
                &rc);
        QCOMPARE(rc, 0);
        m_p12 = path(QStringLiteral("medica.p12"));
        runTool(QStringLiteral("openssl"),
                {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"), path(QStringLiteral("key.pem")),
                 QStringLiteral("-in"), path(QStringLiteral("cert.pem")), QStringLiteral("-out"), m_p12,
                 QStringLiteral("-passout"), QStringLiteral("pass:séc-123")},
                &rc);
        QCOMPARE(rc, 0);

        m_pdf = path(QStringLiteral("24000123AP_01.pdf"));
        QPdfWriter writer(m_pdf);
        QPainter p(&writer);
        p.drawText(QPointF(500, 1000), QStringLiteral("Laudo assinado"));
        writer.newPage();
        p.drawText(QPointF(500, 1000), QStringLiteral("Segunda página"));
        p.end();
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
        QVERIFY2(signer.signWithCertificateInFile(), qPrintable(signer.errorString()));

        const QString report = runTool(QStringLiteral("pdfsig"), {dest});
        QVERIFY2(report.contains(QStringLiteral("Signature #1")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Signature Validation: Signature is Valid.")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Dra Teste")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Total document signed")), qPrintable(report));
        // The original stays as it was, and the signed copy still reads as the same document.
        QVERIFY(!runTool(QStringLiteral("pdfsig"), {m_pdf}).contains(QStringLiteral("Signature #1")));
        QVERIFY(runTool(QStringLiteral("pdftotext"), {dest, QStringLiteral("-")}).contains(QStringLiteral("Segunda página")));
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
        const qsizetype at = bytes.indexOf("Laudo assinado");
        if (at >= 0)
            bytes[at] = 'l';
        else
            bytes[20] = bytes[20] == 'x' ? 'y' : 'x';   // the page text may be compressed: change the body itself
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
        QTest::newRow("empty password") << QString() << true << quint32(PdfSigner::WrongPasswordError);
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
        if (!password.isEmpty())
            QVERIFY(!signer.errorString().contains(password));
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
        signer.setSourcePdfFileName(once);
        signer.setDestPdfFileName(path(QStringLiteral("twice.pdf")));
        QVERIFY(!signer.signWithCertificateInFile());
        QVERIFY(!QFile::exists(path(QStringLiteral("twice.pdf"))));
    }
};

QTEST_MAIN(tst_PdfSigner)
#include "tst_pdfsigner.moc"
