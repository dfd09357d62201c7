/*
 * Tests the operators window offscreen, built directly rather than through a caller. Each test
 * seeds a billing fixture and opens the window with Iniciar or IniciarComIdConvenio. It drives the
 * window by clicks and keys on children found by object name. It then checks the window's flags,
 * the messages collected by ScriptedMessageService and the Operadora rows. All but digitsOnly run
 * once per engine.
 */
#include "app/MessageService.h"
#include "patients/billing/frmOperadora.h"
#include "BillingFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

// The operators window offscreen, through its widgets: digits-only boxes,
// adding, the health-plan link on confirm, the refusals while editing, and a
// view-only caller.
class tst_frmOperadora : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void digitsOnly_data();
    void digitsOnly();
    // One data row per engine.
    void addThenLinkHealthPlan_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void addThenLinkHealthPlan();
    void refusedSaveFocusesField_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void refusedSaveFocusesField();
    void leavingRefusedWhileEditing_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void leavingRefusedWhileEditing();
    void viewOnlyCaller_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void viewOnlyCaller();
};

namespace {

template <typename T>
T *child(QWidget &w, const QString &name)
{
    // A missing child stops the whole run with qFatal rather than failing one test, since every
    // later step would use the pointer.
    T *found = w.findChild<T *>(name);
    if (!found)
        qFatal("no %s", qPrintable(name));
    return found;
}

QLineEdit *box(QWidget &w, int index)
{
    // Boxes are named txtCadastro_ followed by their index; box 0 is the field the save calls
    // 'Razão social' and box 2 takes the ANS number.
    return child<QLineEdit>(w, QStringLiteral("txtCadastro_%1").arg(index));
}

void click(QWidget &w, const char *name)
{
    QTest::mouseClick(child<QPushButton>(w, QString::fromLatin1(name)), Qt::LeftButton);
}

} // namespace

void tst_frmOperadora::digitsOnly_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Each row gives a box index, whether the text is pasted or typed, the input and the text the
    // box must end with.
    QTest::newRow("ANS typed") << 2 << false << QStringLiteral("12a34") << QStringLiteral("1234");
    QTest::newRow("ANS pasted") << 2 << true << QStringLiteral("12a34") << QStringLiteral("1234");
    // Non-digits are dropped before the length limit: 12-34-56-78 leaves 12345678, and the ANS box
    // keeps the first six, 123456.
    QTest::newRow("ANS pasted past six digits") << 2 << true << QStringLiteral("12-34-56-78") << QStringLiteral("123456");
    QTest::newRow("CNPJ pasted with marks") << 3 << true << QStringLiteral("12.345.678/0001-99") << QStringLiteral("12345678000199");
    QTest::newRow("CEP typed") << 9 << false << QStringLiteral("01310-100") << QStringLiteral("01310100");
    QTest::newRow("phone typed") << 11 << false << QStringLiteral("(11) 3333") << QStringLiteral("113333");
    // Box 0 has no digit filter, so pasted letters stay.
    QTest::newRow("name keeps letters") << 0 << true << QStringLiteral("12a34") << QStringLiteral("12a34");
}

void tst_frmOperadora::digitsOnly()
{
    QFETCH(int, index);
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    VL_BILLING_FIXTURE(fx, QStringLiteral("sqlite"));
    ScriptedMessageService messages;
    frmOperadora w;
    w.show();
    // Adicionar opens a new record so the boxes take input; the next check confirms the box is
    // enabled.
    click(w, "cmdAdicionar");
    QLineEdit *target = box(w, index);
    QVERIFY(target->isEnabled());
    if (paste) {
        // Going through the system clipboard exercises the box's paste path as well as typing.
        QApplication::clipboard()->setText(input);
        target->setFocus();
        target->paste();
    } else {
        QTest::keyClicks(target, input);
    }
    QCOMPARE(target->text(), expected);
}

