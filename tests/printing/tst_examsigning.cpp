/*
 * Drives exam signing against each test database engine, covering who may sign, how a failed
 * delivery takes back the signed flag, the PDF made at signing, withdrawal and its deletion of
 * page PDFs, the page-PDF name match, and the digital signature of an exam PDF. Each data-driven
 * test builds a schema, inserts a physician, user and exam through ExamDb, and then wires an
 * ExamSigning or ExamPdfSigning to a RecordingDelivery, an optional ExamPrinting and CurrentExam,
 * and a permission hook. Results are read back from the Exame row, the stub's call log, the
 * messages the ScriptedMessageService records and the files left in temporary folders.
 * initTestCase runs first and creates the signature and PDF folders that context() and
 * printingContext() hand out.
 */
#include "app/exam/CurrentExam.h"
#include "app/MessageService.h"
#include "printing/ExamPrinting.h"
#include "printing/signing/ExamSigning.h"
#include "printing/signing/ReportDelivery.h"
#include "ExamDbFixture.h"
#include "PrintingTestTools.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Exam number shared by every test; several expected strings below spell it out literally, such as
// "integration 24000123AP 1", so changing it means changing those too.
const QString Exam = QStringLiteral("24000123AP");

// Records the calls; fails the ones it is told to.
class RecordingDelivery : public ReportDelivery
{
public:
    // Returned by integrationActive(). signTable sets it false, and there the log holds only a
    // publish entry; the tests that leave it true expect the log to begin with an integration
    // entry.
    bool active = true;
    // When set, deliverToIntegration still logs the call and then reports failure, so tests see
    // that the step was attempted.
    bool failIntegration = false;
    // Makes publish() report failure after logging. undoWhenDeliveryFails sets it opposite to
    // failIntegration, so exactly one step fails in each row.
    bool failPublication = false;
    bool failUnpublish = false;
    // Every override call is appended in order, one string per call. Tests compare the whole list
    // exactly, so the wording of each entry is part of the assertions.
    QStringList calls;

    bool integrationActive() override { return active; }
    bool deliverToIntegration(const QString &exam, bool isSigned) override
    {
        // The flag appears as 1 or 0 in the entry, as the expected logs show: "integration
        // 24000123AP 1" when signing and "... 0" when withdrawing.
        calls << QStringLiteral("integration %1 %2").arg(exam).arg(isSigned);
        return !failIntegration;
    }
    // The unnamed flag pointer is neither read nor written.
    bool publish(const QString &exam, bool *) override
    {
        calls << QStringLiteral("publish ") + exam;
        return !failPublication;
    }
    bool unpublish(const QString &exam) override
    {
        calls << QStringLiteral("unpublish ") + exam;
        return !failUnpublish;
    }
    // The fixed number and text let the withdrawal test match the full message "42 - sistema fora
    // do ar" that is built from them.
    int lastErrorNumber() const override { return 42; }
    QString lastErrorText() const override { return QStringLiteral("sistema fora do ar"); }
};

} // namespace

// m_dir owns the temporary tree that holds both folders; QTemporaryDir removes it when the test
// object is destroyed.
class tst_ExamSigning : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Both paths end with '/' because file names are appended to them directly, as in m_signatures
    // + "dra.png".
    QString m_signatures, m_pdfs;

    // The login is "usuario" followed by the id, so user 3 becomes "usuario3". The clinic is 1 and
    // both folders point into the temporary tree. The withdrawal test rebuilds the login this way
    // to predict its refusal text.
    ExamSigning::Context context(int userId, bool master = false) const
    {
        ExamSigning::Context c;
        c.userId = userId;
        c.userLogin = QStringLiteral("usuario%1").arg(userId);
        c.master = master;
        c.clinicId = 1;
        c.folders.signatures = m_signatures;
        c.folders.pdf = m_pdfs;
        return c;
    }

    // Gives ExamPrinting clinic 1 and the same m_pdfs folder that the tests inspect through
    // writtenPdfs() and directory listings.
    ExamPrinting::Context printingContext(int userId) const
    {
        ExamPrinting::Context c;
        c.userId = userId;
        c.clinicId = 1;
        c.folders.pdf = m_pdfs;
        c.folders.signatures = m_signatures;
        return c;
    }

    // The hook answers value for the "AssinarLaudo" item and 2 for any other item, so a test
    // varies only the signing permission.
    static ExamSigning::Hooks permission(int value)
    {
        ExamSigning::Hooks h;
        h.permission = [value](const QString &item) { return item == QLatin1String("AssinarLaudo") ? value : 2; };
        return h;
    }

    // The column name is concatenated into the SQL, so it must be a literal column name; the exam
    // number is passed as a bound parameter.
    static QVariant examValue(const QSqlDatabase &db, const QString &column)
    {
        return ExamDb::scalar(db, QStringLiteral("SELECT ") + column + QStringLiteral(" FROM Exame WHERE Número_Exame = ?"), {Exam});
    }

    static void engineRowsTimes(const QStringList &cases, const std::function<void(const QString &)> &row)
    {
        for (const QString &engine : TestDatabases::engines())
            for (const QString &c : cases)
                row(engine + QLatin1Char(':') + c);
    }

