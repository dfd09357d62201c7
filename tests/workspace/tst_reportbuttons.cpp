/*
 * Tests the main window's protocol and label buttons on the demo clinic on each database engine,
 * reading what the report window frmRPT holds and what it exports to PDF. start seeds the clinic,
 * logs in and opens an exam; clearDemoLabels and addLabelType then shape the label data a test
 * needs. Each test clicks a button inside whileModal, reads the dialog from act and closes it with
 * reject, nesting a second whileModal when that dialog opens the report. PDF words and bar codes
 * are read back with external tools. A raw label type is checked through the jobs a RawListener
 * receives at the printer address.
 */
#include "app/demo/DemoClinic.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "printing/frmRPT.h"
#include "printing/labels/frmEtiquetasNovo.h"
#include "workspace/frmPrincipal.h"
#include "workspace/ProgramWindows.h"
#include "ListReportTools.h"
#include "RawListener.h"
#include "StartupFixture.h"
#include "TestDatabases.h"
#include "WindowTools.h"
#include "WorkspaceFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

#include <memory>

using TestDatabases::scalar;

// The exam buttons that print through the report window, on the demo
// clinic through the real windows: the protocol of the open exam with its
// bar code, its refusals, and the numbered label series of "Etiquetas".
class tst_ReportButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        // In Qt Test, skipping in initTestCase skips every test of the class, including
        // protocolWithoutExam, which reads no PDF.
        if (!havePdfTools())
            QSKIP("poppler-utils and zbar-tools are needed");
    }
    // Ends the program after each data row, so each row logs in anew.
    void cleanup() { endProgram(m_windows); }

    void protocol_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void protocol();
    void protocolWithoutExam_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void protocolWithoutExam();
    // Two rows per engine: typed numbers and automatic numbers.
    void labelSeries_data();
    void labelSeries();
    void rawLabelType_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void rawLabelType();

private:
    // The demo clinic, logged in as its physician, with `number` open
    // (the first exam when empty); nullptr after recording why.
    frmPrincipal *start(StartupFixture &fixture, ScriptedMessageService &messages, QString *number, bool withExams = true);
    // Inserts a label type and returns its ID, or 0 if the insert fails, so QVERIFY on the result
    // catches a failed insert.
    int addLabelType(const QSqlDatabase &db, const QString &name, const QString &description, int kind, const QVariantList &defaults,
                     const QString &templateText = QString());

    QTemporaryDir m_home;
    std::unique_ptr<ProgramWindows> m_windows;
};

// number is written only when exams are kept; each early return yields nullptr, and the seeding
// and login failures are logged with qWarning.
frmPrincipal *tst_ReportButtons::start(StartupFixture &fixture, ScriptedMessageService &messages, QString *number, bool withExams)
{
    DemoClinic::Folders folders;
    if (!fixture.isReady() || !fixture.seedDemoClinic(&folders)) {
        qWarning("%s", qPrintable(fixture.error()));
        return nullptr;
    }
    const QSqlDatabase db = fixture.sharedDb();
    // Deleting every exam before login makes the main window start with none open.
    if (!withExams && !TestDatabases::exec(db, QStringLiteral("DELETE FROM Exame")))
        return nullptr;
    frmPrincipal *main = logInThroughWindows(fixture, m_windows, DemoClinic::physicianLogin(),
                                             QString::fromLatin1(StartupFixture::DemoPhysicianPassword));
    if (!main) {
        qWarning("%s", qPrintable(messages.texts().join(QLatin1Char('|'))));
        return nullptr;
    }
    if (!withExams)
        return main;
    *number = scalar(db, QStringLiteral("SELECT MIN(Número_Exame) FROM Exame")).toString();
    auto *list = main->findChild<QComboBox *>(QStringLiteral("DBCombo_Exame"));
    if (!list)
        return nullptr;
    list->setEditText(*number);
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    // Null if the main window did not switch to the typed exam.
    return main->currentExamNumber() == *number ? main : nullptr;
}

