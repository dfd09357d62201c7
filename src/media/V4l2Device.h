#pragma once

#include "media/CaptureBoard.h"

#include <QList>
#include <QRect>
#include <QString>

// What Qt Multimedia does not reach on a Video4Linux device: inputs, video
// standards, the colour controls and the crop rectangle, by ioctl on the
// device node. A second open of the node beside the camera's is allowed by
// V4L2; calls the driver refuses while streaming report false.
class V4l2Device
{
public:
    struct Control {
        bool present = false;
        int minimum = 0;
        int maximum = 0;
        int step = 1;
        int defaultValue = 0;
    };
    struct Crop {
        bool offered = false;
        QRect bounds;
        QRect defaultRect;
    };

    V4l2Device() = default;
    ~V4l2Device();
    V4l2Device(const V4l2Device &) = delete;
    V4l2Device &operator=(const V4l2Device &) = delete;

    bool open(const QString &node);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    QString node() const { return m_node; }
    QString cardName() const;
    QString lastError() const { return m_error; }

    // The device node whose card name is `description`; the id itself when it is a node.
    static QString findNode(const QString &cameraId, const QString &description);

    QList<CaptureChoice> inputs() const;
    int currentInput() const;
    bool setInput(int index);

    QList<CaptureChoice> standards() const;
    QString currentStandard() const;
    bool setStandard(const QString &id);

    Control control(unsigned id) const;
    bool value(unsigned id, int *value) const;
    bool setValue(unsigned id, int value);

    Crop cropCapability() const;
    bool crop(QRect *rect) const;
    bool setCrop(const QRect &rect);

    // Every user control of the device, for its configuration dialog.
    struct NamedControl {
        unsigned id = 0;
        QString name;
        int type = 0;
        Control range;
        QStringList menu;
    };
    QList<NamedControl> allControls() const;

private:
    bool ioctlRetry(unsigned long request, void *argument) const;

    int m_fd = -1;
    QString m_node;
    mutable QString m_error;
};
