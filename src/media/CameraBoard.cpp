/*
 * Drives a real capture device: Qt Multimedia supplies the camera, still capture and recording,
 * while a V4l2Device opened on the matching device node supplies inputs, standards, colour
 * controls and crop. openDevice builds the whole set of objects and closeDevice tears it down; the
 * constructor, a device switch and a returning device all go through this pair. Choices are kept
 * as strings (size names such as "640X480", pixel format numbers, rounded frame rates) and turned
 * into a camera format by bestFormat, which applyFormat sets on the camera. m_streaming remembers
 * whether the live view was asked for, so a reopened device streams again.
 */
#include "media/CameraBoard.h"

#include "app/StringTable.h"

#include <QCamera>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaRecorder>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>

#include <linux/videodev2.h>

namespace {

// Writes a size as width, upper-case X, height, e.g. 1280 by 720 gives "1280X720"; these strings
// are the ids of the size choices.
QString sizeName(const QSize &size)
{
    return QStringLiteral("%1X%2").arg(size.width()).arg(size.height());
}

// Reverses sizeName; upper-casing first also accepts "1280x720". A name without exactly one X
// gives an invalid QSize, and non-numeric parts become 0.
QSize sizeFromName(const QString &name)
{
    const QStringList parts = name.toUpper().split(QLatin1Char('X'));
    if (parts.size() != 2)
        return {};
    return QSize(parts.at(0).toInt(), parts.at(1).toInt());
}

// Keeps the first-seen order while dropping repeats, which are common since many camera formats
// share a resolution, frame rate or pixel format.
void appendUnique(QList<CaptureChoice> &list, const CaptureChoice &choice)
{
    if (!list.contains(choice))
        list.append(choice);
}

} // namespace

CameraBoard::CameraBoard(const QString &deviceId, QObject *parent)
    : CaptureBoard(parent)
    , m_deviceId(deviceId)
{
    // Connected first, so device changes are followed even when no device is opened here.
    connect(&m_devices, &QMediaDevices::videoInputsChanged, this, &CameraBoard::onInputsChanged);
    // With an empty id the default input is taken and its id stored; with a given id the list is
    // searched instead.
    const QCameraDevice device = deviceId.isEmpty() ? QMediaDevices::defaultVideoInput() : QCameraDevice();
    if (!device.isNull()) {
        m_deviceId = QString::fromUtf8(device.id());
        openDevice(device);
        return;
    }
    // If no input has the given id, the board stays absent with m_deviceId still holding that id,
    // so onInputsChanged opens it once it appears.
    for (const QCameraDevice &candidate : QMediaDevices::videoInputs())
        if (QString::fromUtf8(candidate.id()) == deviceId) {
            openDevice(candidate);
            break;
        }
}

CameraBoard::~CameraBoard()
{
    closeDevice();
}

bool CameraBoard::isPresent() const
{
    return m_present;
}

