/*
 * Checks the attendance chooser against a patients fixture on each database engine. It seeds exam
 * types for two clinics and a profile that shows all three, then loads four attendances. It drives
 * OK and Cancelar, with the test's own validator standing in for the caller's check, and reads the
 * chosen index back after each click.
 */
#include "app/MessageService.h"
#include "patients/frmAtendimento.h"
#include "PatientsFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

class tst_frmAtendimento : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each registered engine gives one data row, so the test runs once per engine.
    void choosing_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void choosing();
};

namespace {

// Only the code and the exam type code are filled; the chooser matches rows to exam types through
// the type code.
Attendance attendance(const char *code, const char *type)
{
    Attendance a;
    a.code = QString::fromLatin1(code);
    a.examTypeCode = QString::fromLatin1(type);
    return a;
}

} // namespace

void tst_frmAtendimento::choosing()
{
    QFETCH(QString, engine);
    VL_PATIENTS_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    // Type 20 belongs to the other clinic, so AT-1 (TCN) drops out even though the profile shows
    // it. AT-4's RX has no exam type at all.
    fx.addExamType(10, QStringLiteral("Endoscopia"), fx.clinicId, QStringLiteral("END"));
    fx.addExamType(11, QStringLiteral("Ultrassom"), fx.clinicId, QStringLiteral("USG"));
    fx.addExamType(20, QStringLiteral("Tomografia"), fx.otherClinicId, QStringLiteral("TCN"));
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Perfil_TipoExame (ID_Perfil, Id_Tipo_Exame, Exibir) VALUES (?, 10, 1), (?, 11, 1), (?, 20, 1)"),
                    {fx.profileId, fx.profileId, fx.profileId}));

    frmAtendimento w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Selecione o atendimento"));
    QVERIFY(w.visibleTypesLoaded());
    QStringList refused;
    // Accepts only AT-3 and records every other code it is asked about, so the test can see which
    // rows reached the check.
    w.setValidator([&](const Attendance &a) {
        if (a.code == QLatin1String("AT-3"))
            return true;
        refused << a.code;
        return false;
    });
    // Types of another clinic or unmapped are left out; the keys keep the
    // attendance's place in the collection.
    w.Iniciar(QStringLiteral("Ana D'Ávila"), {attendance("AT-1", "TCN"), attendance("AT-2", "USG"), attendance("AT-3", "END"),
                                              attendance("AT-4", "RX")});
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblMensagem"))->text(),
             QStringLiteral("O paciente Ana D'Ávila tem os seguintes atendimentos. Selecione um deles e clique em OK para que o exame "
                            "seja criado."));
    auto *list = w.findChild<QTreeWidget *>(QStringLiteral("lvwAtendimentos"));
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("AT-2"));
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Ultrassom"));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("Endoscopia"));
    auto *ok = w.findChild<QPushButton *>(QStringLiteral("cmdOK"));

    w.show();
    // With no current item, OK warns instead of asking the validator.
    list->clearSelection();
    list->setCurrentItem(nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Selecione um atendimento")});
    QCOMPARE(messages.shown().last().title, QStringLiteral("Atenção!"));

    // An attendance the patient window refuses keeps the window open.
    list->setCurrentItem(list->topLevelItem(0));
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(refused, QStringList{QStringLiteral("AT-2")});
    QVERIFY(w.isVisible());
    QCOMPARE(w.IndexAtendimento(), -1);

    list->setCurrentItem(list->topLevelItem(1));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!w.isVisible());
    // The index counts from one in the collection passed to Iniciar. With AT-1, AT-2, AT-3, AT-4,
    // AT-3 is at 3, though it is the second row shown.
    QCOMPARE(w.IndexAtendimento(), 3);

    // Cancelar forgets any choice.
    w.Iniciar(QStringLiteral("Ana"), {attendance("AT-3", "END")});
    w.show();
    // A new Iniciar clears the previous choice before anything is clicked.
    QCOMPARE(w.IndexAtendimento(), -1);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdCancelar")), Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.IndexAtendimento(), -1);
    // Cancelar both hides the window and leaves the dialog result Rejected.
    QCOMPARE(w.result(), int(QDialog::Rejected));
}

QTEST_MAIN(tst_frmAtendimento)
#include "tst_frmatendimento.moc"
