/*
 * Exercises the static steps of NewExam that create an exam: working out the next automatic number
 * of a type, checking a typed number, checking the panel's fields before saving, filling default
 * values from a patient, and writing the new exam with its stages, responsible, page and images.
 * Data-driven tests run once per engine from TestDatabases, each row building its own
 * WorkspaceFixture, and text() reads single values back with NULL and missing rows told apart.
 * Tests that set ConnectionHolder rely on cleanup() to release it after every row. saveChecks
 * needs no database and starts from validPanel().
 */
#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/text/RtfDocuments.h"
#include "patients/PatientRecord.h"
#include "workspace/NewExam.h"
#include "TestDatabases.h"
#include "TestFolders.h"
#include "WorkspaceFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The text of the first row of a one-column query; a null value as "<null>".
QString text(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    // Values are bound positionally in list order, matching the ? placeholders of sql.
    for (const QVariant &v : binds)
        q.addBindValue(v);
    // A failed statement and an empty result both give "<no row>", so a comparison against an
    // expected value still fails visibly instead of matching an empty string.
    if (!q.exec() || !q.next())
        return QStringLiteral("<no row>");
    // Only the first column of the first row is read; a SQL NULL becomes "<null>" so it differs
    // from an empty text.
    return q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString();
}

// A panel that passes every check of "Salvar" for type 1.
NewExam::Panel validPanel()
{
    // The dates agree with each other: collection on 08/03 before the exam on 10/03/2025, and a
    // birth on the leap day 29/02/2000 giving age 25 by the 20/03/2025 used in saveChecks.
    // Optional fields such as Data_Saída, Data_Mestruação and QTD_CH are left empty and still pass
    // the "all valid" row.
    NewExam::Panel panel;
    // Keys are stored upper-cased, which is why saveChecks upper-cases the field it changes; the
    // caption falls back to the field name, so a refusal for Patologista_Responsável names the
    // field itself while Procedência is named 'Procedência do exame'.
    const auto set = [&panel](const QString &field, const QVariant &value, const QString &caption = QString()) {
        panel.insert(field.toUpper(), NewExam::PanelField{value, true, caption.isEmpty() ? field : caption});
    };
    set(QStringLiteral("Tipo_Exame"), 1, QStringLiteral("Tipo de Exame"));
    set(QStringLiteral("Número_Exame"), QStringLiteral("123AP"), QStringLiteral("Número de Exame"));
    set(QStringLiteral("Data_Exame"), QStringLiteral("10/03/2025"));
    set(QStringLiteral("Data_Saída"), QString());
    set(QStringLiteral("Patologista_Responsável"), QStringLiteral("Dra. Ana Lima"));
    set(QStringLiteral("Data_Mestruação"), QString());
    set(QStringLiteral("Data_coleta"), QStringLiteral("08/03/2025"));
    set(QStringLiteral("Sexo"), QStringLiteral("F"));
    set(QStringLiteral("Data_Nascimento"), QStringLiteral("29/02/2000"));
    set(QStringLiteral("Idade"), QStringLiteral("25"));
    set(QStringLiteral("ID_FaturarPor"), 1);
    set(QStringLiteral("Convênio"), QStringLiteral("Unimed"));
    set(QStringLiteral("ID_Cliente"), 1, QStringLiteral("Logotipo"));
    set(QStringLiteral("QTD_CH"), QString());
    set(QStringLiteral("QTD_EXAMES"), QStringLiteral("2"));
    set(QStringLiteral("Valor_Exame"), QStringLiteral("0"));
    set(QStringLiteral("Procedência"), QString(), QStringLiteral("Procedência do exame"));
    // All five output flags start at 0 and only SAIR_IMPRESSO is then turned on, so the panel has
    // exactly one output; the "no output" row clears it and the "one output is enough" row moves
    // it to SAIR_SITE.
    for (const char *out : {"Sair_Impresso", "Sair_EmailProcedência", "Sair_EmailPaciente", "Sair_EmailRequisitante", "Sair_Site"})
        set(QString::fromUtf8(out), 0);
    panel[QStringLiteral("SAIR_IMPRESSO")].value = 1;
    return panel;
}

} // namespace

// Creating an exam: its number from the counter or typed, the checks of
// "Salvar" in their order, and the rows a new exam is written with.
class tst_NewExam : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void automaticNumber_data();
    void automaticNumber();
    void typedNumber_data();
    void typedNumber();
    void saveChecks_data();
    void saveChecks();
    void defaults_data();
    void defaults();
    void create_data();
    void create();
    void createFailureKeepsNothing_data();
    void createGoesOnAfterResponsibleFailure_data();
    void createGoesOnAfterResponsibleFailure();
    void createFailureKeepsNothing();
};

// Runs after every data row; releasing the holder and resetting DataEnvironment keeps a connection
// set by one row from outliving that row's fixture.
void tst_NewExam::cleanup()
{
    ConnectionHolder::release();
    DataEnvironment::resetInstance();
}

