#pragma once
// A virtual X display for looking at the application as a person sees it: starts Xvfb on a
// free display, runs programs on it (Qt's xcb platform), and grabs the whole screen to a PNG.
// Everything it started ends with it. Sessions take turns across every test process on the
// machine: a sanitizer-built application starting beside others on a busy machine missed the
// waits of its test, and one at a time it does not.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

struct xcb_connection_t;

namespace pelmora::testing {

class XvfbSession {
public:
    // Starts the display at `size` (24-bit). Check `isRunning` (and `error`) afterwards.
    explicit XvfbSession(QSize size = {1600, 1000});
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    bool isRunning() const { return !display_.isEmpty(); }
    const std::string& error() const { return error_; }
    // ":<number>".
    const QString& display() const { return display_; }

    // Starts `program` on the display with `environment` (DISPLAY and QT_QPA_PLATFORM set
    // here); the process runs until the session ends or the test stops it.
    QProcess& start(const QString& program, const QStringList& arguments,
                    QProcessEnvironment environment);

    // The whole screen now; a null image when the grab failed. Read over the test's own
    // connection to the display: a waiting test grabs often, and a grabbing program started
    // each time cost most of a second of a core.
    QImage grabScreen();

private:
    class Turn;
    QImage grabByProgram();
    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<Turn> turn_;
    QProcess server_;
    QString display_;
    std::string error_;
    std::vector<std::unique_ptr<QProcess>> programs_;
};

// The environment of a `pelmora` run on the display: its data in `home`, its settings, data and
// runtime folders under `folders` (which must exist), the cloud and the update feed on a
// loopback port nobody listens on, no MCP server, and no leak check (fonts and the X libraries
// keep allocations to the end; these runs check pixels).
QProcessEnvironment desktopRunEnvironment(const std::filesystem::path& home,
                                          const std::filesystem::path& folders);

// Runs xdotool with `arguments` (its command words, as typed) on `display`, giving it at most
// 10 s; false when it did not run to its end.
bool sendXInput(const QString& display, const std::string& arguments);
// A point as xdotool's "x y".
std::string xdotoolPoint(QPoint point);
// The inside (without the window manager's frame) of the first visible window on `display`
// whose title matches the regular expression `title`; none when there is none.
std::optional<QRect> windowOnScreen(const QString& display, const QString& title);

}  // namespace pelmora::testing
