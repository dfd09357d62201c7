/*
 * Drives the real main window on the seeded demo clinic and checks its label buttons against a
 * local RawListener that the slide button is pointed at. The test logs in through the program's
 * windows and adds a label pattern whose template carries an exam-number field. It then rewires
 * this workstation's slide button to that pattern and the listener's address, and opens the
 * lowest-numbered exam by typing it in the exam combo. One click must yield one job with the
 * number filled in and no message; the fourth button must yield only its warning.
 */
#include "app/demo/DemoClinic.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "workspace/frmPrincipal.h"
#include "workspace/ProgramWindows.h"
#include "RawListener.h"
#include "StartupFixture.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

#include <memory>

using TestDatabases::scalar;

// The top bar's four label buttons on the demo clinic: a configured button
// sends the open exam's filled label to its network printer; one not
// configured says so and sends nothing.
class tst_LabelButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each run keeps the program's per-user configuration in its own temporary directory, so
    // settings the program writes stay out of the real home.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8()); }
    // QtTest runs this after every test function, pass or fail, so the windows are handed to
    // endProgram even when a check aborted the test.
    void cleanup() { endProgram(m_windows); }
    void printsTheOpenExam();

private:
    // Must outlive the program, since its path is exported as the configuration home in
    // initTestCase.
    QTemporaryDir m_home;
    // Filled by logInThroughWindows and released in cleanup.
    std::unique_ptr<ProgramWindows> m_windows;
};

void tst_LabelButtons::printsTheOpenExam()
{
    StartupFixture fixture(QStringLiteral("sqlite"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    DemoClinic::Folders folders;
    QVERIFY2(fixture.seedDemoClinic(&folders), qPrintable(fixture.error()));
    const QSqlDatabase db = fixture.sharedDb();
    ScriptedMessageService messages;
    // The scripted service collects what the program would show as messages; if login fails, its
    // texts become the failure reason.
    frmPrincipal *main = logInThroughWindows(fixture, m_windows, DemoClinic::physicianLogin(),
                                             QString::fromLatin1(StartupFixture::DemoPhysicianPassword));
    QVERIFY2(main, qPrintable(messages.texts().join(QLatin1Char('|'))));

    RawListener printer;
    QVERIFY(printer.isListening());
    QSqlQuery q(db);
    // The template's @@ExameNumero...@@ field is what the printed job checked below shows replaced
    // by the exam number.
    q.prepare(QStringLiteral("INSERT INTO Padrão_Etiqueta (Nome, Descricao, Tipo_De_Impressão, Template) VALUES (?, ?, 2, ?)"));
    q.addBindValue(QStringLiteral("Lâmina"));
    q.addBindValue(QStringLiteral("Etiqueta de lâmina"));
    q.addBindValue(QStringLiteral("^XA^FD@@ExameNumero,1,20@@^FS^XZ"));
    QVERIFY(q.exec());
    // Taken as the ID of the pattern just inserted.
    const int type = scalar(db, QStringLiteral("SELECT MAX(ID_Etiqueta) FROM Padrão_Etiqueta")).toInt();
    // In place of the demo's own buttons.
    QVERIFY(TestDatabases::exec(db, QStringLiteral("DELETE FROM Padrao_Etiqueta_Impressora WHERE Id_Computador = ?"),
                                {Session::current().currentWorkstationId}));
    // Only the slide column is set, so the other buttons of this workstation stay unconfigured;
    // the fourth button's check relies on that.
    q.prepare(QStringLiteral("INSERT INTO Padrao_Etiqueta_Impressora (Id_Computador, Id_Etiqueta_Lamina, Lamina_Impressora) VALUES (?, ?, ?)"));
    q.addBindValue(Session::current().currentWorkstationId);
    q.addBindValue(type);
    q.addBindValue(printer.address());
    QVERIFY(q.exec());

    // MIN picks an existing exam from the demo data; pressing Return in the combo's line edit is
    // what loads it, as the next comparison checks.
    const QString number = scalar(db, QStringLiteral("SELECT MIN(Número_Exame) FROM Exame")).toString();
    auto *list = main->findChild<QComboBox *>(QStringLiteral("DBCombo_Exame"));
    QVERIFY(list);
    list->setEditText(number);
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    QCOMPARE(main->currentExamNumber(), number);

    QToolButton *slide = main->actionButton(QStringLiteral("btnEtiquetaLamina"));
    QVERIFY(slide && slide->isEnabled());
    QTest::mouseClick(slide, Qt::LeftButton);
    // An empty message list shows the click raised no dialog.
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    // Exactly one job, byte for byte: for exam number 000123 the expected payload is
    // ^XA^FD000123^FS^XZ.
    QCOMPARE(printer.jobs(), QList<QByteArray>{QByteArray("^XA^FD") + number.toLatin1() + QByteArray("^FS^XZ")});

    // btnEtiquetaBotao4 has no column set in the row above, so it takes the not-configured path.
    QTest::mouseClick(main->actionButton(QStringLiteral("btnEtiquetaBotao4")), Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Etiqueta Zebra - Botão 4 não foi configurada, acesse Padrão | Etiqueta e configure.")});
    // The unconfigured button must add no job for the listener.
    QVERIFY(printer.jobs().isEmpty());
}

// Creates the application the widgets need and runs the private slots in declaration order.
QTEST_MAIN(tst_LabelButtons)
#include "tst_labelbuttons.moc"
