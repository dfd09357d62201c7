/*
 * Drives the report preview window over copies of the shipped report files placed in a temporary
 * folder. Each test opens a fresh database, fills the tables a report reads, and calls one of the
 * window's print entry points. While the window is up it is inspected through whileModal and
 * closed by its button or by reject. The checks read back what the window loaded (rows, pictures,
 * page count, caption) and the texts the scripted message service caught. The last test also
 * prints from the preview to a CUPS test queue and reads the received job back as a PDF, which
 * needs the test scheduler chosen in initTestCase before any printer lookup.
 */
#include "app/MessageService.h"
#include "components/datalibrary/Recordset.h"
#include "printing/ProtocolReport.h"
#include "printing/frmRPT.h"
#include "printing/labels/LabelSeries.h"
#include "ListReportTools.h"
#include "ProtocolFixture.h"
#include "RawListener.h"
#include "TestCupsQueue.h"
#include "WindowTools.h"

#include <QComboBox>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QtTest>

// The report window over the shipped reports: the preview of a label sheet,
// the protocol's bar code by report name, a missing report, and the
// protocol printed from the preview to a print queue and read back.
class tst_frmRPT : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Before anything asks CUPS for printers.
        m_cups = TestCupsQueue::useTestServer();
        QVERIFY(m_reports.isValid());
        // The report folder of the source tree comes from VELLUMAR_SOURCE_DIR; the copies go to a
        // temporary folder so the tests can use file names the shipped folder does not hold.
        const QString shipped = qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/reports/");
        // The trailing slash matters: missingReport expects the message to join this folder and
        // the file name directly.
        m_folder = m_reports.path() + QLatin1Char('/');
        // The protocol under the name the design writes, another report with its content.
        QVERIFY(QFile::copy(shipped + QStringLiteral("protocolo.rpt"), m_folder + QStringLiteral("PROTOCOLO.RPT")));
        // Ficha.rpt holds the protocol's content under another name, so barCodeByName can show
        // that the bar code follows the report's name and not its content.
        QVERIFY(QFile::copy(shipped + QStringLiteral("protocolo.rpt"), m_folder + QStringLiteral("Ficha.rpt")));
        QVERIFY(QFile::copy(shipped + QStringLiteral("Etiqueta.rpt"), m_folder + QStringLiteral("Etiqueta.rpt")));
    }

    // The label sheet of a user in the preview, maximised, under its caption.
    void labelSheetPreview_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void labelSheetPreview()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        // Worked count: i runs from 1 to 31 and only i == 5 goes to user 8, so user 7, the one
        // bound into the query below, gets exactly 30 labels.
        for (int i = 1; i <= 31; ++i)
            QVERIFY(ExamDb::exec(fresh.db(), QStringLiteral("INSERT INTO Num_Etiqueta (Num_Etiqueta, ID_Usuário) VALUES (?, ?)"),
                                 {QStringLiteral("%1A").arg(i), i == 5 ? 8 : 7}));
        ScriptedMessageService messages;
        frmRPT window(fresh.db(), m_folder);
        QString caption;
        bool maximised = false;
        int pages = 0, rows = 0;
        bool printed = false;
        // The name is asked for in lower case while the file is Etiqueta.rpt, so this run also
        // goes through the lookup that accepts a difference in case only.
        QVERIFY(whileModal<frmRPT>(
            [&] { printed = window.Imprimir_Report(QStringLiteral("etiqueta.rpt"), {LabelSeries::reportQuery(), {7}}, false, false); },
            [&](frmRPT *w) {
                caption = w->windowTitle();
                maximised = w->windowState().testFlag(Qt::WindowMaximized);
                pages = w->preview()->pageCount();
                rows = w->report().rowCount();
                // The caption, state, page count and rows are read first, because the click on the
                // window's own close button ends the modal run.
                QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdFechar")), Qt::LeftButton);
            }));
        QVERIFY(printed);
        QCOMPARE(caption, QStringLiteral("Pré-visualização da Impressão"));
        QVERIFY(maximised);
        // Thirty labels to a sheet.
        QCOMPARE(rows, 30);
        QCOMPARE(pages, 1);
        // Reaching the preview must raise no message at all.
        QVERIFY(messages.texts().isEmpty());
    }

    // A recordset's rows as its filter lets them through, in its order;
    // the recordset stays on its row.
    void recordsetRows_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void recordsetRows()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        for (const QString &label : {QStringLiteral("1A"), QStringLiteral("2A"), QStringLiteral("3A"), QStringLiteral("4A")})
            QVERIFY(ExamDb::exec(fresh.db(), QStringLiteral("INSERT INTO Num_Etiqueta (Num_Etiqueta, ID_Usuário) VALUES (?, 7)"), {label}));
        Recordset rs;
        // The same recordset is printed twice, once as opened and once filtered, so the window
        // must read it as it stands at each call.
        QVERIFY(rs.open(LabelSeries::reportQuery(), fresh.db().connectionName(), {7}));
        QStringList all, filtered;
        frmRPT window(fresh.db(), m_folder);
        auto rowsShown = [&](QStringList *labels) {
            // Each call collects the NUM_ETIQUETA of every row the window loaded and then rejects
            // it; the lambda returns whileModal's result so the caller can verify that the window
            // came up.
            return whileModal<frmRPT>([&] { QVERIFY(window.Imprimir_ReportRS(QStringLiteral("Etiqueta.rpt"), rs, false)); },
                                      [&](frmRPT *w) {
                                          for (const auto &row : w->report().data().rows)
                                              *labels << row.value(QStringLiteral("NUM_ETIQUETA"));
                                          w->reject();
                                      });
        };
        QVERIFY(rowsShown(&all));
        QCOMPARE(all, (QStringList{"1A", "2A", "3A", "4A"}));
        // The filter hides 2A without deleting it; the second print must honour it and keep the
        // remaining order.
        rs.setFilter([](const Recordset &r, int row) {
            return r.rowValue(row, r.fieldIndex(QStringLiteral("Num_Etiqueta"))).toString() != QLatin1String("2A");
        });
        // Position 1 among the filtered rows 1A, 3A, 4A is 3A; the last check shows that printing
        // left the recordset on that row.
        QVERIFY(rs.moveTo(1));
        QVERIFY(rowsShown(&filtered));
        QCOMPARE(filtered, (QStringList{"1A", "3A", "4A"}));
        QCOMPARE(rs.value(QStringLiteral("Num_Etiqueta")).toString(), QStringLiteral("3A"));
    }

    void barCodeByName_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("barCode");
        // Each engine gets three rows: the protocol asked for in lower case, under the file's
        // upper-case name, and as Ficha.rpt with the same content; only the first two expect a bar
        // code.
        for (const QString &engine : TestDatabases::engines()) {
            for (const auto &[name, barCode] : {std::pair{QStringLiteral("protocolo.rpt"), true}, std::pair{QStringLiteral("PROTOCOLO.RPT"), true},
                                                std::pair{QStringLiteral("Ficha.rpt"), false}})
                QTest::addRow("%s, %s", qPrintable(engine), qPrintable(name)) << engine << name << barCode;
        }
    }
    void barCodeByName()
    {
        QFETCH(QString, engine);
        QFETCH(QString, name);
        QFETCH(bool, barCode);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        ProtocolFixture fixture;
        QVERIFY(fixture.add(fresh.db()));
        ScriptedMessageService messages;
        frmRPT window(fresh.db(), m_folder);
        bool hasCode = false;
        QString number;
        QVERIFY(whileModal<frmRPT>(
            [&] {
                window.Imprimir_Report1(name, ProtocolReport::examQuery(ProtocolFixture::Exam), ProtocolReport::clinicQuery(fixture.clinic),
                                        false, ProtocolFixture::Exam);
            },
            [&](frmRPT *w) {
                // A null image under CODIGO_BARRAS means no bar code was made for that report
                // name.
                hasCode = !w->report().data().pictures.value(QStringLiteral("CODIGO_BARRAS")).image.isNull();
                // The exam number is checked in every case, so a missing bar code can only come
                // from the name and not from an empty query.
                number = w->report().data().rows.value(0).value(QStringLiteral("NÚMERO_EXAME"));
                w->reject();
            }));
        QCOMPARE(hasCode, barCode);
        QCOMPARE(number, ProtocolFixture::Exam);
        QVERIFY(messages.texts().isEmpty());
    }

    void missingReport()
    {
        VL_FRESH_DB(fresh, "sqlite");
        VL_SCHEMA(fresh);
        ScriptedMessageService messages;
        frmRPT window(fresh.db(), m_folder);
        bool printed = true;
        // The test expects whileModal to report false here: the window must not come up when the
        // report file is missing.
        QVERIFY(!whileModal<frmRPT>(
            [&] { printed = window.Imprimir_Report1(QStringLiteral("Procedimento.rpt"), {QStringLiteral("SELECT 1"), {}}, {QStringLiteral("SELECT 1"), {}},
                                                    false, QString()); },
            [](frmRPT *w) { w->reject(); }));
        QVERIFY(!printed);
        // The expected text joins m_folder and the requested name with nothing between them, which
        // is why m_folder ends in a slash.
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Não foi localizado o arquivo '") + m_folder + QStringLiteral("Procedimento.rpt'.")});
        QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    }

    // Printed from the preview on the queue chosen there: the job is the
    // PDF of the protocol, titled with the report's name, whose bar code a
    // reader takes back as the exam number.
    void protocolOnAQueue_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void protocolOnAQueue()
    {
        QFETCH(QString, engine);
        // Without the test scheduler the test is skipped, unless TestCupsQueue::required() says it
        // must run, in which case it fails instead.
        if (!m_cups) {
            if (TestCupsQueue::required())
                QFAIL("no CUPS test scheduler");
            QSKIP("no CUPS test scheduler");
        }
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        ProtocolFixture fixture;
        QVERIFY(fixture.add(fresh.db()));
        RawListener listener;
        // The engine and the process id go into the queue name, so the runs for two engines, or
        // two runs on one scheduler, do not share a queue.
        const QString name = QStringLiteral("Protocolo_%1_%2").arg(engine).arg(QCoreApplication::applicationPid());
        TestCupsQueue queue(name, listener.address());
        QVERIFY2(queue.isValid(), qPrintable(queue.error()));

        ScriptedMessageService messages;
        frmRPT window(fresh.db(), m_folder);
        QString chosen;
        bool closed = false;
        QVERIFY(whileModal<frmRPT>(
            [&] {
                window.Imprimir_Report1(QStringLiteral("protocolo.rpt"), ProtocolReport::examQuery(ProtocolFixture::Exam),
                                        ProtocolReport::clinicQuery(fixture.clinic), false, ProtocolFixture::Exam);
            },
            [&](frmRPT *w) {
                // The queue is chosen in the window's own printer list; chosen records whether the
                // list really holds that name.
                w->printerList()->setCurrentText(name);
                chosen = w->printerList()->currentText();
                QTest::mouseClick(w->printButton(), Qt::LeftButton);
                // Printing is expected to close the window; if it stays open, reject ends the
                // modal run so the test reports the failure instead of waiting.
                closed = !w->isVisible();
                if (!closed)
                    w->reject();
            }));
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
        QCOMPARE(chosen, name);
        QVERIFY(closed);
        // The listener is asked for one job, and exactly one must have come in.
        const QList<QByteArray> jobs = listener.jobs(1);
        QCOMPARE(jobs.size(), 1);
        QVERIFY(jobs.first().startsWith("%PDF"));
        // The job is written to a file because the PDF helpers read from a path.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("recebido.pdf"));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jobs.first());
        file.close();
        // The exam number must be found both as text on the page and as the decoded bar code.
        QVERIFY(pdfTexts(pdfWords(pdf)).contains(ProtocolFixture::Exam));
        QCOMPARE(pdfBarCodes(pdf), ProtocolFixture::Exam);
        // The job the queue completed carries the report's file name as its title.
        QCOMPARE(queue.completedTitles(), QStringList{QStringLiteral("protocolo.rpt")});
    }

private:
    // Set once in initTestCase; false means no CUPS test scheduler could be used.
    bool m_cups = false;
    // Holds the report copies for the whole run; m_folder is its path with a trailing slash.
    QTemporaryDir m_reports;
    QString m_folder;
};

QTEST_MAIN(tst_frmRPT)
#include "tst_frmrpt.moc"
