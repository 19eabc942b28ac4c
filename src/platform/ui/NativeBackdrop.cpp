/*
 * Sets the X11 background pixel of a window directly through xcb, on the connection Qt already
 * holds.
 */
#include "platform/ui/NativeBackdrop.h"

#include <cstdlib>

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

namespace pelmora {

bool setNativeBackdrop(QWidget& window, QColor colour) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Not running on X11, for example on Wayland: nothing is changed.
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (!id) return false;
    // A window of 32 bits keeps its alpha in the pixel's top byte.
    auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    const bool alpha = geometry && geometry->depth == 32;
    std::free(geometry);
    const QColor rgb = colour.toRgb();
    // Red 255, green 128, blue 0 gives 0xFFFF8000 at 32 bits and 0x00FF8000 otherwise. The
    // colour's own alpha is not used.
    const std::uint32_t pixel = (alpha ? 0xFF000000u : 0u) | (std::uint32_t(rgb.red()) << 16) |
                                (std::uint32_t(rgb.green()) << 8) | std::uint32_t(rgb.blue());
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXEL, &pixel);
    // Sends the request now instead of leaving it in the buffer.
    xcb_flush(connection);
    return true;
}

}  // namespace pelmora
