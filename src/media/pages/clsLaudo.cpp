/*
 * Keeps the report view's state and passes each request on to a ReportCanvas when one is attached;
 * without a canvas the calls only update the stored state or document and still report success.
 * State goes to the canvas whole: Iniciar, IniciarExame, setCanvas and every setter send the full
 * State through stateChanged. The exam layouts document is kept locally, so obterLayoutsdoExame
 * can return it without a canvas. Settings come from the given SettingsStore or from one created
 * on first use and deleted with the object.
 */
#include "media/pages/clsLaudo.h"

#include "app/SettingsStore.h"

clsLaudo::clsLaudo(SettingsStore *settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
}

// Only the store created by settings() is deleted; a store given to the constructor stays the
// caller's.
clsLaudo::~clsLaudo()
{
    delete m_ownSettings;
}

// Although const, this may create the fallback store on first call and keeps it for later calls.
SettingsStore &clsLaudo::settings() const
{
    if (m_settings)
        return *m_settings;
    if (!m_ownSettings)
        m_ownSettings = new SettingsStore();
    return *m_ownSettings;
}

// Sends the current state at once so that a canvas attached late starts in step; passing nullptr
// detaches it.
void clsLaudo::setCanvas(ReportCanvas *canvas)
{
    m_canvas = canvas;
    if (m_canvas)
        m_canvas->stateChanged(m_state);
}

// Assigns one State field through a member pointer and then sends the whole state:
// setAssinado(true) sets State::Assinado and the canvas receives every field.
template<typename T>
void clsLaudo::set(T ReportCanvas::State::*member, const T &value)
{
    m_state.*member = value;
    if (m_canvas)
        m_canvas->stateChanged(m_state);
}

// The resolution goes only to the canvas's start call; m_state.Resolucao is left as it is. Always
// returns true.
bool clsLaudo::Iniciar(const QString &colecaoDeLayouts, const QString &sessao, int idUsuario, bool podeAssinar,
                       bool imprimirDescritivoComLogotipo, bool imprimirImagemComLogotipo, bool configurarImpressora,
                       bool gravarCD, bool imprimir, bool selecionarLayoutsPreferidos, bool visualizarPainelEtapas,
                       const QString &estilo, int resolucao)
{
    if (m_canvas)
        m_canvas->start(resolucao);
    m_sessao = sessao;
    m_idUsuario = idUsuario;
    // m_sessao is stored before this call because LayoutsPadraoObter reads its settings section
    // from it.
    m_state.LayoutsPadrao = LayoutsPadraoObter();
    m_state.ColecaoDeLayouts = colecaoDeLayouts;
    m_state.UsuarioPodeAssinar = podeAssinar;
    m_state.ImprimirLaudoComLogotipoDescritivo = imprimirDescritivoComLogotipo;
    m_state.ImprimirLaudoComLogotipoFotografico = imprimirImagemComLogotipo;
    m_state.PodeConfigurarImpressora = configurarImpressora;
    m_state.permissaoparaGravarCD = gravarCD;
    m_state.PodeImprimir = imprimir;
    m_state.PodeSelecionarLayoutsPreferidos = selecionarLayoutsPreferidos;
    m_state.PodeVisualizarPainelEtapas = visualizarPainelEtapas;
    m_state.Estilo = estilo;
    if (m_canvas)
        m_canvas->stateChanged(m_state);
    return true;
}

bool clsLaudo::IniciarExame(bool pronto, bool assinado)
{
    m_state.LaudoMarcadoComoPronto = pronto;
    m_state.Assinado = assinado;
    if (m_canvas)
        m_canvas->stateChanged(m_state);
    return true;
}

// Fixed offsets in twips turned into pixels at 15 per pixel with integer division: 75/15 is 5 and
// 1385/15 is 92 (92.33 truncated), so the canvas opens at the parent's top-left plus (5, 92).
QPoint clsLaudo::posicaoJanela(const QPoint &parentTopLeft)
{
    constexpr int twipsPerPixel = 15;
    return parentTopLeft + QPoint(75 / twipsPerPixel, 1385 / twipsPerPixel);
}

void clsLaudo::Show(const QPoint &parentTopLeft)
{
    if (m_canvas)
        m_canvas->showAt(posicaoJanela(parentTopLeft));
}

void clsLaudo::Hide()
{
    if (m_canvas)
        m_canvas->hideCanvas();
}

// The document is kept even without a canvas, so obterLayoutsdoExame can hand it back unchanged.
bool clsLaudo::carregarLayoutsdoExame(const QString &documento, bool exameNovo)
{
    m_document = documento;
    m_documentNew = exameNovo;
    if (m_canvas)
        m_canvas->loadDocument(documento, exameNovo);
    return true;
}

void clsLaudo::documentoSalvo()
{
    if (m_canvas)
        m_canvas->documentSaved();
}

