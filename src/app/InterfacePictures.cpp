/*
 * Holds the picture tables of the main window. Each entry ties a button's object name to a file of
 * the style's pictures folder, to what the picture draws and to the face of the button's state
 * that it shows. Both tables are function-local statics built on first use and returned by
 * reference. A button may have several entries, and atLoad scans mainWindowButtons in order and
 * returns the first match as the picture shown at load.
 */
#include "app/InterfacePictures.h"

namespace InterfacePictures {

const QList<ButtonPicture> &mainWindowButtons()
{
    using P = Pictogram;
    using F = Face;
    static const QList<ButtonPicture> list{
        // The top bar.
        {QStringLiteral("btnSom"), QStringLiteral("som_principal0.bmp"), P::Microphone, F::Normal},
        {QStringLiteral("btnSom"), QStringLiteral("som_principal1.bmp"), P::Microphone, F::Marked},
        {QStringLiteral("btnData"), QStringLiteral("ico_criterios.bmp"), P::Funnel, F::Normal},
        {QStringLiteral("btnEnviar"), QStringLiteral("ico_enviar_consulta.bmp"), P::Envelope, F::Normal},
        {QStringLiteral("cmdLaudo_Imprimir"), QStringLiteral("ico_imprimir_laudo.bmp"), P::Printer, F::Normal},
        {QStringLiteral("btnEtiquetaIdentificacao"), QStringLiteral("ico_etiqueta_identificacao.bmp"), P::LabelPrinter, F::Normal},
        {QStringLiteral("btnEtiquetaLamina"), QStringLiteral("ico_etiqueta_lamina.bmp"), P::LabelPrinter, F::Normal},
        {QStringLiteral("btnEtiquetaBotao3"), QStringLiteral("ico_etiqueta_botao3.bmp"), P::LabelPrinter, F::Normal},
        {QStringLiteral("btnEtiquetaBotao4"), QStringLiteral("ico_etiqueta_botao4.bmp"), P::LabelPrinter, F::Normal},
        // The exam buttons; changing a signed exam is offered on signed exams only.
        {QStringLiteral("btnProcedimentos"), QStringLiteral("ico_procedimentos.bmp"), P::Checklist, F::Normal},
        {QStringLiteral("btnAlterarAposAssinado"), QStringLiteral("ico_alterar_apos_assinado1.jpg"), P::Pencil, F::Inactive},
        {QStringLiteral("btnAlterarAposAssinado"), QStringLiteral("Ico_alterar_apos_assinado0.jpg"), P::Pencil, F::Normal},
        {QStringLiteral("btnEtiqueta"), QStringLiteral("ico_etiquetas.bmp"), P::Tag, F::Normal},
        {QStringLiteral("btnVerifica_Cliente_Existe"), QStringLiteral("ico_exames_anteriores.bmp"), P::History, F::Normal},
        {QStringLiteral("btnPacienteExternoAtualizar"), QStringLiteral("ico_paciente_externo.bmp"), P::PersonRefresh, F::Normal},
        {QStringLiteral("btnProtocolo"), QStringLiteral("ico_protocolo.bmp"), P::Receipt, F::Normal},
        {QStringLiteral("btnAcoes"), QStringLiteral("ico_painel_procedimentos.bmp"), P::Gears, F::Normal},
        {QStringLiteral("btnPV"), QStringLiteral("ico_publicacao.bmp"), P::Globe, F::Normal},
    };
    return list;
}

const QList<ButtonPicture> &statusPictures()
{
    using P = Pictogram;
    using F = Face;
    static const QList<ButtonPicture> list{
        {QStringLiteral("picMSG"), QStringLiteral("ico_mensagem0.bmp"), P::Envelope, F::Inactive},
        {QStringLiteral("picMSG"), QStringLiteral("ico_mensagem1.bmp"), P::Envelope, F::Marked},
        {QStringLiteral("picMSG"), QStringLiteral("ico_mensagem2.bmp"), P::Envelope, F::Normal},
        {QStringLiteral("Picture_Sinal"), QStringLiteral("Aviso_Verde.bmp"), P::GreenLight, F::Normal},
        {QStringLiteral("Picture_Sinal"), QStringLiteral("Aviso_Vermelho.bmp"), P::RedLight, F::Normal},
    };
    return list;
}

QString atLoad(const QString &button)
{
    // The match is exact and case-sensitive; statusPictures are not searched, so atLoad("picMSG")
    // returns empty.
    for (const ButtonPicture &picture : mainWindowButtons())
        if (picture.button == button)
            return picture.file;
    return {};
}

} // namespace InterfacePictures