void tst_NewExam::automaticNumber_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("automatic");
    QTest::addColumn<QVariant>("year");        // Ano_Atual
    QTest::addColumn<QVariant>("last");        // Último_Número
    QTest::addColumn<int>("restart");          // Zera_Numeração
    QTest::addColumn<QVariant>("initial");     // Número_Inicial
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("storedYear");
    QTest::addColumn<QString>("storedLast");
    // A null QVariant that still carries the QString type, so it binds as NULL in the UPDATE
    // below.
    const QVariant none(QMetaType::fromType<QString>());
    for (const QString &engine : TestDatabases::engines()) {
        const QByteArray engineName = engine.toLatin1();
        const char *e = engineName.constData();
        // Every row calls automaticNumber for 15 June 2024 on type 1, whose code is AP. The number
        // is the two-digit year, the counter in six digits and the code, so a last number of
        // 000041 from 2023 without restart gives 24 + 000042 + AP.
        QTest::addRow("%s: new year goes on counting", e)
            << engine << 1 << QVariant(QStringLiteral("2023")) << QVariant(QStringLiteral("000041")) << 0 << none
            << QStringLiteral("24000042AP") << QStringLiteral("2024") << QStringLiteral("000042");
        // With Zera_Numeração set, a change of year starts again from Número_Inicial, here 1,
        // stored as 000001.
        QTest::addRow("%s: new year restarts at the initial number", e)
            << engine << 1 << QVariant(QStringLiteral("2023")) << QVariant(QStringLiteral("000041")) << 1
            << QVariant(QStringLiteral("1")) << QStringLiteral("24000001AP") << QStringLiteral("2024") << QStringLiteral("000001");
        QTest::addRow("%s: restart without initial number starts at 1", e)
            << engine << 1 << QVariant(QStringLiteral("2023")) << QVariant(QStringLiteral("000041")) << 1 << none
            << QStringLiteral("24000001AP") << QStringLiteral("2024") << QStringLiteral("000001");
        // When Ano_Atual is NULL the stored Último_Número is used as it stands rather than
        // increased, giving 24000000AP.
        QTest::addRow("%s: first use takes the stored number itself", e)
            << engine << 1 << none << QVariant(QStringLiteral("000000")) << 0 << none << QStringLiteral("24000000AP")
            << QStringLiteral("2024") << QStringLiteral("000000");
        // Within the same year the restart flag has no effect: 000041 becomes 000042.
        QTest::addRow("%s: same year adds one", e)
            << engine << 1 << QVariant(QStringLiteral("2024")) << QVariant(QStringLiteral("000041")) << 1
            << QVariant(QStringLiteral("1")) << QStringLiteral("24000042AP") << QStringLiteral("2024") << QStringLiteral("000042");
        QTest::addRow("%s: same year without a last number", e)
            << engine << 1 << QVariant(QStringLiteral("2024")) << none << 0 << none << QStringLiteral("24000001AP")
            << QStringLiteral("2024") << QStringLiteral("000001");
        // Without Numeração_Automática the result is an empty string, and the stored year and
        // counter are left as they were.
        QTest::addRow("%s: type without automatic numbering", e)
            << engine << 0 << QVariant(QStringLiteral("2023")) << QVariant(QStringLiteral("000041")) << 0 << none
            << QString() << QStringLiteral("2023") << QStringLiteral("000041");
    }
}

void tst_NewExam::automaticNumber()
{
    QFETCH(QString, engine);
    QFETCH(int, automatic);
    QFETCH(QVariant, year);
    QFETCH(QVariant, last);
    QFETCH(int, restart);
    QFETCH(QVariant, initial);
    QFETCH(QString, number);
    QFETCH(QString, storedYear);
    QFETCH(QString, storedLast);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    // Only type 1 is rewritten, with this row's counter settings.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE Exame_Tipo SET Numeração_Automática = ?, Ano_Atual = ?, Último_Número = ?, "
                                        "Zera_Numeração = ?, Número_Inicial = ? WHERE Código_Tipo = 1"),
                         {automatic, year, last, restart, initial}));
    const QSqlDatabase db = fixture.sharedDb();
    QString error;
    // The error text must stay empty in every row, including the one that returns no number.
    QCOMPARE(NewExam::automaticNumber(db, 1, QDate(2024, 6, 15), &error), number);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The stored year and counter are read back to show what the next call would start from.
    QCOMPARE(text(db, QStringLiteral("SELECT Ano_Atual FROM Exame_Tipo WHERE Código_Tipo = 1")), storedYear);
    QCOMPARE(text(db, QStringLiteral("SELECT Último_Número FROM Exame_Tipo WHERE Código_Tipo = 1")), storedLast);
    // The code of the type is read, never written.
    QCOMPARE(text(db, QStringLiteral("SELECT Sigla FROM Exame_Tipo WHERE Código_Tipo = 1")), QStringLiteral("AP"));
}

