/*
 * Tests, once per database engine, the lookups ExamChangeRules makes for a source code, a
 * requesting doctor and a category, and the WHERE fragments it builds to limit clients and
 * pathologists to the session's clinic. Each test builds a WorkspaceFixture, points
 * ConnectionHolder at the fixture's shared connection and records shown messages in a
 * ScriptedMessageService. Failure cases drop a table partway through and check that the call
 * yields nothing after one message. cleanup releases the connection and resets the session so no
 * row inherits the last one's clinic.
 */
#include "app/MessageService.h"
#include "app/Session.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "workspace/ExamChangeRules.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QtTest>

// What the exam panel looks up when a field is confirmed, and the client and
// pathologist conditions of the clinic, on both engines.
class tst_ExamChangeRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    // Adds the engine column and one row per engine, so lookups runs on each engine.
    void lookups_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void lookups();
    void clinicFilters_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void clinicFilters();
};

void tst_ExamChangeRules::cleanup()
{
    ConnectionHolder::release();
    // clinicFilters sets currentClinicId; resetting the session keeps that value from reaching the
    // next row.
    Session::current() = Session();
}

void tst_ExamChangeRules::lookups()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    // ExamChangeRules reads through the held connection, so it must be set before any lookup.
    QVERIFY(ConnectionHolder::setConnection(fixture.sharedDb().connectionName()));
    ScriptedMessageService messages;

    const auto hsl = ExamChangeRules::sourceDefaults(QStringLiteral("HSL"));
    QVERIFY(hsl);
    // The list order is printed, emailSource, site, notify, mayView; for HSL that is 0, 1, 1, 1,
    // 1.
    QCOMPARE((QList<int>{hsl->printed, hsl->emailSource, hsl->site, hsl->notify, hsl->mayView}), (QList<int>{0, 1, 1, 1, 1}));
    // Null flags of a source count as 0.
    const auto cli = ExamChangeRules::sourceDefaults(QStringLiteral("CLI"));
    QVERIFY(cli);
    QCOMPARE((QList<int>{cli->printed, cli->emailSource, cli->site, cli->notify, cli->mayView}), (QList<int>{1, 0, 0, 0, 0}));
    // A code with no row gives an empty optional and no message.
    QVERIFY(!ExamChangeRules::sourceDefaults(QStringLiteral("XYZ")));
    // A code is a value: an apostrophe or a condition finds nothing.
    QVERIFY(!ExamChangeRules::sourceDefaults(QStringLiteral("x' OR '1'='1")));

    const auto doctor = ExamChangeRules::doctorDefaults(QStringLiteral("Dr. Paulo Mendes"));
    QVERIFY(doctor);
    // Order here is emailDoctor, notify, mayView.
    QCOMPARE((QList<int>{doctor->emailDoctor, doctor->notify, doctor->mayView}), (QList<int>{1, 1, 0}));
    QVERIFY(!ExamChangeRules::doctorDefaults(QStringLiteral("Dr. d'Ávila")));

    // value_or(QVariant()) turns a missing result into an invalid variant whose toInt is 0, so a
    // failed lookup fails the comparison with 40 instead of dereferencing an empty optional.
    QCOMPARE(ExamChangeRules::categoryQuantity(QStringLiteral("APT")).value_or(QVariant()).toInt(), 40);
    QVERIFY(!ExamChangeRules::categoryQuantity(QStringLiteral("ENF")));   // CAT_QTD_CH is null
    // Not-found results, including the apostrophe cases, are not errors and show nothing.
    QVERIFY(messages.shown().isEmpty());

    // A failed lookup shows its error and changes nothing.
    QVERIFY(fixture.exec(QStringLiteral("DROP TABLE Categoria")));
    // With the table gone the query fails; the lookup returns empty and shows one message.
    QVERIFY(!ExamChangeRules::categoryQuantity(QStringLiteral("APT")));
    QCOMPARE(messages.shown().size(), 1);
    QVERIFY(messages.lastText().startsWith(QStringLiteral("Ao ler a categoria, ocorreu o seguinte erro:\n\n")));
}

