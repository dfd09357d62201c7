#pragma once

#include "media/CaptureBoard.h"
#include "media/CaptureController.h"

#include <QVariant>
#include <QWidget>

class CaptureBoard;
class CaptureButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QToolButton;
class SettingsStore;

// The "Captura" tab: the device's lists and adjustments, the delay and the
// capture method, the capture kind, the round save button and the pedal.
// The lists keep the device's ids; filling them never re-applies a value to
// the device.
class CapturePanel : public QWidget
{
    Q_OBJECT
public:
    CapturePanel(CaptureController *controller, SettingsStore *settings, QWidget *parent = nullptr);

    // Fills every control from the device.
    void Placa_Controles();
    // Applies one control to the device by its name ("COMBO_STANDARD", "HSCROLL2", ...).
    void Configura_Placa(const QString &name, const QVariant &value = {});
    // Enables or disables the device's controls (with the live view).
    void Placa_Controles_Habilitar(bool enabled);

    // Pictures of the style's folder (InterfacePicturesFolder).
    void loadPictures(const QString &folder);
    // External capture leaves only the exam region of the round button.
    void setExternalCapture(bool external);

    CaptureController *controller() const { return m_controller; }

    QComboBox *cboDevice = nullptr;
    QPushButton *cmdDeviceConfigurar = nullptr;
    QComboBox *cboCrossbarInput = nullptr;
    QComboBox *cboSource = nullptr;
    QComboBox *cboStandard = nullptr;
    QComboBox *cboMode = nullptr;
    QComboBox *cboDimensao = nullptr;          // CBODIMENSÃO
    QComboBox *cboVideoDimensao = nullptr;     // CBOVIDEODIMENSÃO
    QComboBox *cboCorFormato = nullptr;
    QComboBox *cboFormato = nullptr;           // still file format
    QScrollBar *HScroll2[4] = {};
    QLabel *lblHScroll2[4] = {};
    QPushButton *cmdAutoCalibrar = nullptr;
    QPushButton *cmdResetCores = nullptr;
    QScrollBar *HScroll3[2] = {};
    QScrollBar *HScroll4 = nullptr;
    QLabel *lblHScroll3[2] = {};
    QLabel *lblHScroll4 = nullptr;
    QPushButton *cmdResetAlinhamento = nullptr;
    QPushButton *cmdResetCorte = nullptr;
    QLabel *lblPlugin = nullptr;
    QLineEdit *txtCapturarDelay = nullptr;
    QCheckBox *chkCapturar = nullptr;
    QToolButton *optCapturaFormato[2] = {};    // 0 "Foto", 1 "Video"
    QLineEdit *txtVideoDuracaoMaxima = nullptr;
    CaptureButton *Picture1 = nullptr;
    QToolButton *picPedal = nullptr;
    QCheckBox *chkPedalTelaCheia = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void fillList(QComboBox *combo, CaptureList list, const QString &current);
    void refreshAdjustments();
    void refreshPlacement();
    void refreshKind();
    void refreshPedal();
    void onDelayLeft();
    QString selectedId(QComboBox *combo) const;

    CaptureController *m_controller;
    CaptureBoard *m_board;
    SettingsStore *m_settings;
    QWidget *m_deviceControls = nullptr;
    QWidget *m_placementBox = nullptr;
    QString m_pictures;
    int m_suppress = 0;
};