void tst_NewExam::typedNumber_data()
{
    using R = NewExam::NumberCheck::Result;
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("number");      // completed number, or the message
    QTest::addColumn<QString>("focus");
    for (const QString &engine : TestDatabases::engines()) {
        const QByteArray engineName = engine.toLatin1();
        const char *e = engineName.constData();
        // Type 1 has code AP and type 2 CP. A typed code at the end is recognised in any case and
        // written in capitals; text without it keeps its own case and gets the code appended, so
        // 'ab' becomes 'abAP'.
        QTest::addRow("%s: code typed in lower case", e) << engine << QStringLiteral("123ap") << 1 << int(R::Ok) << QStringLiteral("123AP") << QString();
        QTest::addRow("%s: code appended", e) << engine << QStringLiteral("123") << 1 << int(R::Ok) << QStringLiteral("123AP") << QString();
        QTest::addRow("%s: blanks around", e) << engine << QStringLiteral(" 77cp ") << 2 << int(R::Ok) << QStringLiteral("77CP") << QString();
        QTest::addRow("%s: short text keeps its case", e) << engine << QStringLiteral("ab") << 1 << int(R::Ok) << QStringLiteral("abAP") << QString();
        // Type 0 is refused as no type chosen, with the focus on the type field rather than the
        // number.
        QTest::addRow("%s: no type chosen", e) << engine << QStringLiteral("123") << 0 << int(R::NoType) << QStringLiteral("Escolha um tipo de exame.") << QStringLiteral("Tipo_Exame");
        // Blanks alone count as empty.
        QTest::addRow("%s: empty", e) << engine << QStringLiteral("  ") << 1 << int(R::Empty) << QStringLiteral("Digite o número do exame.") << QStringLiteral("Número_Exame");
        // Each of these has a blank, punctuation, a bracket, a tab or a control character between
        // digits and must be refused. The literals are split after \x01 and \x7f so the following
        // 3 is not read as part of the hex escape.
        for (const char *bad : {"12 3", "12.3", "12/3", "12'3", "12*3", "12?3", "1[2]3", "12{3}", "12\t3", "12\x01" "3", "12\x7f" "3"}) {
            // Row names go through toHtmlEscaped, and a tab is written as <tab> so the tag stays
            // on one line.
            QTest::addRow("%s: refused %s", e, qPrintable(QString::fromLatin1(bad).toHtmlEscaped().replace(QLatin1Char('\t'), QStringLiteral("<tab>"))))
                << engine << QString::fromLatin1(bad) << 1 << int(R::Invalid) << QStringLiteral("Código do exame inválido.")
                << QStringLiteral("Número_Exame");
        }
        // The number is the key of every exam table, whatever the type of the exam holding it.
        QTest::addRow("%s: used by an exam of another type", e) << engine << QStringLiteral("555ap") << 1 << int(R::Duplicate)
                                                              << QStringLiteral("Exame já cadastrado.") << QStringLiteral("Número_Exame");
        // 556 becomes 556AP, the number of the exam added with the default type.
        QTest::addRow("%s: used by an exam of the type", e) << engine << QStringLiteral("556") << 1 << int(R::Duplicate)
                                                            << QStringLiteral("Exame já cadastrado.") << QStringLiteral("Número_Exame");
    }
}

void tst_NewExam::typedNumber()
{
    using R = NewExam::NumberCheck::Result;
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(int, type);
    QFETCH(int, result);
    QFETCH(QString, number);
    QFETCH(QString, focus);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    // Two exams are stored before checking, 555AP of type 2 and 556AP of the default type, both
    // without stages; the two duplicate rows collide with them.
    WorkspaceFixture::Exam other;
    other.number = QStringLiteral("555AP");
    other.type = 2;
    other.stages = false;
    QVERIFY(fixture.addExam(other));
    WorkspaceFixture::Exam same;
    same.number = QStringLiteral("556AP");
    same.stages = false;
    QVERIFY(fixture.addExam(same));

    const NewExam::NumberCheck check = NewExam::checkTypedNumber(fixture.sharedDb(), typed, type);
    // For a refusal, the number column holds the expected message. The title must be Atenção!, and
    // cancels() must be true for Invalid and Duplicate only, not for NoType or Empty.
    QCOMPARE(int(check.result), result);
    if (R(result) == R::Ok) {
        QCOMPARE(check.number, number);
        QVERIFY(!check.refusal.refused());
    } else {
        QCOMPARE(check.refusal.text, number);
        QCOMPARE(check.refusal.title, QStringLiteral("Atenção!"));
        QCOMPARE(check.refusal.field, focus);
        QCOMPARE(check.cancels(), R(result) == R::Invalid || R(result) == R::Duplicate);
    }
}

