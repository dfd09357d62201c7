/*
 * Talks to a Video4Linux node directly through ioctl calls: opening the node, finding the node
 * that belongs to a camera, and reading or setting its inputs, video standards, controls and crop
 * rectangle. Every query goes through ioctlRetry. It needs an open descriptor, repeats calls that
 * a signal interrupted, and stores the system's error text for lastError. The enumerations walk
 * increasing indexes until the driver refuses one, so a refusal partway through ends the list
 * instead of reporting an error. open closes any earlier descriptor first, so one object holds at
 * most one node at a time.
 */
#include "media/V4l2Device.h"

#include <QDir>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Releasing the descriptor here means a device opened in a local scope, as findNode does for each
// node, is closed at the end of that scope.
V4l2Device::~V4l2Device()
{
    close();
}

bool V4l2Device::open(const QString &node)
{
    // Closing first means a failed open leaves the object closed, with the node name cleared and
    // only the new error kept.
    close();
    // O_NONBLOCK keeps the open from waiting on a busy device, and O_CLOEXEC keeps the descriptor
    // out of child processes.
    m_fd = ::open(QFile::encodeName(node).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_node = node;
    return true;
}

void V4l2Device::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Resetting to -1 makes a second close, or the destructor after close, a no-op.
    m_fd = -1;
    m_node.clear();
}

bool V4l2Device::ioctlRetry(unsigned long request, void *argument) const
{
    // A closed device fails without touching m_error, so lastError may still hold an older
    // message.
    if (m_fd < 0)
        return false;
    int result;
    // A call interrupted by a signal (EINTR) is simply repeated. Any other failure ends the loop
    // with errno still describing it.
    do {
        result = ::ioctl(m_fd, request, argument);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

QString V4l2Device::cardName() const
{
    v4l2_capability caps{};
    if (!ioctlRetry(VIDIOC_QUERYCAP, &caps))
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(caps.card));
}

QString V4l2Device::findNode(const QString &cameraId, const QString &description)
{
    // An id that already names a node under /dev is returned as it is, without opening or checking
    // it.
    if (cameraId.startsWith(QLatin1String("/dev/")))
        return cameraId;
    // QDir::System is needed because device nodes are not regular files. The names are sorted, so
    // the first match in name order wins.
    const QStringList nodes = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System, QDir::Name);
    for (const QString &name : nodes) {
        V4l2Device device;
        const QString node = QStringLiteral("/dev/") + name;
        // Nodes that cannot be opened or queried are skipped. The local device closes each node
        // again at the end of the iteration.
        if (!device.open(node))
            continue;
        v4l2_capability caps{};
        if (!device.ioctlRetry(VIDIOC_QUERYCAP, &caps))
            continue;
        // When V4L2_CAP_DEVICE_CAPS is set, device_caps describe this node alone; otherwise the
        // capabilities of the whole device are used.
        const quint32 capabilities = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
        if (!(capabilities & V4L2_CAP_VIDEO_CAPTURE))
            continue;
        // A node matches when its card name equals the description, or when its bus_info equals
        // the camera id.
        if (QString::fromUtf8(reinterpret_cast<const char *>(caps.card)) == description
            || QString::fromUtf8(reinterpret_cast<const char *>(caps.bus_info)) == cameraId)
            return node;
    }
    return {};
}

QList<CaptureChoice> V4l2Device::inputs() const
{
    QList<CaptureChoice> list;
    // Indexes count from 0 until the driver refuses one. The choice id is the decimal index, which
    // setInput takes back as an int: inputs named A and B get ids "0" and "1".
    for (quint32 index = 0;; ++index) {
        v4l2_input input{};
        input.index = index;
        if (!ioctlRetry(VIDIOC_ENUMINPUT, &input))
            break;
        list.append({QString::fromUtf8(reinterpret_cast<const char *>(input.name)), QString::number(index)});
    }
    return list;
}

int V4l2Device::currentInput() const
{
    // Stays -1 when the query fails.
    int index = -1;
    if (!ioctlRetry(VIDIOC_G_INPUT, &index))
        return -1;
    return index;
}

bool V4l2Device::setInput(int index)
{
    return ioctlRetry(VIDIOC_S_INPUT, &index);
}

QList<CaptureChoice> V4l2Device::standards() const
{
    QList<CaptureChoice> list;
    for (quint32 index = 0;; ++index) {
        v4l2_standard standard{};
        standard.index = index;
        if (!ioctlRetry(VIDIOC_ENUMSTD, &standard))
            break;
        // The id is the standard's bit mask written in hexadecimal, which setStandard parses back
        // with base 16.
        list.append({QString::fromUtf8(reinterpret_cast<const char *>(standard.name)),
                     QString::number(quint64(standard.id), 16)});
    }
    return list;
}