void CameraBoard::openDevice(const QCameraDevice &device)
{
    // Closing first lets openDevice also switch devices, replacing every object of the previous
    // one.
    closeDevice();
    m_device = device;
    m_deviceId = QString::fromUtf8(device.id());
    m_session = std::make_unique<QMediaCaptureSession>();
    m_camera = new QCamera(device, this);
    m_imageCapture = new QImageCapture(this);
    m_recorder = new QMediaRecorder(this);
    m_session->setCamera(m_camera);
    m_session->setImageCapture(m_imageCapture);
    m_session->setRecorder(m_recorder);
    m_session->setVideoSink(videoSink());
    connect(m_imageCapture, &QImageCapture::imageCaptured, this,
            [this](int, const QImage &image) { Q_EMIT stillGrabbed(image); });
    connect(m_imageCapture, &QImageCapture::errorOccurred, this,
            [this](int, QImageCapture::Error, const QString &text) { Q_EMIT stillFailed(text); });
    connect(m_recorder, &QMediaRecorder::durationChanged, this, [this](qint64 duration) {
        // duration is in milliseconds; the limit is widened to qint64 before multiplying, and 0
        // means no limit. E.g. 60 seconds stops the recorder once 60000 ms are reached.
        if (m_maxSeconds > 0 && duration >= qint64(m_maxSeconds) * 1000)
            m_recorder->stop();
    });
    connect(m_recorder, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState state) {
        // Any stop, whether from stopRecording or from the length limit, reports
        // recordingFinished.
        if (state == QMediaRecorder::StoppedState)
            Q_EMIT recordingFinished();
    });
    connect(m_recorder, &QMediaRecorder::errorOccurred, this,
            [this](QMediaRecorder::Error, const QString &text) { Q_EMIT recordingFailed(text); });

    // V4L2 features are optional: when no node is found, the controls, inputs and crop are simply
    // not offered.
    const QString node = V4l2Device::findNode(m_deviceId, device.description());
    if (!node.isEmpty())
        m_v4l2.open(node);
    // A format the camera already has is kept; otherwise bestFormat picks one, and its size, pixel
    // format and rounded frame rate become the current choices.
    const QCameraFormat format = m_camera->cameraFormat().isNull() ? bestFormat() : m_camera->cameraFormat();
    if (!format.isNull()) {
        m_videoSize = sizeName(format.resolution());
        m_colourFormat = QString::number(int(format.pixelFormat()));
        m_mode = QString::number(qRound(format.maxFrameRate()));
    }
    const QList<CaptureChoice> stills = choices(CaptureList::StillSize);
    // The last still size offered is chosen; with none, the capture resolution is left as it is.
    m_stillSize = stills.isEmpty() ? QString() : stills.last().id;
    if (!m_stillSize.isEmpty())
        m_imageCapture->setResolution(sizeFromName(m_stillSize));
    m_present = true;
    // A stream that was running before, e.g. before the device was lost, restarts on the new
    // camera.
    if (m_streaming) {
        applyFormat();
        m_camera->start();
    }
    Q_EMIT choicesChanged();
}

void CameraBoard::closeDevice()
{
    // The camera is stopped, then the session is released before the objects set on it are
    // deleted; QPointer data() is null for objects already gone, and deleting null does nothing.
    if (m_camera)
        m_camera->stop();
    m_session.reset();
    delete m_camera.data();
    delete m_imageCapture.data();
    delete m_recorder.data();
    m_v4l2.close();
    m_present = false;
}

void CameraBoard::onInputsChanged()
{
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    const auto found = std::find_if(inputs.begin(), inputs.end(),
                                    [this](const QCameraDevice &d) { return QString::fromUtf8(d.id()) == m_deviceId; });
    // Only changes of presence act: the board closes and reports deviceLost when its id
    // disappears, and reopens and reports deviceRestored when it comes back; other changes to the
    // list are ignored.
    if (m_present && found == inputs.end()) {
        closeDevice();
        Q_EMIT deviceLost();
    } else if (!m_present && found != inputs.end()) {
        openDevice(*found);
        Q_EMIT deviceRestored();
    }
}