// Each row changes one field of validPanel(), optionally marks fields mandatory, and expects
// either no refusal or the first one checkSave meets, with its message and the field to focus. The
// order is part of what is checked: in "mandatory field before the dates" both an empty mandatory
// Procedência and a nonexistent exam date are present, and the mandatory message wins.
void tst_NewExam::saveChecks_data()
{
    QTest::addColumn<QString>("field");       // the field changed, empty for none
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("confirmed");      // the number was confirmed
    QTest::addColumn<QStringList>("mandatory");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QStringList none;
    const QString date = QStringLiteral("Para salvar, digite a data corretamente.");
    QTest::newRow("all valid") << QString() << QVariant() << true << none << QString() << QString();
    QTest::newRow("no type") << QStringLiteral("Tipo_Exame") << QVariant(0) << true << none
                             << QStringLiteral("Escolha um tipo de exame.") << QStringLiteral("Tipo_Exame");
    // An unconfirmed number is refused with the same message as an empty one.
    QTest::newRow("number not confirmed") << QString() << QVariant() << false << none
                                          << QStringLiteral("Digite o número do exame e pressione a tecla ENTER.") << QStringLiteral("Número_Exame");
    QTest::newRow("number empty") << QStringLiteral("Número_Exame") << QVariant(QString()) << true << none
                                  << QStringLiteral("Digite o número do exame e pressione a tecla ENTER.") << QStringLiteral("Número_Exame");
    QTest::newRow("mandatory field empty")
        << QStringLiteral("Procedência") << QVariant(QString()) << true << QStringList{QStringLiteral("Procedência")}
        << QStringLiteral("O campo 'Procedência do exame' está configurado como campo obrigatório, portanto, antes de salvar o exame, "
                          "preencha corretamente o mesmo.")
        << QStringLiteral("Procedência");
    QTest::newRow("mandatory field before the dates")
        << QStringLiteral("Data_Exame") << QVariant(QStringLiteral("31/02/2025")) << true << QStringList{QStringLiteral("Procedência")}
        << QStringLiteral("O campo 'Procedência do exame' está configurado como campo obrigatório, portanto, antes de salvar o exame, "
                          "preencha corretamente o mesmo.")
        << QStringLiteral("Procedência");
    QTest::newRow("exam date") << QStringLiteral("Data_Exame") << QVariant(QStringLiteral("31/02/2025")) << true << none << date
                               << QStringLiteral("Data_Exame");
    // Month 13 makes the date nonexistent, so it is refused like 31/02 above.
    QTest::newRow("exit date") << QStringLiteral("Data_Saída") << QVariant(QStringLiteral("2025-13-01")) << true << none << date
                               << QStringLiteral("Data_Saída");
    // 09/03/2025 is one day before the exam date of 10/03/2025 in validPanel().
    QTest::newRow("exit before the exam") << QStringLiteral("Data_Saída") << QVariant(QStringLiteral("09/03/2025")) << true << none
                                          << QStringLiteral("Data de saída menor que data do exame.") << QStringLiteral("Data_Saída");
    // Data_Exame is mandatory too but valid, so only the empty responsible is refused, named by
    // its field name because validPanel() gives it no caption.
    QTest::newRow("responsible mandatory") << QStringLiteral("Patologista_Responsável") << QVariant(QString()) << true
                                           << QStringList{QStringLiteral("Data_Exame"), QStringLiteral("Patologista_Responsável")}
                                           << QStringLiteral("O campo 'Patologista_Responsável' está configurado como campo obrigatório, "
                                                             "portanto, antes de salvar o exame, preencha corretamente o mesmo.")
                                           << QStringLiteral("Patologista_Responsável");
    QTest::newRow("menstruation invalid") << QStringLiteral("Data_Mestruação") << QVariant(QStringLiteral("40/01/2025")) << true << none
                                          << QStringLiteral("Para salvar, digite o D.U.M. corretamente.") << QStringLiteral("Data_Mestruação");
    // 11/03/2025 is one day after the exam date.
    QTest::newRow("menstruation after the exam") << QStringLiteral("Data_Mestruação") << QVariant(QStringLiteral("11/03/2025")) << true << none
                                                 << QStringLiteral("A data do campo D.U.M. não pode ser posterior à data do exame.")
                                                 << QStringLiteral("Data_Mestruação");
    QTest::newRow("collection invalid") << QStringLiteral("Data_coleta") << QVariant(QStringLiteral("ontem")) << true << none
                                        << QStringLiteral("Para salvar, digite a data de coleta corretamente.") << QStringLiteral("Data_coleta");
    // Written as ISO text the date is still read, and 11 March 2025 is after the exam.
    QTest::newRow("collection after the exam") << QStringLiteral("Data_coleta") << QVariant(QStringLiteral("2025-03-11")) << true << none
                                               << QStringLiteral("A data de coleta não pode ser posterior à data do exame.")
                                               << QStringLiteral("Data_coleta");
    QTest::newRow("sex") << QStringLiteral("Sexo") << QVariant(QStringLiteral("X")) << true << none
                         << QStringLiteral("Para salvar, especifique o sexo do paciente") << QStringLiteral("Sexo");
    // 2001 is not a leap year, so 29 February does not exist.
    QTest::newRow("birth invalid") << QStringLiteral("Data_Nascimento") << QVariant(QStringLiteral("29/02/2001")) << true << none
                                   << QStringLiteral("Para salvar, digite a data de nascimento corretamente.") << QStringLiteral("Data_Nascimento");
    // Compared with the 20/03/2025 passed to checkSave as today, this is one day later.
    QTest::newRow("birth after today") << QStringLiteral("Data_Nascimento") << QVariant(QStringLiteral("21/03/2025")) << true << none
                                       << QStringLiteral("A data de nascimento não pode ser posterior à data de hoje.")
                                       << QStringLiteral("Data_Nascimento");
    QTest::newRow("age") << QStringLiteral("Idade") << QVariant(QStringLiteral("vinte")) << true << none
                         << QStringLiteral("Para salvar, digite a idade corretamente.") << QStringLiteral("Idade");
    // The value 1 already in validPanel() passes until faturarPor is required; then it is refused
    // as 'Não se aplica'.
    QTest::newRow("billing mandatory and not applicable")
        << QStringLiteral("ID_FaturarPor") << QVariant(1) << true << QStringList{QStringLiteral("FaturarPor")}
        << QStringLiteral("Como o campo 'Faturar Por' está marcado como obrigatório deve-se escolher um valor diferente de 'Não se aplica'.")
        << QStringLiteral("ID_FaturarPor");
    // A single blank counts as empty for a mandatory field.
    QTest::newRow("health plan mandatory") << QStringLiteral("Convênio") << QVariant(QStringLiteral(" ")) << true
                                           << QStringList{QStringLiteral("Convênio")}
                                           << QStringLiteral("O campo 'Convênio' está configurado como campo obrigatório, portanto, antes "
                                                             "de salvar o exame, preencha corretamente o mesmo.")
                                           << QStringLiteral("Convênio");
    // A null client is refused without being in the mandatory list.
    QTest::newRow("client always") << QStringLiteral("ID_Cliente") << QVariant() << true << none
                                   << QStringLiteral("Escolha um logotipo na lista.") << QStringLiteral("ID_Cliente");
    QTest::newRow("CH") << QStringLiteral("QTD_CH") << QVariant(QStringLiteral("dez")) << true << none
                        << QStringLiteral("Para salvar, digite corretamente a quantidade de CH") << QStringLiteral("QTD_CH");
    QTest::newRow("exams") << QStringLiteral("QTD_EXAMES") << QVariant(QStringLiteral("2x")) << true << none
                           << QStringLiteral("Para salvar, digite corretamente a quantidade de exames.") << QStringLiteral("QTD_EXAMES");
    // An empty value is refused here, although the empty QTD_CH of validPanel() passes.
    QTest::newRow("value") << QStringLiteral("Valor_Exame") << QVariant(QString()) << true << none
                           << QStringLiteral("O valor do exame deve ser numérico.") << QStringLiteral("Valor_Exame");
    QTest::newRow("no output") << QStringLiteral("Sair_Impresso") << QVariant(0) << true << none
                               << QStringLiteral("É obrigatório configurar ao menos um tipo de saída para o exame.")
                               << QStringLiteral("Sair_Impresso");
    // Same change as "no output", but saveChecks also turns SAIR_SITE on for this tag, leaving one
    // output set.
    QTest::newRow("one output is enough") << QStringLiteral("Sair_Impresso") << QVariant(0) << true << none << QString() << QString();
}

