#pragma once

#include <QPointer>
#include <QWidget>

// Keeps the mouse pointer inside a widget while the pedal drives a full-screen
// capture, so a pedal press always lands on the live picture. Only X11 has
// it (a pointer grab confined to the widget's window); elsewhere holding it
// changes nothing. Released by release() and by the destructor.
class PointerConfinement
{
public:
    PointerConfinement() = default;
    ~PointerConfinement();
    PointerConfinement(const PointerConfinement &) = delete;
    PointerConfinement &operator=(const PointerConfinement &) = delete;

    // Places the pointer at the widget's centre and confines it there.
    void confine(QWidget *area);
    void release();
    // Held between confine() and release(), on any platform.
    bool isHeld() const { return m_held; }
    // The platform really confines the pointer (X11 only).
    bool isGrabbed() const { return m_grabbed; }

private:
    QPointer<QWidget> m_area;
    bool m_held = false;
    bool m_grabbed = false;
};