QList<CaptureChoice> CameraBoard::choices(CaptureList list) const
{
    QList<CaptureChoice> result;
    switch (list) {
    case CaptureList::Device:
        for (const QCameraDevice &device : QMediaDevices::videoInputs())
            result.append({device.description(), QString::fromUtf8(device.id())});
        break;
    case CaptureList::CrossbarInput:
        result = m_v4l2.inputs();
        if (result.size() < 2)
            result.clear();   // a single input is no choice
        break;
    case CaptureList::Standard:
        result = m_v4l2.standards();
        break;
    case CaptureList::Source:
        // V4L2 has no video source apart from the inputs above.
        break;
    case CaptureList::Mode:
        // Frame rates are offered only for formats of the current video size, so changing the size
        // changes this list.
        for (const QCameraFormat &format : m_device.videoFormats())
            if (sizeName(format.resolution()) == m_videoSize)
                appendUnique(result, {QStringLiteral("%1 fps").arg(qRound(format.maxFrameRate())),
                                      QString::number(qRound(format.maxFrameRate()))});
        break;
    case CaptureList::StillSize:
        // Photo resolutions are preferred; a device that reports none falls back to its video
        // resolutions.
        for (const QSize &size : m_device.photoResolutions())
            appendUnique(result, {sizeName(size), sizeName(size)});
        if (result.isEmpty())
            for (const QCameraFormat &format : m_device.videoFormats())
                appendUnique(result, {sizeName(format.resolution()), sizeName(format.resolution())});
        break;
    case CaptureList::VideoSize:
        for (const QCameraFormat &format : m_device.videoFormats())
            appendUnique(result, {sizeName(format.resolution()), sizeName(format.resolution())});
        break;
    case CaptureList::ColourFormat:
        for (const QCameraFormat &format : m_device.videoFormats())
            appendUnique(result, {QVideoFrameFormat::pixelFormatToString(format.pixelFormat()),
                                  QString::number(int(format.pixelFormat()))});
        break;
    case CaptureList::StillFormat:
        // These ids are fixed; the default m_stillFormat of "0" is JPG.
        result = {{QStringLiteral("JPG"), QStringLiteral("0")},
                  {QStringLiteral("BMP"), QStringLiteral("1")},
                  {QStringLiteral("PNG"), QStringLiteral("2")},
                  {QStringLiteral("TIFF"), QStringLiteral("3")}};
        break;
    }
    return result;
}

QString CameraBoard::currentChoice(CaptureList list) const
{
    switch (list) {
    case CaptureList::Device:
        return m_present ? m_deviceId : QString();
    case CaptureList::CrossbarInput:
        // A negative current input means none is known and gives an empty id.
        return m_v4l2.currentInput() < 0 ? QString() : QString::number(m_v4l2.currentInput());
    case CaptureList::Standard:
        return m_v4l2.currentStandard();
    case CaptureList::Source:
        return {};
    case CaptureList::Mode:
        return m_mode;
    case CaptureList::StillSize:
        return m_stillSize;
    case CaptureList::VideoSize:
        return m_videoSize;
    case CaptureList::ColourFormat:
        return m_colourFormat;
    case CaptureList::StillFormat:
        return m_stillFormat;
    }
    return {};
}

bool CameraBoard::selectChoice(CaptureList list, const QString &id)
{
    // Only an id from the current list is accepted, so e.g. a Mode of "30" is refused unless a
    // format of the current video size runs at about 30 fps.
    const QList<CaptureChoice> offered = choices(list);
    if (!std::any_of(offered.begin(), offered.end(), [&](const CaptureChoice &c) { return c.id == id; }))
        return false;
    switch (list) {
    case CaptureList::Device:
        // Selecting a device reopens the board on it; false is returned if the device vanished
        // between listing and this search.
        for (const QCameraDevice &device : QMediaDevices::videoInputs())
            if (QString::fromUtf8(device.id()) == id) {
                openDevice(device);
                return true;
            }
        return false;
    case CaptureList::CrossbarInput:
        return m_v4l2.setInput(id.toInt());
    case CaptureList::Standard:
        return m_v4l2.setStandard(id);
    case CaptureList::Source:
        return false;
    case CaptureList::Mode:
        // Size, colour format and mode are stored as wishes; applyFormat then sets the closest
        // format, so the other two may not match it exactly afterwards.
        m_mode = id;
        applyFormat();
        return true;
    case CaptureList::StillSize:
        m_stillSize = id;
        if (m_imageCapture)
            m_imageCapture->setResolution(sizeFromName(id));
        return true;
    case CaptureList::VideoSize:
        m_videoSize = id;
        applyFormat();
        return true;
    case CaptureList::ColourFormat:
        m_colourFormat = id;
        applyFormat();
        return true;
    case CaptureList::StillFormat:
        m_stillFormat = id;
        return true;
    }
    return false;
}

