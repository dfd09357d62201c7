/*
 * Drives the registry window offscreen through RegistryWindow::openForExamField, which shows it
 * modally and returns only once it closes. Each test seeds rows through the fixture and queues a
 * driver with whenShown before that call. The driver copies what it sees into locals, which are
 * compared along with the database afterwards. The fixture writes and loads an ini file that
 * points the panel layouts at the source tree and grants level 2 on each registry right.
 * ScriptedMessageService collects message texts and gives the scripted answers to questions.
 */
#include "app/ConfigReader.h"
#include "app/MessageService.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "patients/billing/frmOperadora.h"
#include "patients/registry/RegistryWindow.h"
#include "patients/registry/frmCadastro.h"
#include "data/schema/SqlNames.h"
#include "BillingFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

// The registry window offscreen, opened as the exam data panel opens it:
// each field's table and layout, a rename carried into the exams (or not),
// a new unit with its checks, a failed save that keeps the typing, the
// password button, removal of the last row and a read-only caller.
class tst_frmCadastro : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void examFieldsOpenTheirRegistry_data();
    void examFieldsOpenTheirRegistry();
    void renameHealthPlan_data();
    void renameHealthPlan();
    void newUnitAndRefusals();
    void failedSaveKeepsTyping();
    void passwordButton();
    void removeLastRow();
    void readOnlyCaller();
    void operatorsFromHealthPlan();
};

