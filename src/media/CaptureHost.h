#pragma once

#include <QString>

class FrameSink;

// What the capture flow needs from the workspace that shows it: the current
// exam's state, the image strip's slots, the exam's frame sink and the
// session's permissions. The workspace starts external capture itself when
// it is configured for the workstation, instead of calling the capture flow.
class CaptureHost
{
public:
    virtual ~CaptureHost() = default;

    virtual bool hasExam() const = 0;
    virtual bool examSigned() const = 0;
    // Makes the first empty slot of the strip the active one; false when every slot holds an image.
    virtual bool selectFirstEmptySlot() = 0;
    // Stores stills into the current exam; null when there is none.
    virtual FrameSink *examSink() = 0;

    // The session profile's permission item (0 none, 1 view, 2 full) and area.
    virtual int permission(const QString &item) const;
    virtual bool areaAllowed(int area) const;
};
