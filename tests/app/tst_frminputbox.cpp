/*
 * Drives the modal text prompt through its real child widgets, found by object name, while a
 * ScriptedMessageService records the refusal warnings instead of showing them. start checks the
 * prompt's state before and after Iniciar. answers replays each row of answers_data from a
 * zero-delay timer, so the clicks run inside exec's event loop, then checks what the prompt
 * reports once it has closed. The names lblCaption, txtInput, cmdOK and cmdCancelar must match the
 * form's objects, or child returns null.
 */
#include "app/frmInputBox.h"
#include "app/MessageService.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The text prompt through its real widgets: a blank text is refused, "OK"
// returns what was typed, "Cancelar" and Esc return nothing.
class tst_frmInputBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void start();
    void answers_data();
    void answers();
};

namespace {

// Qt's findChild searches all descendants of window recursively and returns null when no object of
// type T has that name.
template<typename T> T *child(QWidget *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

} // namespace

void tst_frmInputBox::start()
{
    frmInputBox box;
    // Loaded empty and unmasked.
    QVERIFY(box.Titulo().isEmpty());
    QVERIFY(box.Descricao().isEmpty());
    QVERIFY(!box.ESenha());
    QVERIFY(!box.OK());
    // The third argument true asks for masked input, which the test sees as ESenha and a Password
    // echo mode on the field.
    box.Iniciar(QStringLiteral("Atenção!"), QStringLiteral("Digite a senha do certificado:"), true);
    QCOMPARE(box.windowTitle(), QStringLiteral("Atenção!"));
    QCOMPARE(child<QLabel>(&box, "lblCaption")->text(), QStringLiteral("Digite a senha do certificado:"));
    QVERIFY(child<QLabel>(&box, "lblCaption")->wordWrap());
    QVERIFY(box.ESenha());
    QCOMPARE(child<QLineEdit>(&box, "txtInput")->echoMode(), QLineEdit::Password);
    // As the default button, OK is the one Enter in the dialog presses.
    QVERIFY(child<QPushButton>(&box, "cmdOK")->isDefault());
}

void tst_frmInputBox::answers_data()
{
    QTest::addColumn<QStringList>("typed");     // what is typed before each "OK"
    QTest::addColumn<QString>("finish");        // "ok", "cancel" or "esc" after them
    // refusals is how many blank "OK" clicks must each raise the warning; ok and returned are what
    // OK() and TextoRetorno() must report after the prompt closes.
    QTest::addColumn<int>("refusals");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("returned");
    // Blanks around the text are kept, so " s3nha " comes back unchanged.
    QTest::newRow("text") << QStringList{QStringLiteral(" s3nha ")} << QString() << 0 << true << QStringLiteral(" s3nha ");
    QTest::newRow("empty refused, then text") << QStringList{QString(), QStringLiteral("abc")} << QString() << 1 << true
                                              << QStringLiteral("abc");
    // A text of spaces only counts as blank and is refused like an empty one.
    QTest::newRow("spaces refused, then cancel") << QStringList{QStringLiteral("   ")} << QStringLiteral("cancel") << 1 << false
                                                 << QString();
    QTest::newRow("nothing typed, esc") << QStringList() << QStringLiteral("esc") << 0 << false << QString();
    // "cancel typed" puts text in the field just before Cancelar, to show that cancelling discards
    // it and clears the field.
    QTest::newRow("typed, then cancel") << QStringList() << QStringLiteral("cancel typed") << 0 << false << QString();
}

void tst_frmInputBox::answers()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, finish);
    QFETCH(int, refusals);
    QFETCH(bool, ok);
    QFETCH(QString, returned);
    // While this exists, the prompt's warnings are recorded here rather than shown, and they can
    // be read back after exec returns.
    ScriptedMessageService messages;
    frmInputBox box;
    box.Iniciar(QStringLiteral("Atenção!"), QStringLiteral("Senha:"), false);
    auto *input = child<QLineEdit>(&box, "txtInput");
    QStringList visibleAfterRefusal;
    // exec blocks in its own event loop, so the scripted clicks are queued to run once that loop
    // starts; a zero-delay timer fires on its first pass.
    QTimer::singleShot(0, &box, [&] {
        for (const QString &text : typed) {
            input->setText(text);
            QTest::mouseClick(child<QPushButton>(&box, "cmdOK"), Qt::LeftButton);
            // A refused click leaves the dialog visible, so each text recorded here stands for one
            // refusal.
            if (box.isVisible())
                visibleAfterRefusal << text;
        }
        if (finish == QLatin1String("cancel typed"))
            input->setText(QStringLiteral("não vale"));
        if (finish.startsWith(QLatin1String("cancel")))
            QTest::mouseClick(child<QPushButton>(&box, "cmdCancelar"), Qt::LeftButton);
        else if (finish == QLatin1String("esc"))
            QTest::keyClick(input, Qt::Key_Escape);
    });
    // Returns only once a click or Esc has closed the prompt; every row ends with OK on a text,
    // with Cancelar or with Esc.
    box.exec();
    // The warning must match exactly, once per refusal; QStringList(n, s) holds n copies of s, so
    // zero refusals expects no message at all.
    QCOMPARE(messages.texts(), QStringList(refusals, QStringLiteral("É obrigatório o preenchimento do texto para clicar  em 'OK', "
                                                                    "caso deseje deixar o texto em branco, clique em 'Cancelar''")));
    for (const auto &shown : messages.shown())
        QCOMPARE(shown.title, QStringLiteral("Atenção!"));
    // A refused "OK" leaves the prompt up.
    QCOMPARE(visibleAfterRefusal.size(), refusals);
    QVERIFY(!box.isVisible());
    QCOMPARE(box.OK(), ok);
    QCOMPARE(box.TextoRetorno(), returned);
    // A cancelled prompt also empties its field, which the "cancel typed" row relies on.
    if (!ok)
        QVERIFY(input->text().isEmpty());
}

QTEST_MAIN(tst_frmInputBox)
#include "tst_frminputbox.moc"
