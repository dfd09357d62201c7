/*
 * Table-driven tests of StageRules, pure functions with no database. mayAlter decides from six
 * inputs whether a stage may be edited, checking its rules in a fixed order where an earlier rule
 * settles the case before later ones. readyChange says whether setting or clearing the ready mark
 * is refused, and why. refusalText gives the message for each refusal.
 */
#include "report/stages/StageRules.h"

#include <QtTest>

using namespace StageRules;

// Exame_Etapa_Permitir_Alterar and the order rule of the ready mark.
class tst_StageRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mayAlter_data();
    void mayAlter();
    void readyChange_data();
    void readyChange();
    void refusalTexts();
};

// Registers std::optional<bool> so QTest columns can hold it; an empty optional means there is no
// neighbouring stage.
Q_DECLARE_METATYPE(std::optional<bool>)

void tst_StageRules::mayAlter_data()
{
    QTest::addColumn<bool>("afterSigned");
    QTest::addColumn<int>("access");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("examSigned");
    QTest::addColumn<bool>("obeyOrder");
    QTest::addColumn<std::optional<bool>>("previousReady");
    QTest::addColumn<bool>("expected");

    const std::optional<bool> none;
    // Rule 1 wins over everything after it.
    QTest::newRow("1: after-signed permission, ready, signed, read-only")
        << true << int(ReadOnly) << true << true << true << std::optional<bool>(false) << true;
    // Rule 2: level 3 opens a ready stage of a signed exam.
    QTest::newRow("2: level 3, ready and signed") << false << int(AlwaysEditable) << true << true << true
                                                  << std::optional<bool>(false) << true;
    // Rule 3.
    QTest::newRow("3: ready stage") << false << int(Normal) << true << false << false << none << false;
    // An unready stage of a signed exam is refused as well, with no order rule involved.
    QTest::newRow("3: signed exam") << false << int(Normal) << false << true << false << none << false;
    // A ReadOnly level refuses even with nothing ready or signed, because only rules 1 and 2
    // override it.
    QTest::newRow("3: read-only level") << false << int(ReadOnly) << false << false << false << none << false;
    // Rule 4.
    QTest::newRow("4: no order rule, previous not ready") << false << int(Normal) << false << false << false
                                                          << std::optional<bool>(false) << true;
    // Rule 5.
    QTest::newRow("5: order rule, previous ready") << false << int(Normal) << false << false << true
                                                   << std::optional<bool>(true) << true;
    // With the order rule, the stage can be edited only once the stage before it is ready.
    QTest::newRow("5: order rule, previous not ready") << false << int(Normal) << false << false << true
                                                       << std::optional<bool>(false) << false;
    // A first stage has no previous stage, so the order rule cannot block it.
    QTest::newRow("5: order rule, first stage") << false << int(Normal) << false << false << true << none << true;
}

void tst_StageRules::mayAlter()
{
    QFETCH(bool, afterSigned);
    QFETCH(int, access);
    QFETCH(bool, ready);
    QFETCH(bool, examSigned);
    QFETCH(bool, obeyOrder);
    QFETCH(std::optional<bool>, previousReady);
    QFETCH(bool, expected);
    AlterInputs in;
    in.alterAfterSigned = afterSigned;
    in.accessLevel = access;
    in.ready = ready;
    in.examSigned = examSigned;
    in.obeyOrder = obeyOrder;
    in.previousReady = previousReady;
    // The access level travels as an int cast from the enum, matching the int column.
    QCOMPARE(StageRules::mayAlter(in), expected);
}

void tst_StageRules::readyChange_data()
{
    QTest::addColumn<bool>("examSigned");
    QTest::addColumn<bool>("obeyOrder");
    QTest::addColumn<bool>("newReady");
    QTest::addColumn<std::optional<bool>>("previous");
    QTest::addColumn<std::optional<bool>>("next");
    QTest::addColumn<int>("expected");

    const std::optional<bool> none;
    const std::optional<bool> yes(true), no(false);
    // A signed exam refuses any change to the mark; this row sets it, and the neighbours are never
    // looked at.
    QTest::newRow("signed exam refuses either way") << true << false << true << none << none << int(ReadyRefusal::Signed);
    // Without the order rule, neighbours are ignored even with the previous stage not ready and
    // the next one ready.
    QTest::newRow("no order rule") << false << false << true << no << yes << int(ReadyRefusal::None);
    QTest::newRow("mark: previous not ready") << false << true << true << no << none << int(ReadyRefusal::PreviousNotReady);
    QTest::newRow("mark: previous ready") << false << true << true << yes << none << int(ReadyRefusal::None);
    // Marking checks only the previous stage, so a next stage that is not ready does not matter.
    QTest::newRow("mark first stage") << false << true << true << none << no << int(ReadyRefusal::None);
    // Clearing checks only the next stage: clearing is refused while a later stage is still ready.
    QTest::newRow("unmark: next ready") << false << true << false << yes << yes << int(ReadyRefusal::LaterReady);
    QTest::newRow("unmark: next not ready") << false << true << false << yes << no << int(ReadyRefusal::None);
    QTest::newRow("unmark last stage") << false << true << false << yes << none << int(ReadyRefusal::None);
}

void tst_StageRules::readyChange()
{
    QFETCH(bool, examSigned);
    QFETCH(bool, obeyOrder);
    QFETCH(bool, newReady);
    QFETCH(std::optional<bool>, previous);
    QFETCH(std::optional<bool>, next);
    QFETCH(int, expected);
    // The refusal enum is compared as an int because the data column is int.
    QCOMPARE(int(StageRules::readyChange(examSigned, obeyOrder, newReady, previous, next)), expected);
}

void tst_StageRules::refusalTexts()
{
    // None maps to an empty string, so a caller can show the text only when it is not empty.
    QCOMPARE(refusalText(ReadyRefusal::None), QString());
    QCOMPARE(refusalText(ReadyRefusal::Signed), QStringLiteral("Exame está assinado, portanto nenhuma alteração é permitida."));
    QCOMPARE(refusalText(ReadyRefusal::PreviousNotReady),
             QStringLiteral("Este exame está configurado para obedecer a ordem das etapas, portanto para marcar está etapa "
                            "como pronta a anterior já deve estar concluída."));
    QCOMPARE(refusalText(ReadyRefusal::LaterReady),
             QStringLiteral("Este exame está configurado para obedecer a ordem das etapas, portanto não poderá ser marcada "
                            "como não pronta se as etapas posteriores estiverem marcadas como prontas."));
}

QTEST_GUILESS_MAIN(tst_StageRules)
#include "tst_stagerules.moc"