void tst_frmOperadora::addThenLinkHealthPlan()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Convênio (Convênio, RegistroANS) VALUES ('Unimed', '123456')")));
    const int healthPlan = fx.lastId(QStringLiteral("Convênio"), QStringLiteral("ID_Convênio"));

    // Opened from a health plan whose ANS number matches no operator.
    frmOperadora w;
    // Operator id 0 opens with none loaded, for the given plan; no operator carries its ANS
    // number, so the list is empty.
    w.IniciarComIdConvenio(0, healthPlan);
    w.show();
    auto *list = child<QListWidget>(w, QStringLiteral("lstOperadoras"));
    QCOMPARE(list->count(), 0);
    auto *add = child<QPushButton>(w, QStringLiteral("cmdAdicionar"));
    QCOMPARE(add->text(), QStringLiteral("&Adicionar"));
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(add->text(), QStringLiteral("&Salvar"));
    // While adding, the button reads Salvar and carries the tag NOVO, and the list is disabled.
    QCOMPARE(add->property("tag").toString(), QStringLiteral("NOVO"));
    QVERIFY(!list->isEnabled());
    QTest::keyClicks(box(w, 0), QStringLiteral("Unimed Sul Cooperativa"));
    QTest::keyClicks(box(w, 2), QStringLiteral("123456"));
    auto *uf = child<QComboBox>(w, QStringLiteral("cboUF"));
    QCOMPARE(uf->count(), 4);  // blank, MG, RJ, SP
    uf->setCurrentIndex(uf->findText(QStringLiteral("RJ")));
    QTest::mouseClick(add, Qt::LeftButton);
    // Any message shown means the save was refused; its text is printed on failure.
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.lastText()));
    QCOMPARE(add->text(), QStringLiteral("&Adicionar"));
    QVERIFY(w.AlgumRegistroAlterado());
    const int id = fx.scalar(QStringLiteral("SELECT IdOperadora FROM Operadora WHERE RegistroANS = '123456'")).toInt();
    QVERIFY(id > 0);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT UF FROM Operadora WHERE IdOperadora = ?"), {id}).toString(), QStringLiteral("RJ"));
    // Adding did not link it yet.
    QVERIFY(fx.scalar(QStringLiteral("SELECT Id_Convenio FROM Operadora WHERE IdOperadora = ?"), {id}).isNull());
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Unimed Sul Cooperativa"));

    // Confirmar writes the plan link to the saved operator and closes with SaiuPeloOK set.
    click(w, "cmdConfirmar");
    QVERIFY(w.SaiuPeloOK());
    QVERIFY(!w.isVisible());
    QCOMPARE(w.OperadoraClasse().id(), id);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Id_Convenio FROM Operadora WHERE IdOperadora = ?"), {id}).toInt(), healthPlan);
    QVERIFY(messages.shown().isEmpty());
}

void tst_frmOperadora::refusedSaveFocusesField()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const int id = fx.addOperator(QStringLiteral("Vida Saúde S.A."), QStringLiteral("Vida"), QStringLiteral("654321"));
    frmOperadora w;
    w.Iniciar(id);
    w.show();
    // Activation lets the focus check after the refused save read the focused box.
    QApplication::setActiveWindow(&w);
    QCOMPARE(box(w, 0)->text(), QStringLiteral("Vida Saúde S.A."));
    // Changing a field of the loaded operator starts editing.
    box(w, 0)->selectAll();
    QTest::keyClick(box(w, 0), Qt::Key_Delete);
    QVERIFY(w.isEditing());
    // Saving with the required name empty is refused with the -1 code text. The edit stays open
    // and focus moves to the name box, while the stored row is untouched.
    click(w, "cmdAdicionar");
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("O registro não foi atualizado pelo seguinte motivo:\n\n-1 - "
                                                         "O campo 'Razão social' deve ser preenchido.")});
    QVERIFY(w.isEditing());
    QCOMPARE(QApplication::focusWidget(), box(w, 0));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT RazaoSocial FROM Operadora WHERE IdOperadora = ?"), {id}).toString(),
             QStringLiteral("Vida Saúde S.A."));

    // Cancelling brings the stored values back.
    click(w, "cmdCancelar");
    QVERIFY(!w.isEditing());
    QCOMPARE(box(w, 0)->text(), QStringLiteral("Vida Saúde S.A."));
}

