/*
 * Builds the capture tab's widgets, fills them from the capture board and turns the user's edits
 * into board calls or controller requests. Each device control's handler funnels through
 * Configura_Placa with a control name, which maps that name to one board call and any refresh it
 * needs. While the panel fills controls itself (Placa_Controles, the refresh methods, a crossbar
 * change), a Suppress guard raises m_suppress so the valueChanged and activated handlers leave the
 * board alone. Controller signals for the live view, the pending still, adjustments, pedal mode
 * and capture kind keep the panel in step, and the board's choicesChanged refills every list.
 */
#include "media/CapturePanel.h"

#include "app/SettingsStore.h"
#include "media/CaptureBoard.h"
#include "media/CaptureButton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Marks the panel as being filled by the program, so the controls' handlers
// leave the device alone.
struct Suppress {
    // A counter rather than a flag, so nested guards (Placa_Controles runs refreshAdjustments and
    // refreshPlacement, each with its own guard) keep the panel suppressed until the outermost
    // guard is destroyed.
    explicit Suppress(int &counter) : m_counter(counter) { ++m_counter; }
    ~Suppress() { --m_counter; }
    int &m_counter;
};

// The page step is a tenth of the range but at least 1: a maximum of 255 gives 25, a maximum of 5
// gives 5 / 10 = 0, raised to 1.
QScrollBar *scrollBar(QWidget *parent, int maximum)
{
    auto *bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setRange(0, maximum);
    bar->setSingleStep(1);
    bar->setPageStep(qMax(1, maximum / 10));
    bar->setMinimumWidth(140);
    return bar;
}

// Empty text fails, and only ASCII 0 to 9 pass, because QChar::isDigit also accepts digits of
// other scripts that toInt would not read.
bool isDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    return true;
}

} // namespace

