/*
 * Drives the registry windows from the main window's exam panel on each database engine, and
 * checks both what the windows show and what ends up in the database. Each step clicks a panel
 * field button, and whileModal answers the frmCadastro dialog that opens by selecting or typing
 * values and pressing Novo. The three steps share one logged-in main window and one seeded
 * database, so each later step relies on what the earlier ones left behind, such as the new type
 * being offered in Tipo_Exame. The texts the program shows are read from ScriptedMessageService
 * and cleared between steps.
 */
#include "app/demo/DemoClinic.h"
#include "app/MessageService.h"
#include "components/fieldpanel/FieldPanel.h"
#include "patients/frmPaciente.h"
#include "patients/registry/frmCadastro.h"
#include "workspace/frmPrincipal.h"
#include "workspace/ProgramWindows.h"
#include "StartupFixture.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using TestDatabases::scalar;

namespace {

// A null window gives nullptr instead of a call on null, so callers can pass a window that may not
// exist.
template<typename T> T *child(QObject *window, const char *name)
{
    return window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// Runs `act` on the first modal window of type T that opens while `trigger` runs.
template<typename T> bool whileModal(const std::function<void()> &trigger, const std::function<void(T *)> &act)
{
    // Becomes the return value, so callers can QVERIFY that the dialog opened or, with a negation,
    // that it did not.
    bool seen = false;
    QTimer answerer;
    // Polls every 5 ms: while trigger sits inside a modal dialog's nested event loop, this timer
    // still fires there, and that is how act runs while the dialog is open.
    answerer.setInterval(5);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto *window = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!window)
            return;
        // Stopped before act, so act runs once and may itself open and answer further modals
        // without this timer catching them.
        answerer.stop();
        seen = true;
        act(window);
        // Only a frmCadastro that act left open is closed here (Cancela first if it is editing,
        // then btnVoltar); without this, trigger would not return. Act must close any other type
        // itself.
        if (window->isVisible()) {
            if (auto *registry = qobject_cast<frmCadastro *>(window)) {
                if (registry->isEditing())
                    registry->Cancela->click();
                registry->btnVoltar->click();
            }
        }
    });
    answerer.start();
    trigger();
    return seen;
}

void typeInto(FieldPanel *p, const QString &field, const QString &text)
{
    // A field whose editor is not a QLineEdit gets nothing typed, and no error is reported.
    auto *edit = qobject_cast<QLineEdit *>(p->editor(field));
    if (!edit)
        return;
    edit->setFocus();
    // Accented letters have no key of their own in the test keyboard.
    edit->selectAll();
    // Insert replaces the selection, so for example "Saúde Vida" becomes "Saúde Vida Mais" rather
    // than both joined.
    edit->insert(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

void select(frmCadastro *w, const QString &text)
{
    // Exact match only; with no match the current item is left as it was, so later clicks act on
    // whatever was already selected.
    const auto items = w->DBList1->findItems(text, Qt::MatchExactly);
    if (!items.isEmpty())
        w->DBList1->setCurrentItem(items.first());
}

QString shown(const ScriptedMessageService &messages)
{
    // Joins every text with '|', so two messages "a" and "b" read "a|b" in a failure report.
    return messages.texts().join(QLatin1Char('|'));
}

} // namespace

// The registries as a user of the demo clinic meets them from the exam data
// panel: a health plan renamed from an open exam (the panel, the live and
// the archived exams follow), a new exam type and an exam of it, and a
// requesting doctor's internet password.
class tst_RegistryPath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Configuration the program writes under XDG_CONFIG_HOME goes to the temporary m_home, which
    // lives as long as the test object.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8()); }
    // Runs after each engine row, so the next row starts without the previous program's windows.
    void cleanup() { endProgram(m_windows); }
    void fromTheExamPanel_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void fromTheExamPanel();

private:
    QTemporaryDir m_home;
    // Filled by logInThroughWindows and emptied by endProgram in cleanup.
    std::unique_ptr<ProgramWindows> m_windows;
};