void tst_frmOperadora::leavingRefusedWhileEditing()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Convênio (Convênio) VALUES ('Vida')")));
    const int healthPlan = fx.lastId(QStringLiteral("Convênio"), QStringLiteral("ID_Convênio"));
    const int id = fx.addOperator(QStringLiteral("Vida Saúde S.A."), QStringLiteral("Vida"), QStringLiteral("654321"));
    frmOperadora w;
    w.IniciarComIdConvenio(id, healthPlan);
    w.show();
    // Typing into box 1 starts an edit on the loaded operator.
    QTest::keyClicks(box(w, 1), QStringLiteral(" Mais"));
    QVERIFY(w.isEditing());
    const QString refusal = QStringLiteral("Antes de fechar o formulário, salve ou cancele o cadastro.");
    // Confirmar, the window's own close button and close() are each refused with the same text
    // while editing. So the window stays open and no link is written.
    click(w, "cmdConfirmar");
    click(w, "cmdCancelarJanela");
    w.close();
    QCOMPARE(messages.texts(), (QStringList{refusal, refusal, refusal}));
    QVERIFY(w.isVisible());
    QVERIFY(w.isEditing());
    QVERIFY(!w.SaiuPeloOK());
    QVERIFY(fx.scalar(QStringLiteral("SELECT Id_Convenio FROM Operadora WHERE IdOperadora = ?"), {id}).isNull());

    // After the edit is cancelled, the window closes without OK and without a further message.
    click(w, "cmdCancelar");
    click(w, "cmdCancelarJanela");
    QVERIFY(!w.isVisible());
    QVERIFY(!w.SaiuPeloOK());
    QCOMPARE(messages.shown().size(), 3);
}

void tst_frmOperadora::viewOnlyCaller()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Convênio (Convênio) VALUES ('Vida')")));
    const int healthPlan = fx.lastId(QStringLiteral("Convênio"), QStringLiteral("ID_Convênio"));
    const int id = fx.addOperator(QStringLiteral("Vida Saúde S.A."), QStringLiteral("Vida"), QStringLiteral("654321"));
    frmOperadora w;
    // Permission level 1 is set before loading, giving the view-only state checked next.
    w.setID_PermissaoTipo(1);
    w.IniciarComIdConvenio(id, healthPlan);
    w.show();
    auto *add = child<QPushButton>(w, QStringLiteral("cmdAdicionar"));
    QVERIFY(!add->isEnabled());
    // Keys reach the box but change nothing, and never start editing.
    QTest::keyClicks(box(w, 1), QStringLiteral("X"));
    QCOMPARE(box(w, 1)->text(), QStringLiteral("Vida"));
    QVERIFY(!w.isEditing());
    // The handler refuses on its own, whatever the button's state.
    QMetaObject::invokeMethod(add, "clicked", Q_ARG(bool, false));
    QVERIFY(!w.isEditing());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Operadora")).toInt(), 1);

    // Confirmar still closes with SaiuPeloOK but links nothing and reports no change.
    click(w, "cmdConfirmar");
    QVERIFY(w.SaiuPeloOK());
    QVERIFY(fx.scalar(QStringLiteral("SELECT Id_Convenio FROM Operadora WHERE IdOperadora = ?"), {id}).isNull());
    QVERIFY(!w.AlgumRegistroAlterado());
    QVERIFY(messages.shown().isEmpty());
}

// QTEST_MAIN builds the QApplication that the clipboard and focus checks rely on.
QTEST_MAIN(tst_frmOperadora)
#include "tst_frmoperadora.moc"