void tst_NewExam::saveChecks()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, confirmed);
    QFETCH(QStringList, mandatory);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    NewExam::Panel panel = validPanel();
    if (!field.isEmpty())
        panel[field.toUpper()].value = value;
    // SAIR_SITE is turned on only for this tag, after the field change has turned SAIR_IMPRESSO
    // off.
    if (QByteArray(QTest::currentDataTag()) == "one output is enough")
        panel[QStringLiteral("SAIR_SITE")].value = 1;
    NewExam::Mandatory required;
    for (const QString &name : mandatory) {
        // FaturarPor is not a name in the field list but its own flag in NewExam::Mandatory.
        if (name == QLatin1String("FaturarPor"))
            required.faturarPor = true;
        else
            required.fields << name;
    }
    // Today is fixed at 20/03/2025 so the birth-date rows do not depend on the clock.
    const NewExam::Refusal refusal = NewExam::checkSave(panel, confirmed, required, 0, QDate(2025, 3, 20));
    QCOMPARE(refusal.text, message);
    QCOMPARE(refusal.field, focus);
    // The title is only checked when a refusal is expected.
    if (!message.isEmpty())
        QCOMPARE(refusal.title, QStringLiteral("Atenção!"));
}

void tst_NewExam::defaults_data()
{
    TestDatabases::addEngineColumn();
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("age");
    QTest::addColumn<bool>("repeat");
    for (const QString &engine : TestDatabases::engines()) {
        const QByteArray engineName = engine.toLatin1();
        const char *e = engineName.constData();
        // The patient in defaults() was born on 29/02/2000. In 2025, which has no 29 February, the
        // age goes up on 1 March: 24 on the 28th and 25 on the 1st. In 2024 it goes up on the 29th
        // itself, so the day before is still 23. The repeat column alternates so each engine
        // covers both settings of RepeteResponsavel.
        QTest::addRow("%s: day before the 1 March birthday", e) << engine << QDate(2025, 2, 28) << QStringLiteral("24") << true;
        QTest::addRow("%s: on the 1 March birthday", e) << engine << QDate(2025, 3, 1) << QStringLiteral("25") << false;
        QTest::addRow("%s: leap year birthday", e) << engine << QDate(2024, 2, 29) << QStringLiteral("24") << true;
        QTest::addRow("%s: day before in a leap year", e) << engine << QDate(2024, 2, 28) << QStringLiteral("23") << false;
    }
}

