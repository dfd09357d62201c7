// The demo's coding stages: how the endoscopy ICD-10 stage and the pathology
// ICD-O stage write their codes. An endoscopic finding belongs to an organ,
// so the ICD-10 stage asks for one; ICD-O codes carry none.

#include "app/demo/DemoClinic_p.h"

namespace DemoClinicInternal {

void Writer::coding()
{
    for (auto it = defaultStages.cbegin(); it != defaultStages.cend(); ++it) {
        for (const StageConfig &stage : it.value()) {
            if (stage.kind != 2 && stage.kind != 4)
                continue;
            // One line per code: the organ (when it changes), the code and its text.
            rows.insert(QStringLiteral("Etapa_CID_Configuracao"), {{QStringLiteral("ID_Etapa_Configuração"), stage.id},
                                                                   {QStringLiteral("Orgao_Obrigatorio"), stage.kind == 2 ? 1 : 0},
                                                                   {QStringLiteral("Disposicao"), 1},
                                                                   {QStringLiteral("Conteudo"), 3},
                                                                   {QStringLiteral("Fonte"), QStringLiteral("Arial")},
                                                                   {QStringLiteral("Fonte_Tamanho"), 10},
                                                                   {QStringLiteral("Negrito"), 0},
                                                                   {QStringLiteral("Italico"), 0},
                                                                   {QStringLiteral("Sublinhado"), 0},
                                                                   {QStringLiteral("Cor"), 0}});
        }
    }
}

} // namespace DemoClinicInternal