namespace {

// Adds to the billing fixture the settings and rights the registry window reads when it opens.
class Fixture : public BillingFixture
{
public:
    explicit Fixture(const QString &engine)
        : BillingFixture(engine)
    {
        // A fixture that failed to set up is left as it is; each test checks isReady itself and
        // stops there.
        if (!isReady())
            return;
        // The ini lives in the temporary directory, so each fixture starts from its own settings
        // file, removed with the directory.
        QSettings ini(m_dir.filePath(QStringLiteral("vellumar.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("MainConnectionString"), QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("x.db")));
        // Panel layouts come from the source tree, which is why initTestCase requires
        // VELLUMAR_SOURCE_DIR.
        ini.setValue(QStringLiteral("PanelLayoutsFolder"), qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/panels/"));
        ini.sync();
        ConfigReader::current().load(m_dir.filePath(QStringLiteral("vellumar.ini")));
        // Level 2 on these eight rights lets the window edit. readOnlyCaller lowers every right to
        // 1 to see the refusals, and operatorsFromHealthPlan expects the same 2 handed on to the
        // operators window.
        for (const char *item : {"CadastrarMedicoRequisitante", "CadastrarResponsavel", "CadastrarSistema", "CadastrarConvenio",
                                 "CadastrarProcedencia", "CadastrarCategoria", "CadastrarTipoExame",
                                 "CadastrarMaterialColetado"})
            setPermission(QString::fromLatin1(item), 2);
    }

private:
    // Holds the ini file for the fixture's lifetime.
    QTemporaryDir m_dir;
};

// Runs `drive` on the registry window once it shows modally, then leaves it
// (cancelling an edit first) so a failed check never leaves it open.
void whenShown(const std::function<void(frmCadastro &)> &drive)
{
    // The zero timer fires only once an event loop runs, which here is the modal loop of the
    // registry window. So whenShown must be called before openForExamField, which blocks until the
    // window closes.
    QTimer::singleShot(0, [drive] {
        auto *w = qobject_cast<frmCadastro *>(QApplication::activeModalWidget());
        if (!w) {
            QFAIL("the registry window did not show");
            return;
        }
        // The guard runs even when a QVERIFY inside drive returns early. Cancelling first matters
        // because btnVoltar is disabled while an edit is open, and without leaving the modal loop
        // openForExamField would not return.
        const auto leave = qScopeGuard([w] {
            if (w->isEditing())
                w->Cancela->click();
            w->btnVoltar->click();
        });
        drive(*w);
    });
}

// Picks the first row whose text matches exactly and returns false when none does, so callers can
// QVERIFY it.
bool selectRow(frmCadastro &w, const QString &text)
{
    const auto items = w.DBList1->findItems(text, Qt::MatchExactly);
    if (items.isEmpty())
        return false;
    w.DBList1->setCurrentItem(items.first());
    return true;
}

// Types into a panel field as a user does, ending with Return.
void typeInto(FieldPanel *p, const QString &field, const QString &text)
{
    // When the field's editor is not a line edit, QVERIFY2 reports the field name and returns from
    // this helper only.
    auto *edit = qobject_cast<QLineEdit *>(p->editor(field));
    QVERIFY2(edit, qPrintable(field));
    edit->setFocus();
    edit->selectAll();
    // Select-all then Delete clears the field for empty text, which keyClicks with nothing to type
    // would not do.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Row texts in list order, for comparing the whole list at once.
QStringList listTexts(const frmCadastro &w)
{
    QStringList texts;
    for (int i = 0; i < w.DBList1->count(); ++i)
        texts << w.DBList1->item(i)->text();
    return texts;
}

} // namespace

void tst_frmCadastro::initTestCase()
{
    // Fixture builds the panel layouts folder from this variable.
    QVERIFY(!qEnvironmentVariableIsEmpty("VELLUMAR_SOURCE_DIR"));
}

void tst_frmCadastro::examFieldsOpenTheirRegistry_data()
{
    // Each row names the exam field passed to openForExamField and the table and panel layout the
    // window is expected to open. It also gives one display value seeded into that table.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("row");
    QTest::newRow("requesting doctor") << "Paciente_Médico" << "Paciente_Médico" << "REQUISITANTE" << "Dr. Lima";
    // The field name and the table differ in some rows, as here and for ID_Sistema and Tipo_Exame.
    QTest::newRow("responsible") << "Patologista_Responsável" << "Patologista" << "PATOLOGISTA" << "Dra. Ana";
    QTest::newRow("system") << "ID_Sistema" << "Sistema" << "SISTEMA" << "Digestório";
    QTest::newRow("health plan") << "Convênio" << "Convênio" << "CONVENIO" << "Plano A";
    QTest::newRow("unit") << "Procedência" << "Procedência" << "PROCEDENCIA" << "LAB";
    QTest::newRow("category") << "Categoria" << "Categoria" << "CATEGORIA" << "AMB";
    QTest::newRow("exam type") << "Tipo_Exame" << "Exame_Tipo" << "EXAME_TIPO" << "Biópsia";
    QTest::newRow("material") << "Material_Coletado" << "Material_Coletado" << "MATERIAL_COLETADO" << "Pele";
    QTest::newRow("extra type") << "Tipo_Exame_Extra" << "Tipo_Exame_Extra" << "TIPO_EXAME_EXTRA" << "Revisão";
}

void tst_frmCadastro::examFieldsOpenTheirRegistry()
{
    QFETCH(QString, field);
    QFETCH(QString, table);
    QFETCH(QString, layout);
    QFETCH(QString, row);
    Fixture fx(QStringLiteral("sqlite"));
    QVERIFY(fx.isReady());
    // The kind for the table gives the display column the seed row is written to; table and column
    // names go through SqlNames::sql before use.
    const RegistryKind kind = RegistryKind::forTable(table);
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(SqlNames::sql(table), SqlNames::sql(kind.displayColumn)), {row}));
    ScriptedMessageService messages;
    QString shownTable, shownLayout;
    QStringList shownRows;
    bool editable = false;
    whenShown([&](frmCadastro &w) {
        shownTable = w.kind().table;
        shownLayout = w.ctlPreferidos1->layoutName();
        shownRows = listTexts(w);
        editable = w.ctlPreferidos1->isEditable();
    });
    QVERIFY(RegistryWindow::openForExamField(nullptr, field));
    // The window must open without any message; the joined texts appear in the failure report.
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(shownTable, table);
    QCOMPARE(shownLayout, layout);
    QCOMPARE(shownRows, QStringList{row});
    QVERIFY(editable);
    // After the window closes, its rsCadastro recordset is expected to be closed as well.
    QVERIFY(!DataEnvironment::instance().recordset(QStringLiteral("rsCadastro"))->isOpen());
}

void tst_frmCadastro::renameHealthPlan_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("yes");
    // Each engine gets one row answering Yes to the rename question and one answering No.
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" yes"))) << e << true;
        QTest::newRow(qPrintable(e + QStringLiteral(" no"))) << e << false;
    }
}