void tst_RegistryPath::fromTheExamPanel()
{
    QFETCH(QString, engine);
    StartupFixture fixture(engine);
    // A fixture that failed to prepare the engine stops the row with its own error text.
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    DemoClinic::Folders folders;
    QVERIFY2(fixture.seedDemoClinic(&folders), qPrintable(fixture.error()));
    const QSqlDatabase db = fixture.sharedDb();
    ScriptedMessageService messages;
    // Null means the login failed; the messages shown during it are the failure text.
    frmPrincipal *main = logInThroughWindows(fixture, m_windows, DemoClinic::physicianLogin(),
                                             QString::fromLatin1(StartupFixture::DemoPhysicianPassword));
    QVERIFY2(main, qPrintable(shown(messages)));
    FieldPanel *panel = main->panel();

    // 1. An exam of "Saúde Vida" is open; its plan is renamed from the panel.
    const QString number =
        scalar(db, QStringLiteral("SELECT MIN(Número_Exame) FROM Exame WHERE Convênio = ?"), {QStringLiteral("Saúde Vida")}).toString();
    // Empty means the demo data has no exam of that plan.
    QVERIFY(!number.isEmpty());
    auto *list = child<QComboBox>(main, "DBCombo_Exame");
    list->setEditText(number);
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    // Typing the number and pressing Return must make it the open exam before its plan is renamed.
    QCOMPARE(main->currentExamNumber(), number);
    // Counted before the rename; after it, the same number of live exams must carry the new name,
    // e.g. 3 before gives 3 under "Saúde Vida Mais".
    const int live = scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Convênio = ?"), {QStringLiteral("Saúde Vida")}).toInt();
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame_BK WHERE Convênio = ?"), {QStringLiteral("Saúde Vida")}).toInt(), 1);
    QVERIFY(whileModal<frmCadastro>([&] { QTest::mouseClick(panel->fieldButton(QStringLiteral("Convênio")), Qt::LeftButton); },
                                    [&](frmCadastro *w) {
                                        select(w, QStringLiteral("Saúde Vida"));
                                        typeInto(w->ctlPreferidos1, QStringLiteral("Convênio"), QStringLiteral("Saúde Vida Mais"));
                                        w->Novo->click();
                                    }));
    // Exactly one message is expected, and it must name the old plan; the rest of its text is not
    // checked.
    QVERIFY2(messages.texts().size() == 1 && messages.texts().first().contains(QStringLiteral("do convênio 'Saúde Vida'")),
             qPrintable(shown(messages)));
    messages.clear();
    QCOMPARE(panel->value(QStringLiteral("Convênio")).toString(), QStringLiteral("Saúde Vida Mais"));
    // The rename must not leave the main window in editing mode.
    QVERIFY(!main->isEditing());
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Convênio = ?"), {QStringLiteral("Saúde Vida Mais")}).toInt(), live);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame_BK WHERE Convênio = ?"), {QStringLiteral("Saúde Vida Mais")}).toInt(), 1);

    // 2. A new exam type: "cp" is the cytology's abbreviation already; "co" is free.
    int typeKey = 0;
    QString refusal;
    // The abbreviation "cp" is refused first and the refusal is captured inside act; the type is
    // then saved with "co" and its key is read back from the field Código_Tipo.
    QVERIFY(whileModal<frmCadastro>([&] { QTest::mouseClick(panel->fieldButton(QStringLiteral("Tipo_Exame")), Qt::LeftButton); },
                                    [&](frmCadastro *w) {
                                        w->Novo->click();
                                        typeInto(w->ctlPreferidos1, QStringLiteral("Exame_Tipo"), QStringLiteral("Colposcopia"));
                                        typeInto(w->ctlPreferidos1, QStringLiteral("Sigla"), QStringLiteral("cp"));
                                        w->Novo->click();
                                        refusal = messages.lastText();
                                        typeInto(w->ctlPreferidos1, QStringLiteral("Sigla"), QStringLiteral("co"));
                                        w->Novo->click();
                                        typeKey = w->ctlPreferidos1->value(QStringLiteral("Código_Tipo")).toInt();
                                    }));
    QCOMPARE(refusal, QStringLiteral("Sigla já cadastrada, altere e tente outra vez."));
    // Only the refusal is shown, so the successful save produces no message.
    QCOMPARE(messages.texts().size(), 1);
    messages.clear();
    // A save that did not happen leaves typeKey at 0, which fails here too.
    QVERIFY(typeKey > 6);
    // The abbreviation typed in lowercase is stored in uppercase.
    QCOMPARE(scalar(db, QStringLiteral("SELECT Sigla FROM Exame_Tipo WHERE Id_Exame_Tipo = ?"), {typeKey}).toString(), QStringLiteral("CO"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT Código_Tipo FROM Exame_Tipo WHERE Id_Exame_Tipo = ?"), {typeKey}).toInt(), typeKey);
    // Saving a type also creates exactly one row of required fields for it.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Padrão_Campos_Obrigatórios WHERE ID_Tipo_Exame = ?"), {typeKey}).toInt(), 1);

    // An exam of the new type, for a demo patient, its number typed.
    const int patient = scalar(db, QStringLiteral("SELECT MIN(ID_Paciente) FROM Paciente")).toInt();
    // Novo opens frmPaciente; its list is narrowed to the one patient and cmdOK picks it. Nothing
    // is verified here, because the editing check after it covers the outcome.
    whileModal<frmPaciente>([&] { QTest::mouseClick(child<QPushButton>(main, "Novo"), Qt::LeftButton); },
                            [&](frmPaciente *patients) {
                                patients->Paciente_Lista_Atualizar(
                                    QStringLiteral("SELECT ID_Paciente, Nome_Completo FROM Paciente WHERE ID_Paciente = ?"), {patient});
                                QTest::mouseClick(child<QPushButton>(patients, "cmdOK"), Qt::LeftButton);
                            });
    // Makes the main window active again after the patient dialog closes, before its editors are
    // used.
    QApplication::setActiveWindow(main->window());
    QVERIFY(main->isEditing());
    auto *type = qobject_cast<QComboBox *>(panel->editor(QStringLiteral("Tipo_Exame")));
    QVERIFY(type);
    const int index = type->findText(QStringLiteral("Colposcopia"));
    QVERIFY(index >= 0);
    type->setCurrentIndex(index);
    // In Qt, setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
    // handling that a user's choice would trigger.
    Q_EMIT type->activated(index);
    typeInto(panel, QStringLiteral("Número_Exame"), QStringLiteral("000001CO"));
    QTest::mouseClick(child<QPushButton>(main, "Novo"), Qt::LeftButton);
    // Novo saves the new exam; if the main window is still editing, the messages shown explain
    // why.
    QVERIFY2(!main->isEditing(), qPrintable(shown(messages)));
    QCOMPARE(scalar(db, QStringLiteral("SELECT Tipo_Exame FROM Exame WHERE Número_Exame = '000001CO'")).toInt(), typeKey);
    messages.clear();

    // 3. A requesting doctor gets an internet password.
    const QString doctor = QStringLiteral("Marcos Vinícius Teixeira");
    // The Senha_Internet button is clicked, then Novo. The stored password must be four
    // letter-digit pairs (for example A1B2C3D4) and is printed if it is not.
    QVERIFY(whileModal<frmCadastro>([&] { QTest::mouseClick(panel->fieldButton(QStringLiteral("Paciente_Médico")), Qt::LeftButton); },
                                    [&](frmCadastro *w) {
                                        select(w, doctor);
                                        w->ctlPreferidos1->fieldButton(QStringLiteral("Senha_Internet"))->click();
                                        w->Novo->click();
                                    }));
    const QString password =
        scalar(db, QStringLiteral("SELECT Senha_Internet FROM Paciente_Médico WHERE Paciente_Médico = ?"), {doctor}).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^([A-Z][0-9]){4}$")).match(password).hasMatch(), qPrintable(password));
}

// QTEST_MAIN creates the QApplication the modal windows need; the moc include is required because
// the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(tst_RegistryPath)
#include "tst_registrypath.moc"