void tst_NewExam::defaults()
{
    QFETCH(QString, engine);
    QFETCH(QDate, today);
    QFETCH(QString, age);
    QFETCH(bool, repeat);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    // The fixture's shared connection is handed to ConnectionHolder before the patient is loaded;
    // cleanup() releases it after the row.
    QVERIFY(ConnectionHolder::setConnection(fixture.sharedDb().connectionName()));
    // The apostrophe in the surname goes in as a bound value. ID_Convenio_Plano 0 is expected back
    // as a NULL default, and PVEmailAvisar and PVPermitirVisualizar come back as
    // PVPacienteEmailAvisar and PVPacientePermitirVisualizar.
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Paciente (Nome, Nome_Último, Nome_Completo, Sexo, Data_Nascimento, Estado, "
                                        "Peso, ID_Convenio_Plano, PVEmailAvisar, PVPermitirVisualizar) "
                                        "VALUES (?, ?, ?, 'F', ?, 'sp', 61.5, 0, 1, 0)"),
                         {QStringLiteral("Maria"), QStringLiteral("d'Ávila"), QStringLiteral("Maria d'Ávila"), QDate(2000, 2, 29)}));
    const int patientId = fixture.scalar(QStringLiteral("SELECT MAX(ID_Paciente) FROM Paciente"));
    // This user's RepeteResponsavel decides whether the last responsible pathologist kept in the
    // store is offered again.
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Padrao_Varios (ID_Usuario, RepeteResponsavel) VALUES (?, ?)"),
                         {fixture.userId(), repeat ? 1 : 0}));
    SettingsStore store;
    // LastClient in the store is expected back as ID_Cliente.
    store.setText(SettingKeys::LastClient, QString::number(fixture.clientId()));
    store.setText(SettingKeys::LastResponsiblePathologist, QStringLiteral("Dra. Ana Lima"));
    PatientRecord patient;
    QVERIFY(patient.load(patientId));

    const NewExam::Values values = NewExam::defaults(fixture.sharedDb(), patient, fixture.userId(), store, today);
    // The values are walked as field and value pairs and put in a hash so each field can be looked
    // up by name.
    QHash<QString, QVariant> byName;
    for (const auto &[field, value] : values)
        byName.insert(field, value);
    QCOMPARE(byName.value(QStringLiteral("Idade")).toString(), age);
    QCOMPARE(byName.value(QStringLiteral("Paciente")).toString(), QStringLiteral("Maria d'Ávila"));
    QCOMPARE(byName.value(QStringLiteral("Data_Nascimento")).toDate(), QDate(2000, 2, 29));
    QCOMPARE(byName.value(QStringLiteral("Data_Exame")).toDate(), today);
    QCOMPARE(byName.value(QStringLiteral("ID_Paciente")).toInt(), patientId);
    QCOMPARE(byName.value(QStringLiteral("ID_Cliente")).toInt(), fixture.clientId());
    QCOMPARE(byName.value(QStringLiteral("Sair_Impresso")).toInt(), 1);
    QCOMPARE(byName.value(QStringLiteral("ID_FaturarPor")).toInt(), 1);
    QCOMPARE(byName.value(QStringLiteral("Valor_Exame")).toInt(), 0);
    QVERIFY(byName.contains(QStringLiteral("ID_Convenio_Plano")));
    QVERIFY(byName.value(QStringLiteral("ID_Convenio_Plano")).isNull());
    QCOMPARE(byName.value(QStringLiteral("PVPacienteEmailAvisar")).toInt(), 1);
    QCOMPARE(byName.value(QStringLiteral("PVPacientePermitirVisualizar")).toInt(), 0);
    // The responsible is present only when RepeteResponsavel is 1, and then it is the name kept in
    // the store.
    QCOMPARE(byName.contains(QStringLiteral("Patologista_Responsável")), repeat);
    if (repeat)
        QCOMPARE(byName.value(QStringLiteral("Patologista_Responsável")).toString(), QStringLiteral("Dra. Ana Lima"));
}

void tst_NewExam::create_data()
{
    TestDatabases::addEngineColumn();
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("stages");
    QTest::addColumn<QStringList>("images");    // stored names of the exam's images
    for (const QString &engine : TestDatabases::engines()) {
        const QByteArray engineName = engine.toLatin1();
        const char *e = engineName.constData();
        // The number is 880001 plus the type's code, and images are named after it with a
        // three-digit sequence from 001. Type 1 gets three stages and one reference image, type 3
        // one drawing each for Vulva and Quadrante, and type 5 neither.
        QTest::addRow("%s: type 1 with its stages and a reference image", e)
            << engine << 1 << 3 << QStringList{QStringLiteral("880001AP001.jpg")};
        QTest::addRow("%s: type 3 with two drawings", e)
            << engine << 3 << 0 << QStringList{QStringLiteral("880001CO001.jpg"), QStringLiteral("880001CO002.jpg")};
        QTest::addRow("%s: type 5 without images", e) << engine << 5 << 0 << QStringList();
    }
}