// Scores each video format by its matches with the wanted values: size 4, pixel format 2, frame
// rate 1, so a size match beats both others together (4 against 3). E.g. wanting "1280X720" at 30
// fps, a 1280X720 format at 15 fps scores 4 and wins over a 640X480 one at 30 fps, which scores 1.
// Ties keep the earlier format, so with no match at all the first format wins; a device without
// formats gives a null format.
QCameraFormat CameraBoard::bestFormat() const
{
    QCameraFormat best;
    int bestScore = -1;
    for (const QCameraFormat &format : m_device.videoFormats()) {
        int score = 0;
        if (sizeName(format.resolution()) == m_videoSize)
            score += 4;
        if (QString::number(int(format.pixelFormat())) == m_colourFormat)
            score += 2;
        if (QString::number(qRound(format.maxFrameRate())) == m_mode)
            score += 1;
        if (score > bestScore) {
            best = format;
            bestScore = score;
        }
    }
    return best;
}

void CameraBoard::applyFormat()
{
    if (!m_camera)
        return;
    const QCameraFormat format = bestFormat();
    // Nothing is done without a suitable format or when it is already set, which avoids a needless
    // camera restart.
    if (format.isNull() || format == m_camera->cameraFormat())
        return;
    // An active camera is stopped around the change and started again.
    const bool active = m_camera->isActive();
    if (active)
        m_camera->stop();
    m_camera->setCameraFormat(format);
    if (active)
        m_camera->start();
}

bool CameraBoard::hasDeviceDialog() const
{
    return m_v4l2.isOpen();
}

// Builds a modal dialog with one widget per V4L2 control of a handled type; each change is written
// to the device at once, so Close only ends the dialog and nothing is undone.
void CameraBoard::openDeviceDialog(QWidget *parent)
{
    if (!m_v4l2.isOpen())
        return;
    QDialog dialog(parent);
    dialog.setWindowTitle(m_device.description());
    auto *layout = new QVBoxLayout(&dialog);
    auto *scroll = new QScrollArea(&dialog);
    auto *inner = new QWidget(scroll);
    auto *form = new QFormLayout(inner);
    for (const V4l2Device::NamedControl &control : m_v4l2.allControls()) {
        // The default is shown when the current value cannot be read.
        int current = control.range.defaultValue;
        m_v4l2.value(control.id, &current);
        const unsigned id = control.id;
        switch (control.type) {
        case V4L2_CTRL_TYPE_BOOLEAN: {
            auto *box = new QCheckBox(inner);
            box->setChecked(current != 0);
            QObject::connect(box, &QCheckBox::toggled, inner, [this, id](bool on) { m_v4l2.setValue(id, on ? 1 : 0); });
            form->addRow(control.name, box);
            break;
        }
        case V4L2_CTRL_TYPE_MENU:
        case V4L2_CTRL_TYPE_INTEGER_MENU: {
            auto *combo = new QComboBox(inner);
            // Empty menu names are left out, and each item keeps minimum plus its index as the
            // value it writes, so gaps do not shift later values. findData gives -1 when the
            // current value has no item, leaving nothing selected.
            for (int index = 0; index < control.menu.size(); ++index)
                if (!control.menu.at(index).isEmpty())
                    combo->addItem(control.menu.at(index), control.range.minimum + index);
            combo->setCurrentIndex(combo->findData(current));
            QObject::connect(combo, &QComboBox::activated, inner,
                             [this, id, combo](int) { m_v4l2.setValue(id, combo->currentData().toInt()); });
            form->addRow(control.name, combo);
            break;
        }
        case V4L2_CTRL_TYPE_BUTTON: {
            auto *button = new QPushButton(control.name, inner);
            // A button control is triggered by writing 1.
            QObject::connect(button, &QPushButton::clicked, inner, [this, id] { m_v4l2.setValue(id, 1); });
            form->addRow(QString(), button);
            break;
        }
        case V4L2_CTRL_TYPE_INTEGER: {
            auto *slider = new QSlider(Qt::Horizontal, inner);
            slider->setRange(control.range.minimum, control.range.maximum);
            slider->setSingleStep(control.range.step);
            slider->setValue(current);
            auto *value = new QLabel(QString::number(current), inner);
            QObject::connect(slider, &QSlider::valueChanged, inner, [this, id, value](int v) {
                m_v4l2.setValue(id, v);
                value->setText(QString::number(v));
            });
            auto *row = new QWidget(inner);
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->addWidget(slider);
            rowLayout->addWidget(value);
            form->addRow(control.name, row);
            break;
        }
        // Other control types get no row.
        default:
            break;
        }
    }
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(420, 480);
    dialog.exec();
}

