/*
 * Sets up a patients database for each engine. It makes two clinics, a profile and an active
 * non-master user in the first clinic. It then points the process-wide Session at them so the code
 * under test acts as that user. The destructor resets Session so one fixture's ids do not carry
 * over into the next test. addPatient and addExamType add rows for the tests.
 */
#include "PatientsFixture.h"

#include "app/Session.h"
#include "data/Soundex.h"

#include <QStringList>

PatientsFixture::PatientsFixture(const QString &engine)
    : SchemaDatabase(engine, QStringLiteral("patients_") + engine)
{
    if (!schemaReady())
        return;
    hold();

    // Each step stops at the first failed insert, and setReady is reached only at the end, so a
    // partial setup is never marked ready.
    if (!exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES (?)"), {QStringLiteral("Clínica Santa Luzia")}))
        return;
    clinicId = lastId(QStringLiteral("Clinica"), QStringLiteral("ID_Clinica"));
    if (!exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES (?)"), {QStringLiteral("Clínica do Norte")}))
        return;
    // otherClinicId is for tests that need a clinic other than the current one.
    otherClinicId = lastId(QStringLiteral("Clinica"), QStringLiteral("ID_Clinica"));
    if (!exec(QStringLiteral("INSERT INTO Perfil (Perfil, ID_Clinica, Perfil_Tipo) VALUES (?, ?, 3)"),
              {QStringLiteral("Recepção"), clinicId}))
        return;
    profileId = lastId(QStringLiteral("Perfil"), QStringLiteral("Id_Perfil"));
    if (!exec(QStringLiteral("INSERT INTO Usuário (Usuário, Ativo, Master) VALUES (?, 1, 0)"), {QStringLiteral("recepcao")}))
        return;
    userId = lastId(QStringLiteral("Usuário"), QStringLiteral("ID_Usuário"));

    Session &session = Session::current();
    // Session is reset to its defaults before the ids are set, so nothing from an earlier test
    // survives.
    session = Session();
    session.currentClinicId = clinicId;
    session.currentUserId = userId;
    session.currentProfileId = profileId;
    session.sqlServerDialect = isPostgres();
    setReady();
}

PatientsFixture::~PatientsFixture()
{
    Session::current() = Session();
}

int PatientsFixture::addPatient(const QString &first, const QString &middle, const QString &last, const QString &rg,
                                const QString &cic, const QString &externalId)
{
    // Empty fields are stored as null strings. Nome_Completo instead joins only the non-empty
    // names with single spaces, so first "Ana" and last "Souza" with no middle gives "Ana Souza".
    auto orNull = [](const QString &t) { return t.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(t); };
    QStringList parts;
    for (const QString &p : {first, middle, last})
        if (!p.isEmpty())
            parts << p;
    // Each name part also gets its soundex code, stored as null when the code is empty.
    exec(QStringLiteral("INSERT INTO Paciente (Nome, Nome_Meio, Nome_Último, Nome_Completo, Nome_Soundex, Nome_Meio_Soundex, "
                        "Nome_Último_Soundex, RG, CIC, ID_Paciente_Externo, PVEmailAvisar, PVPermitirVisualizar) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
         {orNull(first), orNull(middle), orNull(last), parts.join(QLatin1Char(' ')), orNull(Soundex::code(first)),
          orNull(Soundex::code(middle)), orNull(Soundex::code(last)), orNull(rg), orNull(cic), orNull(externalId)});
    return lastId(QStringLiteral("Paciente"), QStringLiteral("ID_Paciente"));
}

int PatientsFixture::addExamType(int codigo, const QString &name, int clinic, const QString &mappedCode)
{
    // Sigla is the first two letters of the name in upper case, so "Ultrassom" gives "UL".
    exec(QStringLiteral("INSERT INTO Exame_Tipo (Código_Tipo, Exame_Tipo, Sigla, ID_Clinica, Removido) VALUES (?, ?, ?, ?, 0)"),
         {codigo, name, name.left(2).toUpper(), clinic});
    // With a mapped code, a relationship row links it to codigo. The method returns codigo itself,
    // not a row id.
    if (!mappedCode.isEmpty())
        exec(QStringLiteral("INSERT INTO IntegracaoRelacionamento (ID_IntegracaoRelacionamentoTabela, RelacionamentoValor, VLValor) "
                            "VALUES (3, ?, ?)"),
             {mappedCode, codigo});
    return codigo;
}