void tst_frmCadastro::renameHealthPlan()
{
    QFETCH(QString, engine);
    QFETCH(bool, yes);
    VL_SCHEMA_FIXTURE(Fixture, fx, engine);
    // The plan name is stored as text in Exame and Exame_BK, so a rename has to be carried into
    // both tables.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Convênio (Convênio) VALUES ('Plano A')")));
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame, Convênio) VALUES ('1', 1, 'Plano A')")));
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Exame_BK (Número_Exame, Tipo_Exame, Convênio) VALUES ('2', 1, 'Plano A')")));
    ScriptedMessageService messages;
    // The scripted answer goes to the question shown when saving the rename.
    messages.answer(yes ? MessageService::Yes : MessageService::No);
    QStringList after;
    bool editing = true;
    whenShown([&](frmCadastro &w) {
        QVERIFY(selectRow(w, QStringLiteral("Plano A")));
        // Typing into the panel starts the edit: Novo turns into Salvar and Voltar stays disabled
        // until the edit ends.
        typeInto(w.ctlPreferidos1, QStringLiteral("Convênio"), QStringLiteral("Plano B"));
        QVERIFY(w.isEditing());
        QCOMPARE(w.Novo->text(), QStringLiteral("&Salvar"));
        QVERIFY(!w.btnVoltar->isEnabled());
        w.Novo->click();
        editing = w.isEditing();
        after = listTexts(w);
    });
    QVERIFY(RegistryWindow::openForExamField(nullptr, QStringLiteral("Convênio")));
    QCOMPARE(messages.texts().value(0),
             QStringLiteral("Ao salvar as alterações no cadastro do convênio 'Plano A', todos os exames que estão associados a ele "
                            "sofrerão as mesmas alterações.\nTem certeza que deseja salvar e alterar todos os exames anteriores?"));
    // Either answer ends the edit. With No, the stored and listed name stays Plano A in all three
    // tables.
    QVERIFY(!editing);
    const QString name = yes ? QStringLiteral("Plano B") : QStringLiteral("Plano A");
    QCOMPARE(after, QStringList{name});
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Convênio FROM Convênio")).toString(), name);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Convênio FROM Exame WHERE Número_Exame = '1'")).toString(), name);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Convênio FROM Exame_BK WHERE Número_Exame = '2'")).toString(), name);
}

void tst_frmCadastro::newUnitAndRefusals()
{
    Fixture fx(QStringLiteral("sqlite"));
    QVERIFY(fx.isReady());
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Procedência (Procedência_Código, Nome, Sair_Impresso) VALUES ('LAB', 'Laboratório', 1)")));
    ScriptedMessageService messages;
    QString cnpjShown;
    bool cnpjFocused = false;
    bool stillEditing = false;
    whenShown([&](frmCadastro &w) {
        // Activation is awaited because the later focus check reads QApplication::focusWidget,
        // which follows the active window.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.Novo->isEnabled());
        w.Novo->click();
        QVERIFY(w.isEditing());
        // A new unit prints by default.
        QCOMPARE(w.ctlPreferidos1->value(QStringLiteral("Sair_Impresso")).toInt(), 1);
        typeInto(w.ctlPreferidos1, QStringLiteral("Procedência_Código"), QStringLiteral("HOSP"));
        typeInto(w.ctlPreferidos1, QStringLiteral("Nome"), QStringLiteral("Hospital"));
        // The save refuses this CNPJ and accepts the second, which differs only in the last digit.
        typeInto(w.ctlPreferidos1, QStringLiteral("CNPJ"), QStringLiteral("11.222.333/0001-82"));
        w.Novo->click();
        // A refused CNPJ keeps the edit open and puts focus on the CNPJ editor, both checked after
        // the window closes.
        stillEditing = w.isEditing();
        cnpjFocused = QApplication::focusWidget() == w.ctlPreferidos1->editor(QStringLiteral("CNPJ"));
        typeInto(w.ctlPreferidos1, QStringLiteral("CNPJ"), QStringLiteral("11.222.333/0001-81"));
        w.Novo->click();
        cnpjShown = w.ctlPreferidos1->value(QStringLiteral("CNPJ")).toString();
    });
    QVERIFY(RegistryWindow::openForExamField(nullptr, QStringLiteral("Procedência")));
    // The message shows the CNPJ with marks removed and is the only one, so the accepted save asks
    // nothing.
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("CPF\\CNPJ '11222333000182' inválido")});
    QVERIFY(stillEditing);
    QVERIFY(cnpjFocused);
    // The panel and the stored row keep the digits without marks.
    QCOMPARE(cnpjShown, QStringLiteral("11222333000181"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT CNPJ FROM Procedência WHERE Procedência_Código = 'HOSP'")).toString(),
             QStringLiteral("11222333000181"));
    // The printing flag saved is the default 1 set by Novo, since the test never types into it.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Sair_Impresso FROM Procedência WHERE Procedência_Código = 'HOSP'")).toInt(), 1);
}