CapturePanel::CapturePanel(CaptureController *controller, SettingsStore *settings, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_board(controller->board())
    , m_settings(settings)
{
    setObjectName(QStringLiteral("CapturePanel"));
    build();
    // The live view drives both the round button's look and whether the device controls can be
    // used.
    connect(m_controller, &CaptureController::liveChanged, this, [this](bool on) {
        Picture1->setLive(on);
        Placa_Controles_Habilitar(on);
    });
    // While a still is pending, the round button, the pedal and the device list are disabled, so
    // no second capture or device switch can start; the device list comes back only if it has
    // entries.
    connect(m_controller, &CaptureController::stillPendingChanged, this, [this](bool pending) {
        Picture1->setEnabled(!pending);
        picPedal->setEnabled(!pending);
        cboDevice->setEnabled(!pending && cboDevice->count() > 0);
    });
    connect(m_controller, &CaptureController::adjustmentsChanged, this, &CapturePanel::refreshAdjustments);
    connect(m_controller, &CaptureController::pedalModeChanged, this, &CapturePanel::refreshPedal);
    connect(m_controller, &CaptureController::captureKindChanged, this, &CapturePanel::refreshKind);
    // A board change of its lists refills everything; the two calls below give the initial fill
    // and the enabled state for the current live view.
    connect(m_board, &CaptureBoard::choicesChanged, this, &CapturePanel::Placa_Controles);
    Placa_Controles();
    Placa_Controles_Habilitar(m_controller->isLive());
}

void CapturePanel::build()
{
    auto *outer = new QHBoxLayout(this);

    // Device controls: enabled with the live view.
    m_deviceControls = new QWidget(this);
    auto *grid = new QGridLayout(m_deviceControls);
    int row = 0;
    // row is captured by reference and advanced on each call; combos span columns 1 and 2, leaving
    // column 3 for the configure button or a value label.
    auto addCombo = [&](const QString &caption, QComboBox *&combo, const char *objectName) {
        combo = new QComboBox(m_deviceControls);
        combo->setObjectName(QString::fromUtf8(objectName));
        grid->addWidget(new QLabel(caption, m_deviceControls), row, 0);
        grid->addWidget(combo, row, 1, 1, 2);
        ++row;
    };
    addCombo(QStringLiteral("Dispositivo"), cboDevice, "cboDevice");
    cmdDeviceConfigurar = new QPushButton(QStringLiteral("Conf."), m_deviceControls);
    cmdDeviceConfigurar->setObjectName(QStringLiteral("cmdDeviceConfigurar"));
    // addCombo has already advanced row, so row - 1 puts the configure button on the device
    // combo's row.
    grid->addWidget(cmdDeviceConfigurar, row - 1, 3);
    addCombo(QStringLiteral("Entrada"), cboCrossbarInput, "cboCrossbarInput");
    addCombo(QStringLiteral("Fonte"), cboSource, "cboSource");
    addCombo(QStringLiteral("Padrão"), cboStandard, "cboStandard");
    addCombo(QStringLiteral("Modo"), cboMode, "cboMode");
    addCombo(QStringLiteral("Tamanho da foto"), cboDimensao, "cboDimensão");
    addCombo(QStringLiteral("Tamanho do vídeo"), cboVideoDimensao, "cboVideoDimensão");
    addCombo(QStringLiteral("Formato de cor"), cboCorFormato, "cboCorFormato");
    addCombo(QStringLiteral("Formato do arquivo"), cboFormato, "cboFormato");

    // Index i here is also CaptureAdjustment(i) in refreshAdjustments and Configura_Placa, so the
    // caption order must follow that enum.
    static const char *const adjustmentCaptions[] = {"Brilho", "Contraste", "Saturação", "Hue"};
    for (int i = 0; i < 4; ++i) {
        HScroll2[i] = scrollBar(m_deviceControls, CaptureBoard::AdjustmentMaximum);
        HScroll2[i]->setObjectName(QStringLiteral("HScroll2_%1").arg(i));
        lblHScroll2[i] = new QLabel(m_deviceControls);
        lblHScroll2[i]->setMinimumWidth(32);
        grid->addWidget(new QLabel(QString::fromUtf8(adjustmentCaptions[i]), m_deviceControls), row, 0);
        grid->addWidget(HScroll2[i], row, 1, 1, 2);
        grid->addWidget(lblHScroll2[i], row, 3);
        ++row;
        // The label follows every value change, including programmatic ones, but the board is
        // written only when the user moves the bar.
        connect(HScroll2[i], &QScrollBar::valueChanged, this, [this, i](int value) {
            lblHScroll2[i]->setText(QString::number(value));
            if (!m_suppress)
                Configura_Placa(QStringLiteral("HSCROLL2"), i);
        });
    }
    cmdAutoCalibrar = new QPushButton(QStringLiteral("Calibração Automática"), m_deviceControls);
    cmdResetCores = new QPushButton(QStringLiteral("Reset"), m_deviceControls);
    grid->addWidget(cmdAutoCalibrar, row, 1);
    grid->addWidget(cmdResetCores, row, 2);
    ++row;

    // Alignment and crop share one box that refreshPlacement hides when the board does not offer
    // placement.
    m_placementBox = new QWidget(m_deviceControls);
    auto *placement = new QGridLayout(m_placementBox);
    placement->setContentsMargins(0, 0, 0, 0);
    static const char *const alignmentCaptions[] = {"Horizontal", "Vertical"};
    for (int i = 0; i < 2; ++i) {
        HScroll3[i] = scrollBar(m_placementBox, CaptureBoard::AlignmentMaximum);
        HScroll3[i]->setObjectName(QStringLiteral("HScroll3_%1").arg(i));
        lblHScroll3[i] = new QLabel(m_placementBox);
        placement->addWidget(new QLabel(QLatin1String(alignmentCaptions[i]), m_placementBox), i, 0);
        placement->addWidget(HScroll3[i], i, 1);
        placement->addWidget(lblHScroll3[i], i, 2);
        connect(HScroll3[i], &QScrollBar::valueChanged, this, [this, i](int value) {
            lblHScroll3[i]->setText(QString::number(value));
            if (!m_suppress)
                Configura_Placa(QStringLiteral("HSCROLL3"), i);
        });
    }
    cmdResetAlinhamento = new QPushButton(QStringLiteral("Rese&t"), m_placementBox);
    // The reset button spans both alignment rows.
    placement->addWidget(cmdResetAlinhamento, 0, 3, 2, 1);
    HScroll4 = scrollBar(m_placementBox, CaptureBoard::CropMaximum);
    HScroll4->setObjectName(QStringLiteral("HScroll4"));
    lblHScroll4 = new QLabel(m_placementBox);
    placement->addWidget(new QLabel(QStringLiteral("Corte"), m_placementBox), 2, 0);
    placement->addWidget(HScroll4, 2, 1);
    placement->addWidget(lblHScroll4, 2, 2);
    cmdResetCorte = new QPushButton(QStringLiteral("R&eset"), m_placementBox);
    placement->addWidget(cmdResetCorte, 2, 3);
    connect(HScroll4, &QScrollBar::valueChanged, this, [this](int value) {
        lblHScroll4->setText(QString::number(value));
        if (!m_suppress)
            Configura_Placa(QStringLiteral("HSCROLL4"));
    });
    grid->addWidget(m_placementBox, row++, 0, 1, 4);
    lblPlugin = new QLabel(QStringLiteral("Área reservada para plug-in de tratamento de imagens."), m_deviceControls);
    lblPlugin->setWordWrap(true);
    grid->addWidget(lblPlugin, row++, 0, 1, 4);
    outer->addWidget(m_deviceControls, 1);

    // Capture controls: always reachable (the first save press turns the live view on).
    auto *capture = new QWidget(this);
    auto *column = new QVBoxLayout(capture);
    auto *delayRow = new QHBoxLayout;
    delayRow->addWidget(new QLabel(QStringLiteral("Delay"), capture));
    txtCapturarDelay = new QLineEdit(capture);
    txtCapturarDelay->setObjectName(QStringLiteral("txtCapturarDelay"));
    // Four characters keep the delay at most 9999; the event filter blocks typed non-digits and
    // commits or restores the value when focus leaves.
    txtCapturarDelay->setMaxLength(4);
    txtCapturarDelay->setMaximumWidth(60);
    txtCapturarDelay->installEventFilter(this);
    delayRow->addWidget(txtCapturarDelay);
    column->addLayout(delayRow);
    chkCapturar = new QCheckBox(QStringLiteral("Captura Direta"), capture);
    chkCapturar->setObjectName(QStringLiteral("chkCapturar"));
    column->addWidget(chkCapturar);

    auto *kindRow = new QHBoxLayout;
    // Button ids 0 and 1 are read in the idClicked handler as Still and Video.
    auto *kinds = new QButtonGroup(this);
    static const char *const kindCaptions[] = {"Foto", "Video"};
    for (int i = 0; i < 2; ++i) {
        optCapturaFormato[i] = new QToolButton(capture);
        optCapturaFormato[i]->setObjectName(QStringLiteral("optCapturaFormato_%1").arg(i));
        optCapturaFormato[i]->setText(QLatin1String(kindCaptions[i]));
        optCapturaFormato[i]->setCheckable(true);
        optCapturaFormato[i]->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        kinds->addButton(optCapturaFormato[i], i);
        kindRow->addWidget(optCapturaFormato[i]);
    }
    column->addLayout(kindRow);
    auto *durationRow = new QHBoxLayout;
    durationRow->addWidget(new QLabel(QStringLiteral("Duração máxima"), capture));
    txtVideoDuracaoMaxima = new QLineEdit(QStringLiteral("0"), capture);
    txtVideoDuracaoMaxima->setObjectName(QStringLiteral("txtVideoDuracaoMaxima"));
    txtVideoDuracaoMaxima->setMaxLength(4);
    txtVideoDuracaoMaxima->setMaximumWidth(60);
    // The validator allows 0 to 4 digits, including empty text, which toInt turns into 0 for
    // setVideoMaxSeconds.
    txtVideoDuracaoMaxima->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), this));
    durationRow->addWidget(txtVideoDuracaoMaxima);
    column->addLayout(durationRow);

    Picture1 = new CaptureButton(capture);
    Picture1->setFixedSize(96, 96);
    column->addWidget(Picture1, 0, Qt::AlignHCenter);
    auto *pedalRow = new QHBoxLayout;
    picPedal = new QToolButton(capture);
    picPedal->setObjectName(QStringLiteral("picPedal"));
    picPedal->setText(QStringLiteral("Pedal"));
    picPedal->setCheckable(true);
    pedalRow->addWidget(picPedal);
    chkPedalTelaCheia = new QCheckBox(QStringLiteral("Pedal tela cheia"), capture);
    chkPedalTelaCheia->setObjectName(QStringLiteral("chkPedalTelaCheia"));
    pedalRow->addWidget(chkPedalTelaCheia);
    column->addLayout(pedalRow);
    column->addStretch(1);
    outer->addWidget(capture);

    // Handlers.
    auto onCombo = [this](QComboBox *combo, const QString &name) {
        // activated is emitted only for a user's choice, not for the panel's own clear, addItem or
        // setCurrentIndex; the m_suppress check guards the remaining cases.
        connect(combo, &QComboBox::activated, this, [this, name](int) {
            if (!m_suppress)
                Configura_Placa(name);
        });
    };
    onCombo(cboDevice, QStringLiteral("COMBO_DEVICE"));
    onCombo(cboCrossbarInput, QStringLiteral("COMBO_CROSSBARINPUT"));
    onCombo(cboSource, QStringLiteral("COMBO_SOURCE"));
    onCombo(cboStandard, QStringLiteral("COMBO_STANDARD"));
    onCombo(cboMode, QStringLiteral("COMBO_MODE"));
    onCombo(cboDimensao, QStringLiteral("CBODIMENSÃO"));
    onCombo(cboVideoDimensao, QStringLiteral("CBOVIDEODIMENSÃO"));
    onCombo(cboCorFormato, QStringLiteral("CBOCORFORMATO"));
    // The file format goes to the controller rather than the board.
    connect(cboFormato, &QComboBox::activated, this, [this](int) {
        if (!m_suppress)
            m_controller->setStillFormat(selectedId(cboFormato));
    });
    connect(cmdDeviceConfigurar, &QPushButton::clicked, this, [this] { Configura_Placa(QStringLiteral("CMDDEVICECONFIGURAR")); });
    connect(cmdAutoCalibrar, &QPushButton::clicked, this, [this] { Configura_Placa(QStringLiteral("AUTOCALIBRATE")); });
    connect(cmdResetCores, &QPushButton::clicked, this, [this] { Configura_Placa(QStringLiteral("RESET_COLORS")); });
    // After a reset, refreshPlacement re-reads the values under suppression, so setting the bars
    // does not write them back to the board.
    connect(cmdResetAlinhamento, &QPushButton::clicked, this, [this] {
        m_board->resetAlignment();
        refreshPlacement();
    });
    connect(cmdResetCorte, &QPushButton::clicked, this, [this] {
        m_board->resetCrop();
        refreshPlacement();
    });
    // clicked, unlike toggled, is not emitted by setChecked, so filling the panel from settings
    // never writes the settings back.
    connect(chkCapturar, &QCheckBox::clicked, this, [this](bool checked) {
        if (!m_suppress && m_settings)
            m_settings->setNumber(SettingKeys::CaptureMethod, checked ? 1 : 0);
    });
    connect(chkPedalTelaCheia, &QCheckBox::clicked, this, [this](bool checked) {
        if (!m_suppress && m_settings)
            m_settings->setFlag(SettingKeys::PedalFullScreen, checked);
    });
    connect(kinds, &QButtonGroup::idClicked, this, [this](int id) {
        m_controller->setCaptureKind(id == 1 ? CaptureController::Kind::Video : CaptureController::Kind::Still);
    });
    connect(txtVideoDuracaoMaxima, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_controller->setVideoMaxSeconds(text.toInt()); });
    // Any region other than the folder one saves into the exam, with source 0 for the button.
    connect(Picture1, &CaptureButton::regionReleased, this, [this](CaptureButton::Region region) {
        if (region == CaptureButton::FolderRegion)
            m_controller->saveToFolder();
        else
            m_controller->saveToExam(0);
    });
    // setPedalMode may refuse; refreshPedal then re-reads the controller's state and undoes the
    // checkable button's own toggle.
    connect(picPedal, &QToolButton::clicked, this, [this] {
        m_controller->setPedalMode(!m_controller->isPedalMode());
        refreshPedal();
    });
}

