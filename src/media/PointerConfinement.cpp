/*
 * Holds the pointer on a widget. confine() releases any earlier hold, records the widget and moves
 * the pointer to its centre. When the build has XCB and the app runs on the xcb platform, it also
 * grabs the pointer to the widget's window. release() ungrabs only if a grab succeeded, then
 * clears all state.
 */
#include "media/PointerConfinement.h"

#include <QCursor>
#include <QGuiApplication>

#ifdef VELLUMAR_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

#ifdef VELLUMAR_HAVE_XCB
xcb_connection_t *x11Connection()
{
    // On any other Qt platform this returns null, so only the centring is done.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
#endif

} // namespace

PointerConfinement::~PointerConfinement()
{
    release();
}

void PointerConfinement::confine(QWidget *area)
{
    release();
    // With a null or hidden widget nothing is held, and any earlier confinement is already
    // released.
    if (!area || !area->isVisible())
        return;
    m_area = area;
    m_held = true;
    QCursor::setPos(area->mapToGlobal(area->rect().center()));
#ifdef VELLUMAR_HAVE_XCB
    if (xcb_connection_t *connection = x11Connection()) {
        const auto window = xcb_window_t(area->winId());
        // Owner events on, with the widget's own window as confine_to, keep the pointer inside
        // that window while events still reach the widget.
        const auto cookie = xcb_grab_pointer(connection, 1, window,
                                             XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
                                                 | XCB_EVENT_MASK_POINTER_MOTION,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, window, XCB_NONE,
                                             XCB_CURRENT_TIME);
        if (xcb_grab_pointer_reply_t *reply = xcb_grab_pointer_reply(connection, cookie, nullptr)) {
            m_grabbed = reply->status == XCB_GRAB_STATUS_SUCCESS;
            // XCB allocates the reply with malloc, so it is freed with free. A failed grab leaves
            // m_grabbed false, but m_held stays true.
            free(reply);
        }
    }
#endif
}

void PointerConfinement::release()
{
#ifdef VELLUMAR_HAVE_XCB
    if (m_grabbed) {
        if (xcb_connection_t *connection = x11Connection()) {
            xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
            // The flush sends the ungrab at once instead of waiting for the next request.
            xcb_flush(connection);
        }
    }
#endif
    m_grabbed = false;
    m_held = false;
    m_area.clear();
}