void tst_NewExam::create()
{
    QFETCH(QString, engine);
    QFETCH(int, type);
    QFETCH(int, stages);
    QFETCH(QStringList, images);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(ConnectionHolder::setConnection(fixture.sharedDb().connectionName()));

    // special holds the drawings of type 3 and typeImages the reference images of type 1; all are
    // small red JPEG files written here.
    const QString special = fixture.folder() + QStringLiteral("especiais/");
    const QString typeImages = fixture.folder() + QStringLiteral("tipos/");
    QVERIFY(QDir().mkpath(special));
    QVERIFY(QDir().mkpath(typeImages));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (const QString &file : {special + QStringLiteral("Vulva.jpg"), special + QStringLiteral("Vulva1.jpg"),
                                special + QStringLiteral("Quadrante.jpg"), typeImages + QStringLiteral("mama.jpg")})
        QVERIFY(picture.save(file));
    // Only Vulva and Quadrante are enabled, so Vulva1.jpg is on disk but must not be copied.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE Exame_Tipo SET Colposcópico_Vulva = 1, Colposcópico_Vulva1 = 0, "
                                        "Colposcópico_Quadrante = 1 WHERE Código_Tipo = 3")));
    // Type 1: one reference image inserted on creation, one whose file is
    // missing and one that is only offered.
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Exame_Tipo_Imagem (ID_Exame_Tipo, Imagem, InserirAoCriarExame) VALUES "
                                        "(1, 'mama.jpg', 1), (1, 'ausente.jpg', 1), (1, 'mama.jpg', 0)")));
    // The code suffix follows the type passed to create: AP for 1, CO for 3, CI otherwise.
    const QString number = QStringLiteral("880001") + (type == 1 ? QStringLiteral("AP") : type == 3 ? QStringLiteral("CO") : QStringLiteral("CI"));

    // Keys are in mixed case and Campo_Inexistente names no column; create must still succeed with
    // no warnings.
    NewExam::Values values{
        {QStringLiteral("PACIENTE"), QStringLiteral("Maria d'Ávila")},
        {QStringLiteral("ID_CLIENTE"), fixture.clientId()},
        {QStringLiteral("SAIR_IMPRESSO"), 1},
        {QStringLiteral("Valor_Exame"), QStringLiteral("12.50")},
        {QStringLiteral("PATOLOGISTA_RESPONSÁVEL"), QStringLiteral("Dra. Ana Lima")},
        {QStringLiteral("Campo_Inexistente"), QStringLiteral("x")},
    };
    const NewExam::Folders folders = TestFolders::newExam(fixture.imagesFolder(), fixture.folder(), special, typeImages);
    // 20/03/2025 is the creation date that Data_Exame is expected to hold.
    const NewExam::Created created = NewExam::create(fixture.sharedDb(), number, type, fixture.userId(), values, folders,
                                                     QDate(2025, 3, 20));
    // On failure the context and the database error are printed together.
    QVERIFY2(created.ok, qPrintable(created.context + created.error.text()));
    QVERIFY(created.warnings.isEmpty());
    // The count of images created must match the stored names expected for the type.
    QCOMPARE(created.images, images.size());

    const QSqlDatabase db = fixture.sharedDb();
    QCOMPARE(text(db, QStringLiteral("SELECT Paciente FROM Exame WHERE Número_Exame = ?"), {number}), QStringLiteral("Maria d'Ávila"));
    QCOMPARE(text(db, QStringLiteral("SELECT Tipo_Exame FROM Exame WHERE Número_Exame = ?"), {number}), QString::number(type));
    QCOMPARE(text(db, QStringLiteral("SELECT ID_Usuário FROM Exame WHERE Número_Exame = ?"), {number}), QString::number(fixture.userId()));
    // Only the first ten characters are read as an ISO date, because an engine can return the
    // value with a time part.
    QCOMPARE(QDate::fromString(text(db, QStringLiteral("SELECT Data_Exame FROM Exame WHERE Número_Exame = ?"), {number}).left(10), Qt::ISODate),
             QDate(2025, 3, 20));
    // The new exam's diagnosis starts as the empty report document, compared as UTF-8 bytes.
    QCOMPARE(text(db, QStringLiteral("SELECT Diagnóstico FROM Exame WHERE Número_Exame = ?"), {number}).toUtf8(),
             RtfDocuments::emptyReport().toUtf8());
    // Bloco is 1 only for type 1, and CellBlock and Lâmina are 1 only for type 5; otherwise they
    // stay NULL.
    QCOMPARE(text(db, QStringLiteral("SELECT Bloco FROM Exame WHERE Número_Exame = ?"), {number}),
             type == 1 ? QStringLiteral("1") : QStringLiteral("<null>"));
    QCOMPARE(text(db, QStringLiteral("SELECT CellBlock FROM Exame WHERE Número_Exame = ?"), {number}),
             type == 5 ? QStringLiteral("1") : QStringLiteral("<null>"));
    QCOMPARE(text(db, QStringLiteral("SELECT Lâmina FROM Exame WHERE Número_Exame = ?"), {number}),
             type == 5 ? QStringLiteral("1") : QStringLiteral("<null>"));
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame_Etapa"), number), stages);
    // Exactly one responsible row, linked through Patologista to the name given in values.
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame_Responsável"), number), 1);
    QCOMPARE(text(db, QStringLiteral("SELECT p.Patologista_Nome FROM Exame_Responsável r INNER JOIN Patologista p "
                                     "ON p.ID_Patologista = r.ID_Responsável WHERE r.Número_Exame = ?"),
                  {number}),
             QStringLiteral("Dra. Ana Lima"));
    // One page is created with -1 as both page and layout number; the images are found through
    // their page's ID_Página.
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Página WHERE Número_Exame = ? AND Num_Página = -1 AND Num_Layout = -1"),
                            {number}),
             1);
    QSqlQuery stored(db);
    // Paths are read in ID_Imagem order so their sequence numbers compare as a list, and each file
    // must then exist in the images folder.
    stored.prepare(QStringLiteral("SELECT i.Imagem_Path FROM Exame_Imagem i INNER JOIN Exame_Página p ON p.ID_Página = i.ID_Página "
                                  "WHERE p.Número_Exame = ? ORDER BY i.ID_Imagem"));
    stored.addBindValue(number);
    QVERIFY(stored.exec());
    QStringList names;
    while (stored.next())
        names << stored.value(0).toString();
    QCOMPARE(names, images);
    for (const QString &name : images)
        QVERIFY2(QFile::exists(fixture.imagesFolder() + name), qPrintable(name));
}