// Returns the board's id kept as item data, not the shown name, or an empty string when nothing is
// selected.
QString CapturePanel::selectedId(QComboBox *combo) const
{
    return combo->currentIndex() < 0 ? QString() : combo->currentData().toString();
}

// findData gives -1 when the current id is not in the new list, leaving the combo with no
// selection; an empty list also disables the combo.
void CapturePanel::fillList(QComboBox *combo, CaptureList list, const QString &current)
{
    combo->clear();
    for (const CaptureChoice &choice : m_board->choices(list))
        combo->addItem(choice.name, choice.id);
    combo->setCurrentIndex(combo->findData(current));
    combo->setEnabled(combo->count() > 0);
}

void CapturePanel::Placa_Controles()
{
    Suppress suppress(m_suppress);
    fillList(cboDevice, CaptureList::Device, m_board->currentChoice(CaptureList::Device));
    cmdDeviceConfigurar->setEnabled(m_board->hasDeviceDialog());
    fillList(cboCrossbarInput, CaptureList::CrossbarInput, m_board->currentChoice(CaptureList::CrossbarInput));
    // The input list is hidden when the board offers no inputs.
    cboCrossbarInput->setVisible(cboCrossbarInput->count() > 0);
    fillList(cboSource, CaptureList::Source, m_board->currentChoice(CaptureList::Source));
    fillList(cboStandard, CaptureList::Standard, m_board->currentChoice(CaptureList::Standard));
    fillList(cboMode, CaptureList::Mode, m_board->currentChoice(CaptureList::Mode));
    fillList(cboDimensao, CaptureList::StillSize, m_board->currentChoice(CaptureList::StillSize));
    fillList(cboVideoDimensao, CaptureList::VideoSize, m_board->currentChoice(CaptureList::VideoSize));
    fillList(cboCorFormato, CaptureList::ColourFormat, m_board->currentChoice(CaptureList::ColourFormat));
    // The controller's chosen format wins over the board's; the selection is then sent back, so a
    // format no longer listed reaches the controller as an empty id.
    QString format = m_controller->stillFormatId();
    if (format.isEmpty())
        format = m_board->currentChoice(CaptureList::StillFormat);
    fillList(cboFormato, CaptureList::StillFormat, format);
    m_controller->setStillFormat(selectedId(cboFormato));
    refreshAdjustments();
    refreshPlacement();

    // Without a settings store the delay, method and pedal controls keep their current contents.
    if (m_settings) {
        txtCapturarDelay->setText(QString::number(m_settings->number(SettingKeys::CaptureDelay)));
        chkCapturar->setChecked(m_settings->number(SettingKeys::CaptureMethod) == 1);
        chkPedalTelaCheia->setChecked(m_settings->flag(SettingKeys::PedalFullScreen));
    }
    // The video option is disabled when the board has no video.
    optCapturaFormato[1]->setEnabled(m_board->videoAvailable());
    refreshKind();
    refreshPedal();
    // Without any capture device there is nothing to capture from.
    const bool anyDevice = cboDevice->count() > 0;
    Picture1->setEnabled(anyDevice && !m_controller->stillPending());
    picPedal->setEnabled(anyDevice && !m_controller->stillPending());
}