private Q_SLOTS:
    // Creates both folders and writes dra.png, so the "picture present" row in signTable refers to
    // an existing file; "sumiu.png" is never created.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_signatures = m_dir.filePath(QStringLiteral("assinaturas")) + QLatin1Char('/');
        m_pdfs = m_dir.filePath(QStringLiteral("pdf")) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(m_signatures));
        QVERIFY(QDir().mkpath(m_pdfs));
        QFile picture(m_signatures + QStringLiteral("dra.png"));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write("png");
    }

    // Who may sign: the permission, the physician link and the picture file.
    void signTable_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("permission");
        QTest::addColumn<bool>("physician");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("signs");
        QTest::addColumn<QString>("message");
        // Every case repeats for each database engine, and row names are prefixed with "engine:".
        for (const QString &engine : TestDatabases::engines()) {
            // Starts a named row with the engine already supplied, so each case lists only the
            // remaining five values. The row with a '..' path expects the same not-found message
            // as a missing file, even though the path leads to the real dra.png.
            auto row = [&](const char *name) -> QTestData * { return &(QTest::newRow(qPrintable(engine + QLatin1Char(':') + QLatin1String(name))) << engine); };
            *row("no picture path signs") << 2 << true << QString() << true << QString();
            *row("picture present") << 2 << true << QStringLiteral("dra.png") << true << QString();
            *row("view-only permission signs") << 1 << true << QString() << true << QString();
            *row("picture file missing") << 2 << true << QStringLiteral("sumiu.png") << false
                                         << QStringLiteral("O arquivo de assinatura eletrônica 'sumiu.png' do médico responsável 'Dra. Ana' "
                                                           "não foi localizado. Entre em contato com o administrador do sistema.");
            *row("not a physician") << 2 << false << QString() << false
                                    << QStringLiteral("Usuário não está cadastrado como médico responsável. Somente usuários associados a "
                                                      "médicos responsáveis podem assinar exames.  Entre em contato com o administrador do sistema.");
            *row("no permission") << 0 << true << QString() << false << QStringLiteral("Usuário não tem permissão para assinar o laudo.");
            *row("picture path is not a plain name") << 2 << true << QStringLiteral("../assinaturas/dra.png") << false
                                                     << QStringLiteral("O arquivo de assinatura eletrônica '../assinaturas/dra.png' do médico "
                                                                       "responsável 'Dra. Ana' não foi localizado. Entre em contato com o "
                                                                       "administrador do sistema.");
        }
    }
    void signTable()
    {
        QFETCH(QString, engine);
        QFETCH(int, permission);
        QFETCH(bool, physician);
        QFETCH(QString, picture);
        QFETCH(bool, signs);
        QFETCH(QString, message);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        // An empty picture path, used by the first and third rows, still lets the user sign.
        const int doctor = ExamDb::addPhysician(db, QStringLiteral("Dra. Ana"), QStringLiteral("CRM 1234"), picture);
        // The physician column decides the user's link to the doctor; false must produce the "not
        // a physician" refusal.
        const int user = ExamDb::addUser(db, QStringLiteral("ana"), physician, doctor);
        ExamDb::addExam(db, Exam, QDate::currentDate());
        RecordingDelivery delivery;
        // With integration off, a successful sign produces only the publish entry in the log.
        delivery.active = false;
        // The exam as a window shows it: it follows the sign from one read.
        CurrentExam exam(db);
        QVERIFY(exam.open(Exam));
        // The spy is attached after open(), so only changes after opening are counted.
        QSignalSpy changed(&exam, &CurrentExam::changed);
        // No ExamPrinting is passed, so this test does not involve PDF generation at signing.
        ExamSigning signing(db, context(user), &delivery, nullptr, &exam, this->permission(permission));
        ScriptedMessageService messages;

        // The stored Assinatura flag must be 1 exactly when signing reports success, and 0 for
        // every refused row.
        QCOMPARE(signing.Exame_Assinar(Exam), signs);
        QCOMPARE(examValue(db, QStringLiteral("Assinatura")).toInt(), signs ? 1 : 0);
        if (signs) {
            QVERIFY(messages.shown().isEmpty());
            QCOMPARE(examValue(db, QStringLiteral("ID_Usuário_Assinatura")).toInt(), user);
            QCOMPARE(examValue(db, QStringLiteral("Data_Assinatura")).toDate(), QDate::currentDate());
            // Only publish is expected, because integration was switched off.
            QCOMPARE(delivery.calls, QStringList{QStringLiteral("publish ") + Exam});
            QVERIFY(exam.isSigned());
            QCOMPARE(changed.size(), 1);
        } else {
            QCOMPARE(messages.texts(), QStringList{message});
            QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
            // A refused sign stops before any delivery step, so the log stays empty and the open
            // exam emits no change.
            QVERIFY(delivery.calls.isEmpty());
            QVERIFY(changed.isEmpty());
        }
    }

    // A failed delivery or publication takes the signed flag back; who and when stay.
    void undoWhenDeliveryFails_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("failIntegration");
        QTest::addColumn<QStringList>("calls");
        for (const QString &engine : TestDatabases::engines()) {
            // In the first row integration fails and publish is never attempted. In the second,
            // integration passes and publish fails, so both entries are logged in that order.
            QTest::newRow(qPrintable(engine + QStringLiteral(":integration fails"))) << engine << true
                                                                                     << QStringList{QStringLiteral("integration 24000123AP 1")};
            QTest::newRow(qPrintable(engine + QStringLiteral(":publication fails")))
                << engine << false << QStringList{QStringLiteral("integration 24000123AP 1"), QStringLiteral("publish 24000123AP")};
        }
    }
    void undoWhenDeliveryFails()
    {
        QFETCH(QString, engine);
        QFETCH(bool, failIntegration);
        QFETCH(QStringList, calls);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        const int user = ExamDb::addUser(db, QStringLiteral("ana"), true, ExamDb::addPhysician(db, QStringLiteral("Dra. Ana"), QStringLiteral("1"), QString()));
        ExamDb::addExam(db, Exam, QDate::currentDate());
        // Clinic 1's report settings turn on PDF_Ao_Assinar, so the test also shows that no PDF is
        // written when delivery fails.
        QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Padrão_Laudo (ID_Clinica, PDF_Ao_Assinar) VALUES (1, 1)")));
        RecordingDelivery delivery;
        delivery.failIntegration = failIntegration;
        delivery.failPublication = !failIntegration;
        ExamPrinting printing(db, printingContext(user));
        CurrentExam exam(db);
        QVERIFY(exam.open(Exam));
        QSignalSpy changed(&exam, &CurrentExam::changed);
        // Printing is passed here, unlike in signTable, so writtenPdfs() can confirm that no PDF
        // came out of the failed sign.
        ExamSigning signing(db, context(user), &delivery, &printing, &exam, permission(2));
        ScriptedMessageService messages;

        // The failure is silent: no message is shown and the flag goes back to 0, yet the signer
        // id and today's date written during the attempt remain.
        QVERIFY(!signing.Exame_Assinar(Exam));
        QCOMPARE(delivery.calls, calls);
        QCOMPARE(examValue(db, QStringLiteral("Assinatura")).toInt(), 0);
        QCOMPARE(examValue(db, QStringLiteral("ID_Usuário_Assinatura")).toInt(), user);
        QCOMPARE(examValue(db, QStringLiteral("Data_Assinatura")).toDate(), QDate::currentDate());
        QVERIFY(printing.writtenPdfs().isEmpty());
        QVERIFY(messages.shown().isEmpty());
        // The open exam still reads unsigned and no changed signal fired.
        QVERIFY(!exam.isSigned());
        QVERIFY(changed.isEmpty());
    }

    // Signing produces the PDF when the clinic asks for it, unless the publication made it.
    void pdfAtSigning_data()
    {
        // One row per engine, carrying only the engine column.
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void pdfAtSigning()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        const int user = ExamDb::addUser(db, QStringLiteral("ana"), true, ExamDb::addPhysician(db, QStringLiteral("Dra. Ana"), QStringLiteral("1"), QString()));
        ExamDb::addExam(db, Exam, QDate::currentDate());
        QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Padrão_Laudo (ID_Clinica, PDF_Ao_Assinar) VALUES (1, 1)")));
        // The default stub has integration active and no failures, so the delivery steps
        // themselves succeed.
        RecordingDelivery delivery;
        ExamPrinting printing(db, printingContext(user));
        CurrentExam exam(db);
        QVERIFY(exam.open(Exam));
        ExamSigning signing(db, context(user), &delivery, &printing, &exam, permission(2));
        ScriptedMessageService messages;

        // A PDF that cannot be made (the exam has no report page) is reported
        // and the exam stays signed.
        QVERIFY(signing.Exame_Assinar(Exam));
        // Exactly one message is shown, about the print layout missing for this exam, and the sign
        // still counts as successful.
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("Não foi associado nenhum layout de impressão ao exame '24000123AP.")});
        QVERIFY(printing.writtenPdfs().isEmpty());
        QCOMPARE(examValue(db, QStringLiteral("Assinatura")).toInt(), 1);
        QVERIFY(exam.isSigned());
    }

    // Withdrawal by the signer deletes exactly this exam's page PDFs; others are refused.
    void withdrawal_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("masterMayWithdraw");
        QTest::addColumn<bool>("withdraws");
        for (const QString &engine : TestDatabases::engines()) {
            // The signer may withdraw without consent. Another user is refused even when consent
            // is set. The master needs Permite_Retirar_Assinatura set on the signer's
            // digital-signature row.
            auto row = [&](const char *name) -> QTestData * { return &(QTest::newRow(qPrintable(engine + QLatin1Char(':') + QLatin1String(name))) << engine); };
            *row("the signer") << QStringLiteral("signer") << false << true;
            *row("another user") << QStringLiteral("other") << true << false;
            *row("the master without the settings' consent") << QStringLiteral("master") << false << false;
            *row("the master with the settings' consent") << QStringLiteral("master") << true << true;
        }
    }
    void withdrawal()
    {
        QFETCH(QString, engine);
        QFETCH(QString, who);
        QFETCH(bool, masterMayWithdraw);
        QFETCH(bool, withdraws);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        const int signer = ExamDb::addUser(db, QStringLiteral("ana"), true, ExamDb::addPhysician(db, QStringLiteral("Dra. Ana"), QStringLiteral("1"), QString()));
        const int other = ExamDb::addUser(db, QStringLiteral("bia"), true, 0);
        const int master = ExamDb::addUser(db, QStringLiteral("master"), false, 0, true);
        ExamDb::addExam(db, Exam, QDate::currentDate());
        // No WHERE clause is needed because the table holds only this exam. It starts out signed
        // by the signer, so Exame_Assinar acts as a withdrawal here.
        QVERIFY(ExamDb::exec(db, QStringLiteral("UPDATE Exame SET Assinatura = 1, ID_Usuário_Assinatura = ?"), {signer}));
        // The signer's digital-signature row carries the row's consent flag, which the two master
        // rows depend on.
        QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Usuario_Assinatura_Digital (ID_Usuario, Em_Uso, Permite_Retirar_Assinatura, "
                                                "Tipo_Certificado) VALUES (?, 0, ?, 2)"),
                             {signer, masterMayWithdraw ? 1 : 0}));

        // Page PDFs of this exam: exam number, underscore, exactly two ASCII digits, then .pdf.
        // These are the only files a withdrawal may delete.
        const QStringList pageFiles = {Exam + QStringLiteral("_01.pdf"), Exam + QStringLiteral("_02.pdf")};
        // Near misses that must survive: the whole report, one or three digits, letters, a longer
        // number that contains the exam, a backup suffix and a different exam.
        const QStringList keep = {Exam + QStringLiteral(".pdf"), QStringLiteral("24000123AP_1.pdf"), QStringLiteral("124000123AP_01.pdf"),
                                  Exam + QStringLiteral("_01.pdf.bak"), Exam + QStringLiteral("_001.pdf"), Exam + QStringLiteral("_ab.pdf"),
                                  QStringLiteral("24000124AP_01.pdf")};
        // The folder is shared with the other tests, so it is emptied and recreated and only the
        // files made below are counted.
        QDir(m_pdfs).removeRecursively();
        QDir().mkpath(m_pdfs);
        for (const QString &name : pageFiles + keep) {
            QFile f(m_pdfs + name);
            // Opening for writing creates an empty file; only the names matter here.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }

        const int userId = who == QLatin1String("signer") ? signer : who == QLatin1String("other") ? other : master;
        RecordingDelivery delivery;
        // Integration fails on purpose, so the withdrawing rows also check that the error is shown
        // and unpublish still runs.
        delivery.failIntegration = true;
        // Only the "master" case sets the context's master flag; no printing or CurrentExam is
        // involved.
        ExamSigning signing(db, context(userId, who == QLatin1String("master")), &delivery, nullptr, nullptr, permission(2));
        ScriptedMessageService messages;

        QCOMPARE(signing.Exame_Assinar(Exam), withdraws);
        QStringList left = QDir(m_pdfs).entryList(QDir::Files);
        if (withdraws) {
            QCOMPARE(examValue(db, QStringLiteral("Assinatura")).toInt(), 0);
            // Withdrawal clears only the flag; the signer id stays on the row.
            QCOMPARE(examValue(db, QStringLiteral("ID_Usuário_Assinatura")).toInt(), signer);
            QStringList expected = keep;
            expected.sort();
            left.sort();
            QCOMPARE(left, expected);
            // Integration with flag 0 comes first and unpublish follows, even though integration
            // failed.
            QCOMPARE(delivery.calls, (QStringList{QStringLiteral("integration 24000123AP 0"), QStringLiteral("unpublish 24000123AP")}));
            // The failed withdrawal from the integrated system is shown, and does not stop the rest.
            QCOMPARE(messages.texts(), QStringList{QStringLiteral("Ao retirar o laudo do exame '24000123AP' do sistema integrado, ocorreu o "
                                                                  "seguinte erro:\n\n42 - sistema fora do ar")});
        } else {
            QCOMPARE(examValue(db, QStringLiteral("Assinatura")).toInt(), 1);
            // A refusal deletes nothing, so all nine files (two pages and seven near misses)
            // remain.
            QCOMPARE(left.size(), pageFiles.size() + keep.size());
            // The refusal names the acting user's login, rebuilt here through context() in the
            // same way.
            QCOMPARE(messages.texts(), QStringList{QStringLiteral("O usuário '") + context(userId).userLogin
                                                   + QStringLiteral("' não tem permissão de remover a assinatura do laudo.")});
            QVERIFY(delivery.calls.isEmpty());
        }
    }

    // Name checks only, with no database: exactly two digits, a .pdf suffix in either case, the
    // exact exam prefix and nothing after the extension.
    void pagePdfNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("page 01") << QStringLiteral("24000123AP_01.pdf") << true;
        QTest::newRow("upper-case suffix") << QStringLiteral("24000123AP_12.PDF") << true;
        QTest::newRow("one digit") << QStringLiteral("24000123AP_1.pdf") << false;
        QTest::newRow("three digits") << QStringLiteral("24000123AP_001.pdf") << false;
        QTest::newRow("letters") << QStringLiteral("24000123AP_ab.pdf") << false;
        // Digits from outside ASCII must not count as the two page digits.
        QTest::newRow("other digits") << QStringLiteral("24000123AP_٠١.pdf") << false;
        QTest::newRow("longer number") << QStringLiteral("124000123AP_01.pdf") << false;
        QTest::newRow("backup copy") << QStringLiteral("24000123AP_01.pdf.bak") << false;
        QTest::newRow("whole report") << QStringLiteral("24000123AP.pdf") << false;
    }
    void pagePdfNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(ExamSigning::isPagePdfOf(name, Exam), matches);
        // Characters that a pattern would read specially are plain text here.
        QVERIFY(!ExamSigning::isPagePdfOf(QStringLiteral("24000123AP_01.pdf"), QStringLiteral("2400012?AP")));
    }

    // The PDF of a signed exam gets the signer's digital signature; a cancel
    // leaves the exam signed and the file as it was.
    void digitalSignatureOfExamPdf_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("examSigned");
        // Rows cover a correct password on a signed exam, a cancelled prompt, and an unsigned exam
        // that must not even prompt.
        for (const QString &engine : TestDatabases::engines()) {
            QTest::newRow(qPrintable(engine + QStringLiteral(":signed exam"))) << engine << QStringLiteral("certa") << true;
            QTest::newRow(qPrintable(engine + QStringLiteral(":cancelled"))) << engine << QStringLiteral("<cancel>") << true;
            QTest::newRow(qPrintable(engine + QStringLiteral(":unsigned exam"))) << engine << QStringLiteral("certa") << false;
        }
    }
    void digitalSignatureOfExamPdf()
    {
        QFETCH(QString, engine);
        QFETCH(QString, answer);
        QFETCH(bool, examSigned);
        // The test is skipped rather than failed when either tool is missing; pdfsig is what
        // verifies the signature below.
        if (!haveTool(QStringLiteral("openssl")) || !haveTool(QStringLiteral("pdfsig")))
            QSKIP("openssl and pdfsig (poppler-utils) are needed");
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        QTemporaryDir work;
        const QString p12 = work.filePath(QStringLiteral("ana.p12"));
        // The password "certa" matches the answer the signing rows give.
        QVERIFY(makeTestPkcs12(work.path(), p12, QStringLiteral("certa")));
        const QString pdfFolder = work.filePath(QStringLiteral("pdf"));
        QVERIFY(QDir().mkpath(pdfFolder));
        const QString pdf = pdfFolder + QLatin1Char('/') + Exam + QStringLiteral("_01.pdf");
        {
            // Scoped so the painter and writer end and the PDF is complete on disk before its
            // bytes are read.
            QPdfWriter writer(pdf);
            QPainter p(&writer);
            p.drawText(100, 100, QStringLiteral("Laudo"));
        }
        // The original bytes are compared later to show that a cancelled or unsigned run leaves
        // the file untouched.
        const QByteArray before = [&] { QFile f(pdf); f.open(QIODevice::ReadOnly); return f.readAll(); }();

        // The user has no linked physician; digital signing here relies on the
        // Usuario_Assinatura_Digital row.
        const int signer = ExamDb::addUser(db, QStringLiteral("ana"), true, 0);
        ExamDb::addExam(db, Exam, QDate::currentDate());
        QVERIFY(ExamDb::exec(db, QStringLiteral("UPDATE Exame SET Assinatura = ?, ID_Usuário_Assinatura = ?"), {examSigned ? 1 : 0, signer}));
        // The certificate path lies inside the work folder, which is also the base folder passed
        // to ExamPdfSigning.
        QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Usuario_Assinatura_Digital (ID_Usuario, Em_Uso, Tipo_Certificado, Certificado, "
                                                "Senha_Modo) VALUES (?, 1, 2, ?, 1)"),
                             {signer, p12}));
        SignaturePasswordHolder holder;
        QStringList prompts;
        // The prompt callback records every prompt text and returns nullopt to model a cancel;
        // otherwise it returns the row's answer.
        ExamPdfSigning signing(db, holder, [&](const QString &text) -> std::optional<QString> {
            prompts << text;
            if (answer == QLatin1String("<cancel>"))
                return std::nullopt;
            return answer;
        }, work.path() + QLatin1Char('/'));
        ScriptedMessageService messages;

        // A valid signature is expected only for a signed exam when a password was given.
        const bool expectSigned = examSigned && answer != QLatin1String("<cancel>");
        QCOMPARE(signing.sign(pdf, Exam), expectSigned);
        QVERIFY(messages.shown().isEmpty());
        // A signed exam prompts exactly once, even when the prompt is cancelled; an unsigned exam
        // never prompts.
        QCOMPARE(prompts.size(), examSigned ? 1 : 0);
        const QString check = runTool(QStringLiteral("pdfsig"), {pdf});
        QCOMPARE(check.contains(QStringLiteral("Signature is Valid")), expectSigned);
        if (!expectSigned) {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
        // Nothing but the exam's PDF is left in the folder.
        QCOMPARE(QDir(pdfFolder).entryList(QDir::Files), QStringList{Exam + QStringLiteral("_01.pdf")});
        // The password is kept only after a successful signing, and only for the signer; signer +
        // 1 has none.
        QCOMPARE(holder.password(signer).has_value(), expectSigned);
        QVERIFY(!holder.password(signer + 1).has_value());
        // Signing the PDF leaves the exam's own signed flag as it was.
        QCOMPARE(examValue(db, QStringLiteral("Assinatura")).toInt(), examSigned ? 1 : 0);
    }

    // A signer's row that names a library for a token, or a certificate file
    // outside the certificate folder, is refused with its reason before any
    // password is asked; nothing is loaded and the PDF stays unsigned.
    void refusedSignatureSettings_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("certificate");   // "<lib>": a real library copied beside the test
        QTest::addColumn<QString>("refusal");
        // The token row names a real shared library as its certificate. The file row gives a path
        // under /etc that climbs out with '..'.
        for (const QString &engine : TestDatabases::engines()) {
            QTest::addRow("%s:token named by a library", qPrintable(engine))
                << engine << 3 << QStringLiteral("<lib>") << QStringLiteral("' não é o nome de um token.");
            QTest::addRow("%s:certificate file outside the folder", qPrintable(engine))
                << engine << 2 << QStringLiteral("/etc/ssl/certs/../private/assinante.p12") << QStringLiteral("fora da pasta das assinaturas");
        }
    }
    void refusedSignatureSettings()
    {
        QFETCH(QString, engine);
        QFETCH(int, kind);
        QFETCH(QString, certificate);
        QFETCH(QString, refusal);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        QTemporaryDir work;
        const QString library = work.filePath(QStringLiteral("modulo-do-banco.so"));
        // A real module is copied into the work folder under another name, so any loading of it
        // would show up in /proc/self/maps.
        if (certificate == QLatin1String("<lib>")) {
            if (!QFile::copy(QStringLiteral("/usr/lib/softhsm/libsofthsm2.so"), library))
                QSKIP("softhsm2 is needed for a real library to refuse");
            certificate = library;
        }
        const QString pdf = work.filePath(Exam + QStringLiteral("_01.pdf"));
        {
            QPdfWriter writer(pdf);
            QPainter p(&writer);
            p.drawText(100, 100, QStringLiteral("Laudo"));
        }
        const QByteArray before = [&] { QFile f(pdf); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        const int signer = ExamDb::addUser(db, QStringLiteral("ana"), true, 0);
        ExamDb::addExam(db, Exam, QDate::currentDate());
        QVERIFY(ExamDb::exec(db, QStringLiteral("UPDATE Exame SET Assinatura = 1, ID_Usuário_Assinatura = ?"), {signer}));
        // Container is a fixed name; the kind and the certificate path vary by row.
        QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Usuario_Assinatura_Digital (ID_Usuario, Em_Uso, Tipo_Certificado, Certificado, "
                                                "Container, Senha_Modo) VALUES (?, 1, ?, ?, 'dra teste', 1)"),
                             {signer, kind, certificate}));
        SignaturePasswordHolder holder;
        QStringList prompts;
        // The callback would answer "1234", but the refusal must come before any prompt.
        ExamPdfSigning signing(db, holder, [&](const QString &text) -> std::optional<QString> {
            prompts << text;
            return QStringLiteral("1234");
        }, work.path() + QLatin1Char('/'));
        ScriptedMessageService messages;

        QVERIFY(!signing.sign(pdf, Exam));
        QVERIFY(prompts.isEmpty());
        QCOMPARE(messages.shown().size(), 1);
        // Only part of the text is matched, and the full message is printed on mismatch.
        QVERIFY2(messages.lastText().contains(refusal), qPrintable(messages.lastText()));
        QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // /proc/self/maps lists the files mapped into this process, so the absence of the copied
        // library's path shows it was never loaded.
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains(QFile::encodeName(library)));
    }
};

QTEST_MAIN(tst_ExamSigning)
#include "tst_examsigning.moc"
