#include "app/MessageService.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "workspace/ExamWriter.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QtTest>

#include <functional>

namespace {

// Answers like the scripted service, and runs an action when a box shows
// (another workstation fixing things while the question is on screen).
class ActingMessages : public ScriptedMessageService
{
public:
    std::function<void()> onShow;
    Button show(const QString &text, const QString &title, Buttons buttons, Icon icon) override
    {
        if (onShow)
            onShow();
        return ScriptedMessageService::show(text, title, buttons, icon);
    }
};

} // namespace

// Writing the current exam's row: a failed write never loses what the user
// typed, and a retry writes exactly that.
class tst_ExamWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void write_data();
    void write();
};

void tst_ExamWriter::cleanup()
{
    ConnectionHolder::release();
    DataEnvironment::resetInstance();
}

void tst_ExamWriter::write_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("answer");     // "", "no", "retry", "signed meanwhile" or "read signed"
    QTest::addColumn<bool>("written");
    for (const QString &engine : TestDatabases::engines()) {
        QTest::addRow("%s: written at once", qPrintable(engine)) << engine << QString() << true;
        QTest::addRow("%s: failure kept for the user", qPrintable(engine)) << engine << QStringLiteral("no") << false;
        QTest::addRow("%s: retried after the conflict went", qPrintable(engine)) << engine << QStringLiteral("retry") << true;
        // Another workstation signs the exam while the user edits its data.
        QTest::addRow("%s: signed meanwhile", qPrintable(engine)) << engine << QStringLiteral("signed meanwhile") << false;
        // One who may edit signed exams opened it signed.
        QTest::addRow("%s: read signed", qPrintable(engine)) << engine << QStringLiteral("read signed") << true;
    }
}

void tst_ExamWriter::write()
{
    QFETCH(QString, engine);
    QFETCH(QString, answer);
    QFETCH(bool, written);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    const QString connection = fixture.sharedDb().connectionName();
    QVERIFY(ConnectionHolder::setConnection(connection));
    for (const char *number : {"24000001AP", "24000002AP"}) {
        WorkspaceFixture::Exam exam;
        exam.number = QString::fromLatin1(number);
        exam.stages = false;
        QVERIFY(fixture.addExam(exam));
    }
    const bool conflict = answer == QLatin1String("no") || answer == QLatin1String("retry");
    const bool signedMeanwhile = answer == QLatin1String("signed meanwhile");
    if (answer == QLatin1String("read signed"))
        QVERIFY(fixture.exec(QStringLiteral("UPDATE Exame SET Assinatura = 1 WHERE Número_Exame = '24000001AP'")));
    Recordset *exam = DataEnvironment::instance().recordset(QStringLiteral("rsExame"));
    exam->setUpdateTable(QStringLiteral("Exame"), {QStringLiteral("Número_Exame")});
    QVERIFY(exam->open(QStringLiteral("SELECT Exame.* FROM Exame WHERE Número_Exame = ?"), connection,
                       {QStringLiteral("24000001AP")}));
    QSignalSpy rebinds(&DataEnvironment::instance(), &DataEnvironment::rebind);

    // The user's values: a new age, and the responsible of another exam's
    // number, which a unique key refuses while that exam exists.
    QVERIFY(exam->setValue(QStringLiteral("Idade"), QStringLiteral("51")));
    if (conflict)
        QVERIFY(exam->setValue(QStringLiteral("Número_Exame"), QStringLiteral("24000002AP")));
    if (signedMeanwhile)
        QVERIFY(fixture.exec(QStringLiteral("UPDATE Exame SET Assinatura = 1 WHERE Número_Exame = '24000001AP'")));

    ActingMessages messages;
    if (answer == QLatin1String("no")) {
        messages.answer(MessageService::No);
    } else if (answer == QLatin1String("retry")) {
        messages.answer(MessageService::Yes);
        messages.onShow = [&fixture] { fixture.exec(QStringLiteral("DELETE FROM Exame WHERE Número_Exame = '24000002AP'")); };
    }
    QCOMPARE(ExamWriter::Update_Exame(exam), written);

    if (signedMeanwhile) {
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Exame está assinado, portanto nenhuma alteração é permitida.")});
    } else if (!conflict) {
        QVERIFY(messages.shown().isEmpty());
    } else {
        QCOMPARE(messages.shown().size(), 1);
        const QString text = messages.lastText();
        QVERIFY2(text.startsWith(QStringLiteral("Ao salvar o exame ocorreu o erro \n\n")), qPrintable(text));
        QVERIFY(text.endsWith(QStringLiteral("\n\nDeseja tentar novamente?")));
        QCOMPARE(messages.shown().first().buttons, MessageService::Buttons(MessageService::Yes | MessageService::No));
        QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    }
    const QString stored = conflict ? QStringLiteral("24000002AP") : QStringLiteral("24000001AP");
    if (written) {
        QCOMPARE(fixture.scalar(QStringLiteral("SELECT Idade FROM Exame WHERE Número_Exame = ?"), {stored}), 51);
        QCOMPARE(exam->editMode(), Recordset::EditMode::None);
        QVERIFY(rebinds.contains(QVariantList{QStringLiteral("EXAME")}));
    } else {
        // Nothing was stored and nothing was dropped: the window stays editing
        // with the user's values.
        QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Idade = '51'")), 0);
        QCOMPARE(exam->editMode(), Recordset::EditMode::Edit);
        QCOMPARE(exam->value(QStringLiteral("Idade")).toString(), QStringLiteral("51"));
        QCOMPARE(exam->value(QStringLiteral("Número_Exame")).toString(), stored);
        QVERIFY(rebinds.isEmpty());
    }
}

QTEST_GUILESS_MAIN(tst_ExamWriter)
#include "tst_examwriter.moc"