void tst_frmCadastro::failedSaveKeepsTyping()
{
    Fixture fx(QStringLiteral("sqlite"));
    QVERIFY(fx.isReady());
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Categoria (Categoria_Código) VALUES ('AMB')")));
    // The archived exam refers to the category by its code, so renaming the category has to update
    // Exame_BK too.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Exame_BK (Número_Exame, Tipo_Exame, Categoria) VALUES ('2', 1, 'AMB')")));
    // The trigger aborts every update on Exame_BK, making the carry into the archive table fail.
    QVERIFY(fx.exec(QStringLiteral("CREATE TRIGGER vl_refuse BEFORE UPDATE ON Exame_BK BEGIN SELECT RAISE(ABORT, 'bloqueado'); END")));
    ScriptedMessageService messages;
    messages.answer(MessageService::Yes);
    bool editing = false;
    QString typed;
    whenShown([&](frmCadastro &w) {
        QVERIFY(selectRow(w, QStringLiteral("AMB")));
        typeInto(w.ctlPreferidos1, QStringLiteral("Categoria_Código"), QStringLiteral("AMB2"));
        w.Novo->click();
        editing = w.isEditing();
        typed = w.ctlPreferidos1->value(QStringLiteral("Categoria_Código")).toString();
    });
    QVERIFY(RegistryWindow::openForExamField(nullptr, QStringLiteral("Categoria")));
    // Two messages: the rename question, answered Yes, then the archive error, whose number is not
    // compared.
    QCOMPARE(messages.texts().size(), 2);
    QVERIFY2(messages.texts().at(1).startsWith(QStringLiteral("Ao atualizar a tabela de arquivamento'Exame_BK', ocorreu o erro de nº ")),
             qPrintable(messages.texts().at(1)));
    // After the failure the edit stays open with the typed code, and the category row still holds
    // AMB.
    QVERIFY(editing);
    QCOMPARE(typed, QStringLiteral("AMB2"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Categoria_Código FROM Categoria")).toString(), QStringLiteral("AMB"));
}

void tst_frmCadastro::passwordButton()
{
    Fixture fx(QStringLiteral("sqlite"));
    QVERIFY(fx.isReady());
    // Dr. Lima already holds A1A1A1A1, the first password the generator offers.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Paciente_Médico (Paciente_Médico, Senha_Internet) VALUES ('Dr. Lima', 'A1A1A1A1')")));
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Paciente_Médico (Paciente_Médico) VALUES ('Dra. Rosa')")));
    ScriptedMessageService messages;
    messages.answer(MessageService::Yes);
    QString offered;
    whenShown([&](frmCadastro &w) {
        QStringList offers{QStringLiteral("A1A1A1A1"), QStringLiteral("K5K5K5K5")};
        // Each call hands out the next offer in order.
        w.setPasswordGenerator([offers]() mutable { return offers.takeFirst(); });
        QVERIFY(selectRow(w, QStringLiteral("Dra. Rosa")));
        // The field button fills the password and starts an edit, so saving asks the usual rename
        // question, answered Yes.
        w.ctlPreferidos1->fieldButton(QStringLiteral("Senha_Internet"))->click();
        QVERIFY(w.isEditing());
        offered = w.ctlPreferidos1->value(QStringLiteral("Senha_Internet")).toString();
        w.Novo->click();
        QVERIFY(!w.isEditing());
    });
    QVERIFY(RegistryWindow::openForExamField(nullptr, QStringLiteral("Paciente_Médico")));
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY(messages.texts().first().startsWith(QStringLiteral("Ao salvar as alterações no cadastro do requisitante 'Dra. Rosa'")));
    // K5K5K5K5 is the second offer, so the window asked again after the one Dr. Lima already
    // holds.
    QCOMPARE(offered, QStringLiteral("K5K5K5K5"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Senha_Internet FROM Paciente_Médico WHERE Paciente_Médico = 'Dra. Rosa'")).toString(),
             QStringLiteral("K5K5K5K5"));
}

void tst_frmCadastro::removeLastRow()
{
    Fixture fx(QStringLiteral("sqlite"));
    QVERIFY(fx.isReady());
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Material_Coletado (Material_Coletado) VALUES ('Pele')")));
    ScriptedMessageService messages;
    // Ok answers the delete confirmation.
    messages.answer(MessageService::Ok);
    bool removeEnabled = true, editable = true;
    QString value = QStringLiteral("?");
    whenShown([&](frmCadastro &w) {
        QVERIFY(selectRow(w, QStringLiteral("Pele")));
        w.Remove->click();
        removeEnabled = w.Remove->isEnabled();
        editable = w.ctlPreferidos1->isEditable();
        value = w.ctlPreferidos1->value(QStringLiteral("Material_Coletado")).toString();
    });
    QVERIFY(RegistryWindow::openForExamField(nullptr, QStringLiteral("Material_Coletado")));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Tem certeza que deseja apagar 'Pele' ?")});
    // With its only row gone, the window disables Remove and leaves the panel read-only and empty.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Material_Coletado")).toInt(), 0);
    QVERIFY(!removeEnabled);
    QVERIFY(!editable);
    QVERIFY(value.isEmpty());
}

void tst_frmCadastro::readOnlyCaller()
{
    Fixture fx(QStringLiteral("sqlite"));
    QVERIFY(fx.isReady());
    // Lowering every right to 1 turns the fixture's level 2 into view-only.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Permissao SET Permissao = 1")));
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Sistema (Sistema) VALUES ('Digestório')")));
    ScriptedMessageService messages;
    bool novo = true, cancel = true, remove = true, editable = true;
    whenShown([&](frmCadastro &w) {
        novo = w.Novo->isEnabled();
        cancel = w.Cancela->isEnabled();
        remove = w.Remove->isEnabled();
        editable = w.ctlPreferidos1->isEditable();
        // The right is asked again when the action runs.
        w.Remove->setEnabled(true);
        w.Remove->click();
        w.Novo->setEnabled(true);
        w.Novo->click();
        QVERIFY(!w.isEditing());
    });
    QVERIFY(RegistryWindow::openForExamField(nullptr, QStringLiteral("ID_Sistema")));
    // All four controls start disabled. Each forced click brings the same refusal, giving two
    // messages, and no row is removed.
    QVERIFY(!novo && !cancel && !remove && !editable);
    QCOMPARE(messages.texts(), (QStringList{QStringLiteral("Usuário não tem permissão para alterar este cadastro."),
                                            QStringLiteral("Usuário não tem permissão para alterar este cadastro.")}));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Sistema")).toInt(), 1);
}

void tst_frmCadastro::operatorsFromHealthPlan()
{
    Fixture fx(QStringLiteral("sqlite"));
    QVERIFY(fx.isReady());
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Convênio (Convênio, RegistroANS) VALUES ('Plano A', '123456')")));
    const int operatorId = fx.addOperator(QStringLiteral("Operadora A"), QStringLiteral("OpA"), QStringLiteral("123456"));
    ScriptedMessageService messages;
    int shownOperator = -1;
    int shownPermission = -1;
    whenShown([&](frmCadastro &w) {
        QVERIFY(selectRow(w, QStringLiteral("Plano A")));
        // Not while the row is being edited.
        typeInto(w.ctlPreferidos1, QStringLiteral("Convênio"), QStringLiteral("Plano Z"));
        w.ctlPreferidos1->fieldButton(QStringLiteral("RegistroANS"))->click();
        // Cancel drops the typed Plano Z, so the stored name stays Plano A.
        w.Cancela->click();
        // Queued before the second click, this timer runs inside the operators window's modal
        // loop. It reads what that window shows and rejects it so the click returns.
        QTimer::singleShot(0, [&] {
            if (auto *operators = qobject_cast<frmOperadora *>(QApplication::activeModalWidget())) {
                shownPermission = operators->ID_PermissaoTipo();
                auto *list = operators->findChild<QListWidget *>(QStringLiteral("lstOperadoras"));
                // Zero marks a window with no current operator, unlike -1, which means the
                // operators window never showed.
                shownOperator = list && list->currentItem() ? list->currentItem()->data(Qt::UserRole).toInt() : 0;
                operators->reject();
            }
        });
        w.ctlPreferidos1->fieldButton(QStringLiteral("RegistroANS"))->click();
    });
    QVERIFY(RegistryWindow::openForExamField(nullptr, QStringLiteral("Convênio")));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Para acessar o cadastro de operadoras é necessário 'Salvar' ou 'Cancelar' o "
                                                          "registro.")});
    // The operators window gets the caller's level 2 and opens on the operator whose ANS number
    // matches the plan's 123456.
    QCOMPARE(shownPermission, 2);
    QCOMPARE(shownOperator, operatorId);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Convênio FROM Convênio")).toString(), QStringLiteral("Plano A"));
}

// QTEST_MAIN builds the QApplication whose modal widget and focus the drivers read.
QTEST_MAIN(tst_frmCadastro)
#include "tst_frmcadastro.moc"