// The canvas's current document is preferred over the one last loaded; both go through the same
// cleaning.
QString clsLaudo::obterLayoutsdoExame() const
{
    return limparDocumento(m_canvas ? m_canvas->rawDocument() : m_document);
}

// Removes string wrappers and turns back the &lt;, &gt; and &quot; escapes; other entities such as
// &amp; are left as they are. "<string>&lt;a/&gt;</string>" becomes "<a/>", and "null" in any case
// becomes empty.
QString clsLaudo::limparDocumento(const QString &raw)
{
    QString text = raw;
    text.remove(QStringLiteral("<string>"));
    text.remove(QStringLiteral("</string>"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    if (text.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0)
        return {};
    return text;
}

// Reads a "|"-separated list such as "11|12|3" and returns it as stored (trimmed at its ends). If
// the value is empty or any item is not a number, as in "11|x" or "11||12", the fallback "11" is
// returned instead.
QString clsLaudo::LayoutsPadraoObter() const
{
    const QString section = m_sessao.isEmpty() ? SettingKeys::ReportViewDefaultLayouts.section : m_sessao;
    const QString fallback = QStringLiteral("11");
    const QString value = settings()
                              .value(section, SettingKeys::ReportViewDefaultLayouts.key, fallback)
                              .trimmed();
    if (value.isEmpty())
        return fallback;
    for (const QString &item : value.split(QLatin1Char('|'))) {
        bool numeric = false;
        item.trimmed().toDouble(&numeric);
        if (!numeric)
            return fallback;
    }
    return value;
}

// False while no canvas is attached.
bool clsLaudo::LayoutCompleto() const
{
    return m_canvas && m_canvas->layoutComplete();
}

QString clsLaudo::obterIDEtapa(const QString &entrada) const
{
    return m_canvas ? m_canvas->stageId(entrada) : QString();
}

// Like the other forwarding calls below, returns true even when no canvas is attached and nothing
// happens.
bool clsLaudo::adicionarImagemnoDuploClick(const QString &caminho)
{
    if (m_canvas)
        m_canvas->addImage(caminho);
    return true;
}

bool clsLaudo::atualizarImagemdoLayout(const QString &caminhoAntigo, const QString &caminhoNovo)
{
    if (m_canvas)
        m_canvas->replaceImage(caminhoAntigo, caminhoNovo);
    return true;
}

bool clsLaudo::DragDropTrocarImagem(int pagina, const QString &controle, const QString &caminho)
{
    if (m_canvas)
        m_canvas->dropImage(pagina, controle, caminho);
    return true;
}

bool clsLaudo::removerImagemdoLayout(const QString &arquivo)
{
    if (m_canvas)
        m_canvas->removeImage(arquivo);
    return true;
}

bool clsLaudo::GridEtapas(const QString &texto)
{
    if (m_canvas)
        m_canvas->setStageGrid(texto);
    return true;
}

// Each setter goes through set, so an attached canvas sees the change at once.
void clsLaudo::setResolucao(int value) { set(&ReportCanvas::State::Resolucao, value); }
void clsLaudo::setPermissaoparaGravarCD(bool value) { set(&ReportCanvas::State::permissaoparaGravarCD, value); }
void clsLaudo::setUsuarioPodeRemoverPagina(bool value) { set(&ReportCanvas::State::UsuarioPodeRemoverPagina, value); }
void clsLaudo::setConfigurarFormatacaoEtapaTitulo(int value) { set(&ReportCanvas::State::ConfigurarFormatacaoEtapaTitulo, value); }
void clsLaudo::setAssinado(bool value) { set(&ReportCanvas::State::Assinado, value); }
void clsLaudo::setDragando(bool value) { set(&ReportCanvas::State::Dragando, value); }
void clsLaudo::setLaudoMarcadoComoPronto(bool value) { set(&ReportCanvas::State::LaudoMarcadoComoPronto, value); }
void clsLaudo::setUsuarioPodeAssinar(bool value) { set(&ReportCanvas::State::UsuarioPodeAssinar, value); }
void clsLaudo::setImprimirLaudoComLogotipoFotografico(bool value) { set(&ReportCanvas::State::ImprimirLaudoComLogotipoFotografico, value); }
void clsLaudo::setImprimirLaudoComLogotipoDescritivo(bool value) { set(&ReportCanvas::State::ImprimirLaudoComLogotipoDescritivo, value); }
void clsLaudo::setLayoutsPadrao(const QString &value) { set(&ReportCanvas::State::LayoutsPadrao, value); }
void clsLaudo::setEstilo(const QString &value) { set(&ReportCanvas::State::Estilo, value); }
void clsLaudo::setColecaoDeLayouts(const QString &value) { set(&ReportCanvas::State::ColecaoDeLayouts, value); }