QString V4l2Device::currentStandard() const
{
    v4l2_std_id id = 0;
    if (!ioctlRetry(VIDIOC_G_STD, &id))
        return {};
    // The current id may combine several standards; show the listed one it matches.
    for (const CaptureChoice &choice : standards()) {
        const quint64 listed = choice.id.toULongLong(nullptr, 16);
        // Each loop calls standards() again, which enumerates the driver's list anew.
        if (listed == id)
            return choice.id;
    }
    // Second pass: the first listed standard sharing any bit with the current id. For a current id
    // of 0x3 and listed ids 0x1 and 0x2, no entry matches exactly, so this pass returns "1".
    for (const CaptureChoice &choice : standards()) {
        const quint64 listed = choice.id.toULongLong(nullptr, 16);
        if (listed & id)
            return choice.id;
    }
    return {};
}

bool V4l2Device::setStandard(const QString &id)
{
    bool ok = false;
    v4l2_std_id standard = id.toULongLong(&ok, 16);
    // An empty or non-hexadecimal id is refused before any ioctl is made.
    if (!ok)
        return false;
    return ioctlRetry(VIDIOC_S_STD, &standard);
}

V4l2Device::Control V4l2Device::control(unsigned id) const
{
    Control result;
    v4l2_queryctrl query{};
    query.id = id;
    // A disabled control is reported like an absent one: the default Control has present false.
    if (!ioctlRetry(VIDIOC_QUERYCTRL, &query) || (query.flags & V4L2_CTRL_FLAG_DISABLED))
        return result;
    result.present = true;
    result.minimum = query.minimum;
    result.maximum = query.maximum;
    // The step is at least 1, so code that steps through the range always advances.
    result.step = qMax(1, query.step);
    result.defaultValue = query.default_value;
    return result;
}

bool V4l2Device::value(unsigned id, int *value) const
{
    v4l2_control control{};
    control.id = id;
    // On failure *value is left unchanged.
    if (!ioctlRetry(VIDIOC_G_CTRL, &control))
        return false;
    *value = control.value;
    return true;
}

bool V4l2Device::setValue(unsigned id, int value)
{
    v4l2_control control{};
    control.id = id;
    control.value = value;
    return ioctlRetry(VIDIOC_S_CTRL, &control);
}

V4l2Device::Crop V4l2Device::cropCapability() const
{
    Crop result;
    v4l2_cropcap cap{};
    cap.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Without crop support, offered stays false and both rectangles stay null.
    if (!ioctlRetry(VIDIOC_CROPCAP, &cap))
        return result;
    result.bounds = QRect(cap.bounds.left, cap.bounds.top, int(cap.bounds.width), int(cap.bounds.height));
    result.defaultRect = QRect(cap.defrect.left, cap.defrect.top, int(cap.defrect.width), int(cap.defrect.height));
    QRect current;
    // Cropping counts as offered only when the bounds are valid and the current crop can be read.
    // The rectangle that is read is thrown away.
    result.offered = result.bounds.isValid() && crop(&current);
    return result;
}

bool V4l2Device::crop(QRect *rect) const
{
    v4l2_crop crop{};
    crop.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (!ioctlRetry(VIDIOC_G_CROP, &crop))
        return false;
    *rect = QRect(crop.c.left, crop.c.top, int(crop.c.width), int(crop.c.height));
    return true;
}

bool V4l2Device::setCrop(const QRect &rect)
{
    v4l2_crop crop{};
    crop.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    crop.c.left = rect.left();
    crop.c.top = rect.top();
    crop.c.width = quint32(rect.width());
    crop.c.height = quint32(rect.height());
    return ioctlRetry(VIDIOC_S_CROP, &crop);
}

QList<V4l2Device::NamedControl> V4l2Device::allControls() const
{
    QList<NamedControl> list;
    v4l2_queryctrl query{};
    // With V4L2_CTRL_FLAG_NEXT_CTRL the driver returns the first control whose id is above the
    // given one, so the flag alone starts the walk at the lowest control.
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (ioctlRetry(VIDIOC_QUERYCTRL, &query)) {
        // Control-class entries are group headings, not settable controls, so they are left out.
        if (!(query.flags & V4L2_CTRL_FLAG_DISABLED) && query.type != V4L2_CTRL_TYPE_CTRL_CLASS) {
            NamedControl entry;
            entry.id = query.id;
            entry.name = QString::fromUtf8(reinterpret_cast<const char *>(query.name));
            entry.type = int(query.type);
            entry.range = {true, query.minimum, query.maximum, qMax(1, query.step), query.default_value};
            if (query.type == V4L2_CTRL_TYPE_MENU || query.type == V4L2_CTRL_TYPE_INTEGER_MENU) {
                // One menu entry per value from minimum to maximum, with an empty string where the
                // driver refuses an index. menu[i] therefore belongs to value minimum + i.
                for (int index = query.minimum; index <= query.maximum; ++index) {
                    v4l2_querymenu menu{};
                    menu.id = query.id;
                    menu.index = quint32(index);
                    if (ioctlRetry(VIDIOC_QUERYMENU, &menu))
                        entry.menu.append(query.type == V4L2_CTRL_TYPE_MENU
                                              ? QString::fromUtf8(reinterpret_cast<const char *>(menu.name))
                                              : QString::number(menu.value));
                    else
                        entry.menu.append(QString());
                }
            }
            list.append(entry);
        }
        // query.id now holds the id of the control just returned. Adding the flag asks for the
        // next one, and the loop ends at the first refusal, whether the list is finished or the
        // call failed.
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return list;
}
