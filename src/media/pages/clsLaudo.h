#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class SettingsStore;

// What clsLaudo needs from the page canvas widget. The canvas raises its events
// by emitting the signals of the clsLaudo it belongs to.
class ReportCanvas
{
public:
    struct State {
        int Resolucao = 0;
        bool permissaoparaGravarCD = false;
        bool UsuarioPodeRemoverPagina = false;
        int ConfigurarFormatacaoEtapaTitulo = 0;
        bool Assinado = false;
        bool Dragando = false;
        bool LaudoMarcadoComoPronto = false;
        bool UsuarioPodeAssinar = false;
        bool ImprimirLaudoComLogotipoFotografico = false;
        bool ImprimirLaudoComLogotipoDescritivo = false;
        bool PodeConfigurarImpressora = false;
        bool PodeImprimir = false;
        bool PodeSelecionarLayoutsPreferidos = false;
        bool PodeVisualizarPainelEtapas = false;
        QString LayoutsPadrao;
        QString Estilo;
        QString ColecaoDeLayouts;
    };

    virtual ~ReportCanvas() = default;
    virtual void start(int resolutionType) = 0;
    virtual void stateChanged(const State &state) = 0;
    virtual void loadDocument(const QString &document, bool newExam) = 0;
    // The canvas's current document as it hands it out (possibly wrapped).
    virtual QString rawDocument() const = 0;
    virtual bool layoutComplete() const = 0;
    virtual QString stageId(const QString &entry) const = 0;
    virtual void addImage(const QString &fullPath) = 0;
    virtual void replaceImage(const QString &oldFullPath, const QString &newFullPath) = 0;
    virtual void dropImage(int pageNumber, const QString &slotName, const QString &fullPath) = 0;
    virtual void removeImage(const QString &fileName) = 0;
    virtual void setStageGrid(const QString &text) = 0;
    virtual void showAt(const QPoint &screenTopLeft) = 0;
    virtual void hideCanvas() = 0;
    // The arrangement it holds was stored.
    virtual void documentSaved() {}
};

// The main window's handle on the page canvas: keeps the user's settings and
// the exam's state, exchanges the exam layouts document and re-raises the
// canvas's events. Without a canvas attached it keeps the document itself, so
// the page logic works headless.
class clsLaudo : public QObject
{
    Q_OBJECT
public:
    // `settings` is not owned; nullptr uses the user's settings store.
    explicit clsLaudo(SettingsStore *settings = nullptr, QObject *parent = nullptr);
    ~clsLaudo() override;

    void setCanvas(ReportCanvas *canvas);   // not owned
    ReportCanvas *canvas() const { return m_canvas; }

    bool Iniciar(const QString &colecaoDeLayouts, const QString &sessao, int idUsuario, bool podeAssinar,
                 bool imprimirDescritivoComLogotipo, bool imprimirImagemComLogotipo, bool configurarImpressora,
                 bool gravarCD, bool imprimir, bool selecionarLayoutsPreferidos, bool visualizarPainelEtapas,
                 const QString &estilo, int resolucao);
    bool IniciarExame(bool pronto, bool assinado);

    // The canvas window sits at the parent's left + 75 twips and top + 1385
    // twips, at 15 twips per pixel.
    static QPoint posicaoJanela(const QPoint &parentTopLeft);
    void Show(const QPoint &parentTopLeft);
    void Hide();

    bool carregarLayoutsdoExame(const QString &documento, bool exameNovo);
    // The canvas counts its arrangement as stored.
    void documentoSalvo();
    QString obterLayoutsdoExame() const;
    // The canvas's text without its "<string>" wrapper and entities; "null"
    // in any case reads as empty.
    static QString limparDocumento(const QString &raw);
    bool documentoNovo() const { return m_documentNew; }

    QString LayoutsPadraoObter() const;
    bool LayoutCompleto() const;
    QString obterIDEtapa(const QString &entrada) const;

    bool adicionarImagemnoDuploClick(const QString &caminho);
    bool atualizarImagemdoLayout(const QString &caminhoAntigo, const QString &caminhoNovo);
    bool DragDropTrocarImagem(int pagina, const QString &controle, const QString &caminho);
    bool removerImagemdoLayout(const QString &arquivo);
    bool GridEtapas(const QString &texto);

    QString Sessao() const { return m_sessao; }
    int ID_Usuario() const { return m_idUsuario; }
    const ReportCanvas::State &estado() const { return m_state; }

    int Resolucao() const { return m_state.Resolucao; }
    void setResolucao(int value);
    bool permissaoparaGravarCD() const { return m_state.permissaoparaGravarCD; }
    void setPermissaoparaGravarCD(bool value);
    bool UsuarioPodeRemoverPagina() const { return m_state.UsuarioPodeRemoverPagina; }
    void setUsuarioPodeRemoverPagina(bool value);
    int ConfigurarFormatacaoEtapaTitulo() const { return m_state.ConfigurarFormatacaoEtapaTitulo; }
    void setConfigurarFormatacaoEtapaTitulo(int value);
    bool Assinado() const { return m_state.Assinado; }
    void setAssinado(bool value);
    bool Dragando() const { return m_state.Dragando; }
    void setDragando(bool value);
    bool LaudoMarcadoComoPronto() const { return m_state.LaudoMarcadoComoPronto; }
    void setLaudoMarcadoComoPronto(bool value);
    bool UsuarioPodeAssinar() const { return m_state.UsuarioPodeAssinar; }
    void setUsuarioPodeAssinar(bool value);
    bool ImprimirLaudoComLogotipoFotografico() const { return m_state.ImprimirLaudoComLogotipoFotografico; }
    void setImprimirLaudoComLogotipoFotografico(bool value);
    bool ImprimirLaudoComLogotipoDescritivo() const { return m_state.ImprimirLaudoComLogotipoDescritivo; }
    void setImprimirLaudoComLogotipoDescritivo(bool value);
    QString LayoutsPadrao() const { return m_state.LayoutsPadrao; }
    void setLayoutsPadrao(const QString &value);
    QString Estilo() const { return m_state.Estilo; }
    void setEstilo(const QString &value);
    QString ColecaoDeLayouts() const { return m_state.ColecaoDeLayouts; }
    void setColecaoDeLayouts(const QString &value);

signals:
    void Imprimir(int pagina);
    void Assinar(bool *assinado);
    void PreVisualizar(int pagina);
    void ImpressoraConfigurar();
    void GravarCD();
    void ImagemDragDrop(int pagina, const QString &controle);
    void LaudoPronto(bool *pronto);
    void ImprimircomLogotipoDescritivo(bool valor);
    void ImprimircomLogotipoFotografico(bool valor);
    void EtapaAbrir(int idEtapa);
    void ImagemSelecionada(const QString &imagem);
    void FormatacaoEtapaTitulo(int formato);

private:
    template<typename T>
    void set(T ReportCanvas::State::*member, const T &value);
    SettingsStore &settings() const;

    SettingsStore *m_settings = nullptr;
    mutable SettingsStore *m_ownSettings = nullptr;
    ReportCanvas *m_canvas = nullptr;
    ReportCanvas::State m_state;
    QString m_sessao;
    int m_idUsuario = 0;
    QString m_document;
    bool m_documentNew = false;
};