unsigned CameraBoard::controlId(CaptureAdjustment adjustment)
{
    switch (adjustment) {
    case CaptureAdjustment::Brightness:
        return V4L2_CID_BRIGHTNESS;
    case CaptureAdjustment::Contrast:
        return V4L2_CID_CONTRAST;
    case CaptureAdjustment::Saturation:
        return V4L2_CID_SATURATION;
    case CaptureAdjustment::Hue:
        return V4L2_CID_HUE;
    }
    // Unknown adjustments map to control id 0.
    return 0;
}

bool CameraBoard::adjustmentSupported(CaptureAdjustment adjustment) const
{
    return m_v4l2.control(controlId(adjustment)).present;
}

int CameraBoard::adjustment(CaptureAdjustment adjustment) const
{
    const V4l2Device::Control control = m_v4l2.control(controlId(adjustment));
    int raw = 0;
    // 0 is returned both for an absent control and for a failed read; otherwise the raw value is
    // converted with fromControl using the control's own range.
    if (!control.present || !m_v4l2.value(controlId(adjustment), &raw))
        return 0;
    return fromControl(raw, control.minimum, control.maximum);
}

bool CameraBoard::setAdjustment(CaptureAdjustment adjustment, int value)
{
    const V4l2Device::Control control = m_v4l2.control(controlId(adjustment));
    if (!control.present)
        return false;
    // The value is converted by toControl into the control's range and step before it is written.
    return m_v4l2.setValue(controlId(adjustment), toControl(value, control.minimum, control.maximum, control.step));
}

void CameraBoard::autoCalibrate()
{
    // Only the automatic controls the device has are switched on; a failed write is not reported.
    for (unsigned id : {unsigned(V4L2_CID_AUTO_WHITE_BALANCE), unsigned(V4L2_CID_AUTOGAIN), unsigned(V4L2_CID_HUE_AUTO)})
        if (m_v4l2.control(id).present)
            m_v4l2.setValue(id, 1);
}

void CameraBoard::resetColours()
{
    for (CaptureAdjustment adjustment : {CaptureAdjustment::Brightness, CaptureAdjustment::Contrast,
                                         CaptureAdjustment::Saturation, CaptureAdjustment::Hue}) {
        const V4l2Device::Control control = m_v4l2.control(controlId(adjustment));
        // Each present colour control goes back to the default the driver reports.
        if (control.present)
            m_v4l2.setValue(controlId(adjustment), control.defaultValue);
    }
}

bool CameraBoard::placementOffered() const
{
    return m_v4l2.cropCapability().offered;
}

int CameraBoard::placement(CapturePlacement placement) const
{
    return m_placement[int(placement)];
}

bool CameraBoard::setPlacement(CapturePlacement placement, int value)
{
    // The value is clamped to 0..placementMaximum, then the whole crop is recomputed, and the
    // result of setting it is returned.
    m_placement[int(placement)] = qBound(0, value, placementMaximum(placement));
    return applyCrop();
}

void CameraBoard::resetAlignment()
{
    // 500 is the centred place for both alignments.
    m_placement[int(CapturePlacement::HorizontalAlignment)] = 500;
    m_placement[int(CapturePlacement::VerticalAlignment)] = 500;
    applyCrop();
}

void CameraBoard::resetCrop()
{
    // A crop of 0 keeps the full default rectangle.
    m_placement[int(CapturePlacement::Crop)] = 0;
    applyCrop();
}