int tst_ReportButtons::addLabelType(const QSqlDatabase &db, const QString &name, const QString &description, int kind,
                                    const QVariantList &defaults, const QString &templateText)
{
    // Order matches the column list; defaults fills the last four columns, e.g. {6, 3, 1, 2} gives
    // 6 labels, 3 per number, numbers 1 to 2.
    QVariantList values{name, description, kind, templateText};
    values << defaults;
    if (!TestDatabases::exec(db, QStringLiteral("INSERT INTO Padrão_Etiqueta (Nome, Descricao, Tipo_De_Impressão, Template, QTD_Etiqueta, "
                                                "QTD_Por_Número, Num_Etiqueta_Início, Num_Etiqueta_Fim) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                             values))
        return 0;
    // Takes the highest ID as the new row's, which holds only while nothing else inserts label
    // types at the same time.
    return scalar(db, QStringLiteral("SELECT MAX(ID_Etiqueta) FROM Padrão_Etiqueta")).toInt();
}

// The demo clinic's own label types and button printers make way for the
// test's.
static bool clearDemoLabels(const QSqlDatabase &db)
{
    // Short-circuits: if the first delete fails, the label types are left in place and false is
    // returned.
    return TestDatabases::exec(db, QStringLiteral("DELETE FROM Padrao_Etiqueta_Impressora"))
        && TestDatabases::exec(db, QStringLiteral("DELETE FROM Padrão_Etiqueta"));
}

// The open exam's protocol: its row and the clinic's in the report window,
// the exam number as a bar code a reader takes back; while the exam is
// edited the button refuses and no window opens.
void tst_ReportButtons::protocol()
{
    QFETCH(QString, engine);
    StartupFixture fixture(engine);
    ScriptedMessageService messages;
    QString number;
    frmPrincipal *main = start(fixture, messages, &number);
    QVERIFY(main);
    const QSqlDatabase db = fixture.sharedDb();
    QToolButton *button = main->actionButton(QStringLiteral("btnProtocolo"));
    // The button must be enabled with an exam open before it is clicked.
    QVERIFY(button && button->isEnabled());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("protocolo.pdf"));
    QHash<QString, QString> row;
    QString clinic, error;
    int rows = 0;
    bool written = false;
    // Act reads the report's rows, first row and clinic text, then exports the PDF before
    // rejecting, because the report is gone once the window closes.
    QVERIFY(whileModal<frmRPT>([&] { QTest::mouseClick(button, Qt::LeftButton); },
                               [&](frmRPT *w) {
                                   rows = w->report().rowCount();
                                   row = w->report().data().rows.value(0);
                                   clinic = w->report().data().texts.value(QStringLiteral("NOME_CLINICA"));
                                   written = w->report().exportPdf(pdf, &error);
                                   w->reject();
                               }));
    // A protocol that prints shows no message at all.
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(rows, 1);
    QCOMPARE(row.value(QStringLiteral("NÚMERO_EXAME")), number);
    const QString patient = scalar(db, QStringLiteral("SELECT Paciente FROM Exame WHERE Número_Exame = ?"), {number}).toString();
    QCOMPARE(row.value(QStringLiteral("PACIENTE")), patient);
    QCOMPARE(clinic, scalar(db, QStringLiteral("SELECT Nome_Clinica FROM Clinica WHERE ID_Clinica = ?"), {Session::current().currentClinicId})
                         .toString());
    QVERIFY2(written, qPrintable(error));
    const QStringList texts = pdfTexts(pdfWords(pdf));
    QVERIFY2(texts.contains(number), qPrintable(texts.join(QLatin1Char(' '))));
    // Only the patient's first word is sought, since PDF word extraction splits the name at its
    // spaces.
    QVERIFY(texts.contains(patient.split(QLatin1Char(' ')).first()));
    // The bar code read back from the PDF must decode to exactly the exam number.
    QCOMPARE(pdfBarCodes(pdf), number);

    main->Exame_Edicao_Iniciar();
    QVERIFY(main->isEditing());
    // While editing, the click must open no report; if one did open, act rejects it so the test
    // does not hang.
    QVERIFY(!whileModal<frmRPT>([&] { QTest::mouseClick(button, Qt::LeftButton); }, [](frmRPT *w) { w->reject(); }));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Antes de imprimir o protocolo salve ou cancele o exame.")});
    // The refusal is a warning titled "Atenção!".
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
}

void tst_ReportButtons::protocolWithoutExam()
{
    QFETCH(QString, engine);
    StartupFixture fixture(engine);
    ScriptedMessageService messages;
    QString number;
    frmPrincipal *main = start(fixture, messages, &number, false);
    QVERIFY(main);
    QVERIFY(!main->hasExam());
    // Cleared so that anything shown during login does not count against the single expected
    // message.
    messages.clear();
    QToolButton *button = main->actionButton(QStringLiteral("btnProtocolo"));
    // With no exam the button stays enabled, and the refusal comes from clicking it.
    QVERIFY(button && button->isEnabled());
    QVERIFY(!whileModal<frmRPT>([&] { QTest::mouseClick(button, Qt::LeftButton); }, [](frmRPT *w) { w->reject(); }));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Selecione um exame.")});
}

void tst_ReportButtons::labelSeries_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("automatic");
    for (const QString &engine : TestDatabases::engines()) {
        QTest::addRow("%s, typed numbers", qPrintable(engine)) << engine << false;
        QTest::addRow("%s, automatic numbers", qPrintable(engine)) << engine << true;
    }
}

// "Etiquetas": the types by name showing their descriptions, the chosen
// type's defaults in the fields, "&Imprimir" writing the user's rows three
// per number and the label sheet printing them in that order.
void tst_ReportButtons::labelSeries()
{
    QFETCH(QString, engine);
    QFETCH(bool, automatic);
    StartupFixture fixture(engine);
    ScriptedMessageService messages;
    QString number;
    frmPrincipal *main = start(fixture, messages, &number);
    QVERIFY(main);
    const QSqlDatabase db = fixture.sharedDb();
    QVERIFY(clearDemoLabels(db));
    // Named to sort after "Avulsa", so row 1 of the list is this type. Its defaults are 6 labels,
    // 3 per number, numbers 1 to 2.
    QVERIFY(addLabelType(db, QStringLiteral("Série de frascos"), QStringLiteral("Frascos de coleta"), 1, {6, 3, 1, 2}));
    QVERIFY(addLabelType(db, QStringLiteral("Avulsa"), QStringLiteral("Etiqueta avulsa"), 1, {1, 1, 40, 40}));
    const int user = Session::current().currentUserId;
    // Another run of this user is replaced; another user's stays.
    QVERIFY(TestDatabases::exec(db, QStringLiteral("INSERT INTO Num_Etiqueta (Num_Etiqueta, ID_Usuário) VALUES ('VELHA', ?), ('OUTRO', ?)"),
                                {user, user + 1000}));

    QStringList types, fields, printed, pdfLabels;
    QString sigla;
    bool reportShown = false;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("etiquetas.pdf"));
    QVERIFY(whileModal<frmEtiquetasNovo>(
        [&] { QTest::mouseClick(main->actionButton(QStringLiteral("btnEtiqueta")), Qt::LeftButton); },
        [&](frmEtiquetasNovo *w) {
            for (int i = 0; i < w->labelTypes()->count(); ++i)
                types << w->labelTypes()->item(i)->text();
            // Selecting row 1 must load that type's defaults into the four fields, read back in
            // the order first, last, quantity, per number.
            w->labelTypes()->setCurrentRow(1);
            fields = QStringList{w->firstNumber()->text(), w->lastNumber()->text(), w->quantity()->text(), w->perNumber()->text()};
            w->automaticNumbers()->setChecked(automatic);
            // The abbreviation of the exam type chosen in the dialog, which prefixes automatic
            // numbers.
            sigla = scalar(db, QStringLiteral("SELECT Sigla FROM Exame_Tipo WHERE Exame_Tipo = ?"), {w->examTypes()->currentText()}).toString();
            // The outer timer has already stopped, so this inner whileModal's own timer is the one
            // that answers the report window.
            reportShown = whileModal<frmRPT>([&] { QTest::mouseClick(w->printButton(), Qt::LeftButton); },
                                             [&](frmRPT *r) {
                                                 for (const auto &row : r->report().data().rows)
                                                     printed << row.value(QStringLiteral("NUM_ETIQUETA"));
                                                 QString error;
                                                 if (r->report().exportPdf(pdf, &error))
                                                     pdfLabels = pdfTexts(pdfWords(pdf));
                                                 r->reject();
                                             });
            w->reject();
        }));
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(types, (QStringList{QStringLiteral("Etiqueta avulsa"), QStringLiteral("Frascos de coleta")}));
    QCOMPARE(fields, (QStringList{"1", "2", "6", "3"}));
    QVERIFY(reportShown);
    // Typed numbers 1 to 2 with three labels each give 2 × 3 = 6 rows, which matches the quantity
    // 6. Automatic numbers are the abbreviation, the two-digit year and a six-digit counter from
    // 000001, followed by the same letters.
    QStringList expected{"1A", "1B", "1C", "2A", "2B", "2C"};
    if (automatic) {
        QVERIFY(!sigla.isEmpty());
        const QString year = QDate::currentDate().toString(QStringLiteral("yy"));
        expected = QStringList{sigla + year + QStringLiteral("000001A"), sigla + year + QStringLiteral("000001B"),
                               sigla + year + QStringLiteral("000001C"), sigla + year + QStringLiteral("000002A"),
                               sigla + year + QStringLiteral("000002B"), sigla + year + QStringLiteral("000002C")};
    }
    // In insertion order, this user's rows must be exactly the new run, so the 'VELHA' row is
    // gone.
    QCOMPARE(TestDatabases::column(db, QStringLiteral("SELECT Num_Etiqueta FROM Num_Etiqueta WHERE ID_Usuário = ? ORDER BY ID_Num_Etiqueta"),
                                   {user}),
             expected);
    // The other user's single row survives the run.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Num_Etiqueta WHERE ID_Usuário = ?"), {user + 1000}).toInt(), 1);
    QCOMPARE(printed, expected);
    // Three across: the sheet reads in the order the rows were added.
    QCOMPARE(pdfLabels, expected);
}