void tst_ExamChangeRules::clinicFilters()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(ConnectionHolder::setConnection(fixture.sharedDb().connectionName()));
    // Both fragments are built for the session's clinic, so the id must be set before the first
    // call.
    Session::current().currentClinicId = fixture.clinicId();
    ScriptedMessageService messages;

    // The fragment starts with a space and is parenthesised; with the one linked client the IN
    // list holds only its number.
    QCOMPARE(ExamChangeRules::Cliente_Clinica_Obter_Where(),
             QStringLiteral(" (Cliente.Número_Cliente IN (%1))").arg(fixture.clientId()));
    const int pathologist = fixture.scalar(QStringLiteral("SELECT ID_Patologista FROM Patologista WHERE Patologista_Nome = ?"),
                                           {QStringLiteral("Dra. Ana Lima")});
    QCOMPARE(ExamChangeRules::Responsavel_Clinica_Obter_Where(),
             QStringLiteral(" (Patologista.ID_Patologista IN (%1))").arg(pathologist));

    // An inactive user, or one not marked as pathologist, is no longer offered.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE Usuário SET Ativo = 0")));
    // When no pathologist qualifies the fragment becomes "= -1", which matches no row, instead of
    // an empty IN list.
    QCOMPARE(ExamChangeRules::Responsavel_Clinica_Obter_Where(), QStringLiteral(" (Patologista.ID_Patologista = -1)"));
    QVERIFY(fixture.exec(QStringLiteral("UPDATE Usuário SET Ativo = 1, ÉPatologista = 0")));
    QCOMPARE(ExamChangeRules::Responsavel_Clinica_Obter_Where(), QStringLiteral(" (Patologista.ID_Patologista = -1)"));
    // A profile valid in every clinic counts as one of this clinic.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE Usuário SET ÉPatologista = 1")));
    // A profile's ID_Clinica of 0 stands for every clinic, so the pathologist qualifies again.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE Perfil SET ID_Clinica = 0")));
    QCOMPARE(ExamChangeRules::Responsavel_Clinica_Obter_Where(),
             QStringLiteral(" (Patologista.ID_Patologista IN (%1))").arg(pathologist));

    // With no client linked to the clinic the list is empty.
    QVERIFY(fixture.exec(QStringLiteral("DELETE FROM Cliente_Clinica")));
    QCOMPARE(ExamChangeRules::Cliente_Clinica_Obter_Where(), QStringLiteral(" (Cliente.Número_Cliente = -1)"));
    QVERIFY(messages.shown().isEmpty());

    // A failed query lists nothing, after its message.
    QVERIFY(fixture.exec(QStringLiteral("DROP TABLE Cliente_Clinica")));
    // After a failed query the fragment is the same "= -1" form used for an empty result.
    QCOMPARE(ExamChangeRules::Cliente_Clinica_Obter_Where(), QStringLiteral(" (Cliente.Número_Cliente = -1)"));
    QVERIFY(fixture.exec(QStringLiteral("DROP TABLE Usuario_Perfil")));
    QCOMPARE(ExamChangeRules::Responsavel_Clinica_Obter_Where(), QStringLiteral(" (Patologista.ID_Patologista = -1)"));
    // Each of the two failed queries showed exactly one message, in call order.
    QCOMPARE(messages.shown().size(), 2);
    QVERIFY(messages.texts().at(0).startsWith(QStringLiteral("Em Cliente_Clinica_Obter_Where, ocorreu o seguinte:\n\n")));
    QVERIFY(messages.texts().at(1).startsWith(QStringLiteral("Em Responsavel_Clinica_Obter_Where, ocorreu o seguinte:\n\n")));
    QCOMPARE(messages.shown().at(0).title, QStringLiteral("Atenção!"));
}

QTEST_GUILESS_MAIN(tst_ExamChangeRules)
#include "tst_examchangerules.moc"