bool CameraBoard::applyCrop()
{
    // Crop shrinks the default rectangle (up to half of it at the maximum);
    // the alignment moves it within the bounds, 500 being the default place.
    const V4l2Device::Crop cap = m_v4l2.cropCapability();
    if (!cap.offered)
        return false;
    // E.g. Crop at CropMaximum gives shrink 0.5, so a 640 by 480 default becomes 320 by 240 around
    // the same centre; Crop 0 gives 1.0 and no shrink.
    const double shrink = 1.0 - 0.5 * m_placement[int(CapturePlacement::Crop)] / double(CropMaximum);
    QRect rect(0, 0, qRound(cap.defaultRect.width() * shrink), qRound(cap.defaultRect.height() * shrink));
    rect.moveCenter(cap.defaultRect.center());
    // The alignment's offset from 500, as a share of AlignmentMaximum, moves the rectangle by that
    // share of the bounds' size; at 500 it does not move.
    const int dx = qRound((m_placement[0] - 500) / double(AlignmentMaximum) * cap.bounds.width());
    const int dy = qRound((m_placement[1] - 500) / double(AlignmentMaximum) * cap.bounds.height());
    rect.translate(dx, dy);
    // The rectangle is then pushed back inside the bounds: QRect right() is left + width - 1, so
    // the largest left is right - width + 1. E.g. bounds 0..639 and width 320 allow a left from 0
    // to 320.
    rect.moveLeft(qBound(cap.bounds.left(), rect.left(), cap.bounds.right() - rect.width() + 1));
    rect.moveTop(qBound(cap.bounds.top(), rect.top(), cap.bounds.bottom() - rect.height() + 1));
    return m_v4l2.setCrop(rect);
}

// Without a device the request fails at once. A direct request is taken by the image capture and
// answered later by its signals; when it cannot start, its error text is reported if there is one,
// and otherwise the frame on screen is sent, just as for a non-direct request.
void CameraBoard::requestStill(bool direct)
{
    if (!m_present) {
        Q_EMIT stillFailed(st(Str::BoardNotConnected));
        return;
    }
    if (direct) {
        if (m_imageCapture && m_imageCapture->isReadyForCapture() && m_imageCapture->capture() >= 0)
            return;   // answered by imageCaptured or errorOccurred
        if (m_imageCapture && !m_imageCapture->errorString().isEmpty()) {
            Q_EMIT stillFailed(m_imageCapture->errorString());
            return;
        }
    }
    const QImage shown = displayedImage();
    if (shown.isNull()) {
        Q_EMIT stillFailed(st(Str::NoLivePicture));
        return;
    }
    Q_EMIT stillGrabbed(shown);
}

bool CameraBoard::videoAvailable() const
{
    return m_present && m_recorder && m_recorder->isAvailable();
}

bool CameraBoard::startRecording(const QString &file, int maxSeconds)
{
    if (!videoAvailable())
        return false;
    // Negative limits become 0, which means no limit.
    m_maxSeconds = qMax(0, maxSeconds);
    m_recorder->setOutputLocation(QUrl::fromLocalFile(file));
    if (!m_videoSize.isEmpty())
        m_recorder->setVideoResolution(sizeFromName(m_videoSize));
    m_recorder->record();
    // Success means the recorder is in RecordingState right after record(); a recorder that fails
    // to start gives false.
    return m_recorder->recorderState() == QMediaRecorder::RecordingState;
}

void CameraBoard::stopRecording()
{
    if (m_recorder)
        m_recorder->stop();
}

bool CameraBoard::isRecording() const
{
    return m_recorder && m_recorder->recorderState() == QMediaRecorder::RecordingState;
}

void CameraBoard::markPosition()
{
    // The recorder's duration in milliseconds is reported in seconds, e.g. 12500 becomes 12.5.
    if (isRecording())
        Q_EMIT positionMarked(float(m_recorder->duration() / 1000.0));
}

void CameraBoard::startStream()
{
    // The flag is set even without a camera, so openDevice starts the stream when a device
    // arrives.
    m_streaming = true;
    if (m_camera) {
        applyFormat();
        m_camera->start();
    }
}

void CameraBoard::stopStream()
{
    // Cleared so that a device reopened later stays stopped.
    m_streaming = false;
    if (m_camera)
        m_camera->stop();
}
