/*
 * Turns live widgets into pictures and pictures into PNG files, with a printed line for success or
 * failure. snapWindow waits, looks up the main window, has captureWindow retry grabWindow until
 * the picture is opaque enough, and passes it to writeShot. captureView instead places a single
 * widget in its own window and draws it with drawView. Windows can close while these coroutines
 * are suspended, so they are held in QPointer and tested again after a wait.
 */
#include "automation/ShotCapture.h"

#include <string>

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QWindow>

#include <fmt/format.h>

#include "automation/OffscreenWindow.h"
#include "automation/ShotSession.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Pause.h"
#include "render/ImageEncoders.h"

namespace pelmora {

namespace Shots {

namespace {

// Four attempts have three gaps between them, so a window that stays transparent costs about 1.2 s
// of waiting.
constexpr int kAttempts = 4;
constexpr double kAttemptGap = 0.4;
// Far outside every screen, apart from the off-screen run's own window.
constexpr QPoint kViewOrigin{-20000, -40000};
// Larger bitmaps than this are not drawn.
constexpr int kLargestSide = 20000;

bool isPanel(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    return type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen;
}

// Whether `window` belongs to `owner`: a sheet or a dialog shown over it.
bool isOwnedBy(const QWidget* window, const QWidget* owner) {
    // Only visible top-level windows other than the owner itself count. Ownership is direct,
    // through the widget parent or else the native transient parent; a dialog opened over another
    // dialog belongs to that dialog.
    if (window == owner || !window->isVisible() || !window->isWindow()) return false;
    if (window->parentWidget() && window->parentWidget()->window() == owner) return true;
    const QWindow* handle = window->windowHandle();
    return handle && owner->windowHandle() && handle->transientParent() == owner->windowHandle();
}

}  // namespace

bool writeShot(const ShotSession& session, const QImage& picture, const std::string& name) {
    const std::filesystem::path file = session.folder() / (name + ".png");
    // A null picture is not encoded, so null, encoding failure and write failure all end in the
    // same "SHOT failed" line.
    const std::optional<std::string> png = picture.isNull() ? std::nullopt : encodePNG(picture);
    if (!png || !writeFileAtomically(file, *png)) {
        session.print("SHOT failed " + name);
        return false;
    }
    session.print(fmt::format("SHOT {} {}x{}", file.string(), picture.width(), picture.height()));
    return true;
}

// The session may be null; the search then goes straight to the application's top-level windows.
QWidget* findMainWindow(const ShotSession* session) {
    if (session && session->isOffscreen() && session->offscreenWindow())
        return session->offscreenWindow();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || isPanel(window)) continue;
        if (window->width() > 400) return window;
    }
    return nullptr;
}

bool isMostlyTransparent(const QImage& picture) {
    // A null picture counts as transparent. Otherwise nine points are read: for 1000 × 500 pixels,
    // x is 300, 500 or 700 and y is 150, 250 or 350.
    if (picture.isNull()) return true;
    int transparent = 0;
    for (double fx : {0.3, 0.5, 0.7})
        for (double fy : {0.3, 0.5, 0.7}) {
            const int x = static_cast<int>(fx * picture.width());
            const int y = static_cast<int>(fy * picture.height());
            if (picture.valid(x, y) && qAlpha(picture.pixel(x, y)) < 128) ++transparent;
        }
    return transparent > 2;
}

QImage grabWindow(QWidget* window) {
    if (!window) return {};
    QImage picture = window->grab().toImage();
    if (picture.isNull()) return {};
    // Converted to a format QPainter can draw on with alpha, since the owned windows are painted
    // into this same image.
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    QPainter painter(&picture);
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (!isOwnedBy(other, window)) continue;
        // The difference of the two global corners places the owned window relative to this one,
        // in points. The grabbed picture carries its device pixel ratio, so the painter scales
        // that offset to pixels. Parts beyond the window's edge are cut off.
        painter.drawPixmap(other->mapToGlobal(QPoint(0, 0)) - origin, other->grab());
    }
    return picture;
}

Task<std::optional<QImage>> captureWindow(std::shared_ptr<ShotSession> session,
                                          QPointer<QWidget> window) {
    QImage picture;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // The window is tested on each attempt because it may have been destroyed during the wait;
        // a null picture then takes the place of the earlier one.
        picture = window ? grabWindow(window) : QImage();
        if (!picture.isNull() && !isMostlyTransparent(picture)) co_return picture;
        if (attempt == kAttempts) break;
        // Cancelling ends only this wait: the loop goes on to its next attempt.
        try {
            auto wait = pause(session->clock(), seconds(kAttemptGap));
            co_await wait;
        } catch (const TaskCancelled&) {
        }
    }
    // Once the attempts are used up, a mostly transparent picture is still returned; only a null
    // one gives none.
    if (picture.isNull()) co_return std::nullopt;
    co_return picture;
}

Task<void> snapWindow(std::shared_ptr<ShotSession> session, std::string name, double delay) {
    try {
        auto wait = pause(session->clock(), seconds(delay));
        co_await wait;
    } catch (const TaskCancelled&) {
    }
    // Looked up after the delay, so a window that opened or changed meanwhile is the one found.
    QPointer<QWidget> window = findMainWindow(session.get());
    if (!window) {
        session->print("SHOT failed " + name);
        co_return;
    }
    auto capture = captureWindow(session, window);
    std::optional<QImage> picture = co_await capture;
    if (!picture) {
        session->print("SHOT failed " + name);
        co_return;
    }
    writeShot(*session, *picture, name);
}

QImage drawView(QWidget* host, QSize size) {
    // The limit applies to the doubled side: 9999 points give 19998 pixels and pass, 10000 give
    // 20000 and are refused.
    if (!host || size.isEmpty() || size.width() * 2 >= kLargestSide ||
        size.height() * 2 >= kLargestSide)
        return {};
    QImage picture(size * 2, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) return {};
    // At ratio 2 the widget paints in its own points and fills the doubled bitmap. The ratio goes
    // back to 1 afterwards, so the result is measured in plain pixels.
    picture.setDevicePixelRatio(2);
    // A new QImage has undefined contents, and areas the widget does not paint would show them.
    picture.fill(Qt::transparent);
    host->render(&picture);
    picture.setDevicePixelRatio(1);
    return picture;
}

Task<void> captureView(std::shared_ptr<ShotSession> session, QWidget* view, std::string name,
                       QSize size, double delay) {
    // Remembered before the new window is shown, since a later search through the top-level
    // windows could come upon that one.
    QPointer<QWidget> mainWindow = findMainWindow(session.get());
    auto window = std::make_unique<OffscreenWindow>(QRect(kViewOrigin, size), view);
    window->show();
    // Applies the layout now instead of when the event loop next gets to it, so the view has its
    // final size during the delay.
    if (window->layout()) window->layout()->activate();
    try {
        auto wait = pause(session->clock(), seconds(delay));
        co_await wait;
    } catch (const TaskCancelled&) {
    }
    const QImage picture = drawView(window.get(), size);
    if (picture.isNull())
        session->print("SHOT failed " + name);
    else
        writeShot(*session, picture, name);
    // The window is hidden and destroyed, and the view with it, before the main window is
    // activated again.
    window->hide();
    window.reset();
    if (mainWindow) mainWindow->activateWindow();
}

}  // namespace Shots

}  // namespace pelmora