void CapturePanel::refreshAdjustments()
{
    Suppress suppress(m_suppress);
    for (int i = 0; i < 4; ++i) {
        const auto adjustment = CaptureAdjustment(i);
        const bool supported = m_board->adjustmentSupported(adjustment);
        HScroll2[i]->setEnabled(supported);
        HScroll2[i]->setValue(supported ? m_board->adjustment(adjustment) : 0);
        lblHScroll2[i]->setText(supported ? QString::number(HScroll2[i]->value()) : QString());
    }
}

void CapturePanel::refreshPlacement()
{
    Suppress suppress(m_suppress);
    const bool offered = m_board->placementOffered();
    m_placementBox->setVisible(offered);
    lblPlugin->setVisible(offered);
    // Returning early leaves the hidden bars with their previous values.
    if (!offered)
        return;
    for (int i = 0; i < 2; ++i) {
        HScroll3[i]->setValue(m_board->placement(CapturePlacement(i)));
        lblHScroll3[i]->setText(QString::number(HScroll3[i]->value()));
    }
    HScroll4->setValue(m_board->placement(CapturePlacement::Crop));
    lblHScroll4->setText(QString::number(HScroll4->value()));
}

void CapturePanel::refreshKind()
{
    // The selected kind shows its "1" picture and the other its "0" picture; with no pictures
    // folder yet only the checked state is set.
    const bool video = m_controller->captureKind() == CaptureController::Kind::Video;
    optCapturaFormato[0]->setChecked(!video);
    optCapturaFormato[1]->setChecked(video);
    if (m_pictures.isEmpty())
        return;
    // The file name is appended directly to the folder string.
    optCapturaFormato[0]->setIcon(QIcon(m_pictures + (video ? QStringLiteral("captura_foto0.bmp") : QStringLiteral("captura_foto1.bmp"))));
    optCapturaFormato[1]->setIcon(QIcon(m_pictures + (video ? QStringLiteral("captura_video1.bmp") : QStringLiteral("captura_video0.bmp"))));
}