void tst_NewExam::createFailureKeepsNothing_data()
{
    // One row per engine and no other columns.
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

void tst_NewExam::createFailureKeepsNothing()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(ConnectionHolder::setConnection(fixture.sharedDb().connectionName()));
    const QString typeImages = fixture.folder() + QStringLiteral("tipos/");
    QVERIFY(QDir().mkpath(typeImages));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(typeImages + QStringLiteral("mama.jpg")));
    // One reference image to insert on creation, with an overlay row so create also has an overlay
    // to write for it.
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Exame_Tipo_Imagem (ID_Exame_Tipo, Imagem, InserirAoCriarExame) VALUES (1, 'mama.jpg', 1)")));
    const int reference = fixture.scalar(QStringLiteral("SELECT MAX(ID_Exame_Tipo_Imagem) FROM Exame_Tipo_Imagem"));
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Aplique_Exame_Tipo_Imagem (ID_Exame_Tipo_Imagem, ApliqueXML) VALUES (?, ?)"),
                         {reference, QStringLiteral("<aplique/>")}));
    // The same folder serves for both the special drawings and the type images.
    const NewExam::Folders folders = TestFolders::newExam(fixture.imagesFolder(), fixture.folder(), typeImages, typeImages);

    // The overlay of the reference image cannot be written: the last step
    // fails after the exam row, its stages, pages and image file were made.
    QVERIFY(fixture.exec(QStringLiteral("DROP TABLE ApliqueXML")));
    const QString number = QStringLiteral("990002AP");
    NewExam::Created created = NewExam::create(fixture.sharedDb(), number, 1, fixture.userId(),
                                               {{QStringLiteral("Paciente"), QStringLiteral("Outra")}}, folders, QDate(2025, 3, 20));
    QVERIFY(!created.ok);
    QCOMPARE(created.context, QStringLiteral("Ao adicionar a imagem ao exame, ocorreu o seguinte erro:"));
    // After the failure no table keeps a row for the number, no image row exists and the images
    // folder is empty, so the copied file is removed as well.
    for (const char *table : {"Exame", "Exame_Etapa", "Exame_Responsável", "Exame_Página"})
        QCOMPARE(fixture.rowsOf(QString::fromUtf8(table), number), 0);
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Imagem")), 0);
    QVERIFY(QDir(fixture.imagesFolder()).entryList(QDir::Files).isEmpty());

    // A number another workstation took meanwhile: that exam keeps its rows.
    WorkspaceFixture::Exam taken;
    taken.number = QStringLiteral("990001AP");
    taken.stages = false;
    QVERIFY(fixture.addExam(taken));
    // Counted before the attempt, so the check below shows the failed create added no responsible
    // row to that exam.
    const int responsibleRows = fixture.rowsOf(QStringLiteral("Exame_Responsável"), taken.number);
    created = NewExam::create(fixture.sharedDb(), taken.number, 1, fixture.userId(), {{QStringLiteral("Paciente"), QStringLiteral("Outra")}},
                              folders, QDate(2025, 3, 20));
    QVERIFY(!created.ok);
    QCOMPARE(created.context, QStringLiteral("Ao salvar o exame ocorreu o erro "));
    QVERIFY(created.error.isValid());
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame"), taken.number), 1);
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame_Responsável"), taken.number), responsibleRows);
    // taken was added without stages, so any stage row here would have come from the failed
    // create.
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame_Etapa"), taken.number), 0);

    // A refused number writes nothing at all.
    QVERIFY(!NewExam::create(fixture.sharedDb(), QStringLiteral("99 0003AP"), 1, fixture.userId(), {}, folders, QDate(2025, 3, 20)).ok);
    // The only exam left is taken; nothing was added for the refused number.
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame")), 1);
}

void tst_NewExam::createGoesOnAfterResponsibleFailure_data()
{
    TestDatabases::addEngineColumn();
    // One row per engine and no other columns.
    TestDatabases::addEngineRows();
}

void tst_NewExam::createGoesOnAfterResponsibleFailure()
{
    // A responsible row that cannot be written is told, and the exam is
    // saved all the same: on PostgreSQL the failed statement must not take
    // the rest of the transaction with it.
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(ConnectionHolder::setConnection(fixture.sharedDb().connectionName()));
    // Dropping the table makes every write to Exame_Responsável fail while the other tables stay.
    QVERIFY(fixture.exec(QStringLiteral("DROP TABLE Exame_Responsável")));
    const QString number = QStringLiteral("770001AP");
    const NewExam::Folders folders = TestFolders::newExam(fixture.imagesFolder(), fixture.folder(), fixture.folder(), fixture.folder());
    const NewExam::Created created = NewExam::create(fixture.sharedDb(), number, 1, fixture.userId(),
                                                     {{QStringLiteral("Paciente"), QStringLiteral("Ana")}}, folders, QDate(2025, 3, 20));
    QVERIFY2(created.ok, qPrintable(created.context + created.error.text()));
    // Each warning is a pair of context text and database error, and exactly one is expected, for
    // the responsible.
    QCOMPARE(created.warnings.size(), 1);
    QCOMPARE(created.warnings.first().first, QStringLiteral("Ao adicionar Exame_Responsável, ocorreu o seguinte erro:"));
    QVERIFY(created.warnings.first().second.isValid());
    // The exam, its three stages of type 1 and its page are still written after the failed
    // statement.
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame"), number), 1);
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame_Etapa"), number), 3);
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Página WHERE Número_Exame = ? AND Num_Página = -1"), {number}), 1);
}

QTEST_MAIN(tst_NewExam)
#include "tst_newexam.moc"
