// The demo's trainee physicians: their Patologista rows (responsible type 2)
// and active users in the physicians' profile, with random passwords nobody
// is shown; the earlier echocardiography exams name them, and carla copies
// the measurements and the conclusion into her report compilations.

#include "app/demo/DemoClinic_p.h"
#include "app/users/GeneratedPassword.h"
#include "app/users/UserStore.h"

using namespace DemoContent;

namespace DemoClinicInternal {

namespace {

constexpr int kTraineeType = 2;

} // namespace

void Writer::echocardiography()
{
    if (rows.failed())
        return;
    const int echoType = echocardiographyTypes().first().code;
    QList<int> trainees;
    UserStore store(m_db);
    for (qsizetype i = 0; i < DemoContent::trainees().size(); ++i) {
        const Pathologist &p = DemoContent::trainees().at(i);
        const int id = rows.insert(QStringLiteral("Patologista"), {{QStringLiteral("Patologista_Nome"), p.name},
                                                                   {QStringLiteral("CRM"), p.crm},
                                                                   {QStringLiteral("ID_Responsavel_Tipo"), kTraineeType},
                                                                   {QStringLiteral("E-Mail"), p.email},
                                                                   {QStringLiteral("Padrão"), 0},
                                                                   {QStringLiteral("Laboratório"), clinicName()},
                                                                   {QStringLiteral("Endereço"), clinicAddress()},
                                                                   {QStringLiteral("Telefone"), clinicPhone()}});
        if (rows.failed())
            return;
        // The password is never shown: an administrator sets one with
        // "vellumar-admin user passwd" when the trainee starts.
        const int user = store.add({traineeLogins().at(i), p.name, false, true, true, id}, GeneratedPassword::make(16));
        if (user <= 0) {
            rows.fail(store.lastErrorNumber(), store.lastErrorText());
            return;
        }
        rows.insert(QStringLiteral("Usuario_Perfil"), {{QStringLiteral("ID_Usuario"), user}, {QStringLiteral("ID_Perfil"), physicianProfile}});
        trainees << id;
    }

    // The earlier exams, oldest first, name the trainees their texts list.
    QueryRunner runner(m_db.connectionName());
    if (!runner.run(QStringLiteral("SELECT Número_Exame FROM Exame WHERE Tipo_Exame = ? AND Assinatura = 1 "
                                   "ORDER BY Data_Exame, Número_Exame"),
                    {echoType})) {
        rows.fail(runner.lastErrorNumber(), runner.lastErrorText());
        return;
    }
    for (int i = 0; i < runner.rowCount(); ++i) {
        const QString number = runner.value(i, 0).toString();
        for (int t = 0; t <= qMin(i, int(trainees.size()) - 1); ++t)
            rows.insert(QStringLiteral("Exame_Responsaveis"), {{QStringLiteral("Número_Exame"), number},
                                                               {QStringLiteral("ID_Responsavel"), trainees.at(t)},
                                                               {QStringLiteral("ID_Responsavel_Tipo"), kTraineeType}});
    }
    QueryRunner values(m_db.connectionName());
    if (!values.run(QStringLiteral("UPDATE Exame SET Peso = 78, Altura = 1.72, Massa_Corpórea = 26.37 "
                                   "WHERE Tipo_Exame = ? AND Assinatura = 1"),
                    {echoType}))
        rows.fail(values.lastErrorNumber(), values.lastErrorText());

    for (const StageConfig &stage : defaultStages.value(echoType))
        if (stage.kind == 11 || stage.kind == 1)
            rows.insert(QStringLiteral("Exame_Tipo_Etapa"), {{QStringLiteral("ID_Usuario"), physicianId},
                                                             {QStringLiteral("ID_Etapa_Configuracao"), stage.id}});
}

} // namespace DemoClinicInternal