void CapturePanel::refreshPedal()
{
    const bool on = m_controller->isPedalMode();
    picPedal->setChecked(on);
    if (!m_pictures.isEmpty())
        picPedal->setIcon(QIcon(m_pictures + (on ? QStringLiteral("ico_pedal1.bmp") : QStringLiteral("ico_pedal0.bmp"))));
}

void CapturePanel::loadPictures(const QString &folder)
{
    // The folder is stored before refreshing, because refreshKind and refreshPedal skip icons
    // while it is empty.
    m_pictures = folder;
    Picture1->loadPictures(folder);
    refreshKind();
    refreshPedal();
}

void CapturePanel::setExternalCapture(bool external)
{
    // External capture removes the folder region, leaving the exam region only.
    Picture1->setFolderOffered(!external);
}

void CapturePanel::Placa_Controles_Habilitar(bool enabled)
{
    // Enabled only when the live view is on and at least one device is listed.
    m_deviceControls->setEnabled(enabled && cboDevice->count() > 0);
}

void CapturePanel::Configura_Placa(const QString &name, const QVariant &value)
{
    // Skips the board call when the combo has no selection, for instance after fillList could not
    // find the current id.
    auto selectFrom = [this](QComboBox *combo, CaptureList list) {
        if (combo->currentIndex() < 0)
            return;
        m_board->selectChoice(list, selectedId(combo));
    };
    if (name == QStringLiteral("COMBO_STANDARD")) {
        selectFrom(cboStandard, CaptureList::Standard);
    } else if (name == QStringLiteral("COMBO_MODE")) {
        selectFrom(cboMode, CaptureList::Mode);
    } else if (name == QStringLiteral("COMBO_SOURCE")) {
        selectFrom(cboSource, CaptureList::Source);
    } else if (name == QStringLiteral("HSCROLL2")) {
        // value carries the bar's index; an index outside 0 to 3 is ignored, and the bar's current
        // value, not value, is sent.
        const int which = value.toInt();
        if (which >= 0 && which < 4) {
            m_board->setAdjustment(CaptureAdjustment(which), HScroll2[which]->value());
            lblHScroll2[which]->setText(QString::number(HScroll2[which]->value()));
        }
    } else if (name == QStringLiteral("HSCROLL3")) {
        const int which = value.toInt();
        if (which >= 0 && which < 2)
            m_board->setPlacement(CapturePlacement(which), HScroll3[which]->value());
    } else if (name == QStringLiteral("HSCROLL4")) {
        m_board->setPlacement(CapturePlacement::Crop, HScroll4->value());
    } else if (name == QStringLiteral("AUTOCALIBRATE")) {
        m_board->autoCalibrate();
        refreshAdjustments();
    } else if (name == QStringLiteral("RESET_COLORS")) {
        m_board->resetColours();
        refreshAdjustments();
    } else if (name == QStringLiteral("MENSAGEM")) {
        // A default QVariant reads as false, so "MENSAGEM" without a value hides the live picture.
        m_controller->setOverlayShown(value.toBool());
    } else if (name == QStringLiteral("COMBO_DEVICE")) {
        // A new device brings its own lists, so the whole panel is refilled, but only when the
        // board accepts the device.
        if (cboDevice->currentIndex() >= 0 && m_board->selectChoice(CaptureList::Device, selectedId(cboDevice)))
            Placa_Controles();
    } else if (name == QStringLiteral("CMDDEVICECONFIGURAR")) {
        // The device dialog can change the adjustments, so the bars are re-read afterwards.
        m_board->openDeviceDialog(window());
        refreshAdjustments();
    } else if (name == QStringLiteral("CBODIMENSÃO")) {
        selectFrom(cboDimensao, CaptureList::StillSize);
    } else if (name == QStringLiteral("CBOVIDEODIMENSÃO")) {
        selectFrom(cboVideoDimensao, CaptureList::VideoSize);
    } else if (name == QStringLiteral("CBOCORFORMATO")) {
        selectFrom(cboCorFormato, CaptureList::ColourFormat);
    } else if (name == QStringLiteral("COMBO_CROSSBARINPUT")) {
        // Only the standard list is refilled, under suppression, so its new selection is not
        // applied back to the board.
        if (cboCrossbarInput->currentIndex() >= 0
            && m_board->selectChoice(CaptureList::CrossbarInput, selectedId(cboCrossbarInput))) {
            // Another input may offer other standards.
            Suppress suppress(m_suppress);
            fillList(cboStandard, CaptureList::Standard, m_board->currentChoice(CaptureList::Standard));
        }
    }
    // "SAIR" and unknown names: nothing to apply.
}

void CapturePanel::onDelayLeft()
{
    if (!m_settings)
        return;
    // Empty or non-digit text restores the stored delay: leaving the field blank brings back the
    // saved number.
    const QString text = txtCapturarDelay->text();
    if (isDigits(text))
        m_settings->setNumber(SettingKeys::CaptureDelay, text.toInt());
    else
        txtCapturarDelay->setText(QString::number(m_settings->number(SettingKeys::CaptureDelay)));
}

// Typed keys are filtered here, while other text, such as pasted text, is checked when focus
// leaves through onDelayLeft.
bool CapturePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtCapturarDelay) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Returning true swallows the key: "a" is printable and not a digit, so it is dropped;
            // "5" passes, and Tab, arrows or Ctrl+V have no printable text and pass.
            const QString text = key->text();
            // Digits and backspace only; keys that type nothing (Tab, arrows) pass.
            if (key->key() != Qt::Key_Backspace && !text.isEmpty() && text.at(0).isPrint()
                && !(text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            onDelayLeft();
        }
    }
    // Every event, including the keys let through, still reaches the base filter.
    return QWidget::eventFilter(watched, event);
}