// A raw label type in "Etiquetas" prints the open exam's label on button
// 1's printer and leaves the numbered rows alone.
void tst_ReportButtons::rawLabelType()
{
    QFETCH(QString, engine);
    StartupFixture fixture(engine);
    ScriptedMessageService messages;
    QString number;
    frmPrincipal *main = start(fixture, messages, &number);
    QVERIFY(main);
    const QSqlDatabase db = fixture.sharedDb();
    QVERIFY(clearDemoLabels(db));
    RawListener printer;
    QVERIFY(printer.isListening());
    // Kind 2 with a template whose @@ExameNumero@@ placeholder is replaced by the open exam's
    // number.
    QVERIFY(addLabelType(db, QStringLiteral("Zebra"), QStringLiteral("Etiqueta Zebra"), 2, {1, 1, 1, 1},
                         QStringLiteral("^XA^FD@@ExameNumero@@^FS^XZ")));
    // Ties the current workstation to the listener's address as its label printer.
    QVERIFY(TestDatabases::exec(db, QStringLiteral("INSERT INTO Padrao_Etiqueta_Impressora (Id_Computador, Identificacao_Impressora) VALUES (?, ?)"),
                                {Session::current().currentWorkstationId, printer.address()}));

    bool reportShown = false;
    QVERIFY(whileModal<frmEtiquetasNovo>(
        [&] { QTest::mouseClick(main->actionButton(QStringLiteral("btnEtiqueta")), Qt::LeftButton); },
        [&](frmEtiquetasNovo *w) {
            w->labelTypes()->setCurrentRow(0);
            // A raw type must print without opening the report window.
            reportShown = whileModal<frmRPT>([&] { QTest::mouseClick(w->printButton(), Qt::LeftButton); }, [](frmRPT *r) { r->reject(); });
            w->reject();
        }));
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QVERIFY(!reportShown);
    // Exactly one job, the template with the placeholder replaced, e.g. number X gives
    // ^XA^FDX^FS^XZ.
    QCOMPARE(printer.jobs(1), QList<QByteArray>{QByteArray("^XA^FD") + number.toLatin1() + QByteArray("^FS^XZ")});
    // A raw print writes no numbered label rows.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Num_Etiqueta")).toInt(), 0);
}

QTEST_MAIN(tst_ReportButtons)
#include "tst_reportbuttons.moc"
