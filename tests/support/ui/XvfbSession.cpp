/*
 * Runs an X server for each session, starts programs on it and reads its screen back as an image.
 * The constructor waits for the machine-wide lock, then starts the server and learns its display
 * number; a filled display string is what marks the session as running. Grabs go over one kept
 * connection, with a helper program as the fallback. The free functions build an environment for a
 * run and drive or find windows through command-line tools.
 */
#include "support/ui/XvfbSession.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include "support/BuildPaths.h"

namespace pelmora::testing {

// The machine-wide turn of the real-display sessions: an exclusive lock on a file every test
// process opens; sessions nested in one process share their process's turn.
class XvfbSession::Turn {
public:
    // The first session in the process opens and locks the file; a nested one just raises the
    // count. An flock lock belongs to the open file, so opening and locking again here would wait
    // on this very process without end.
    Turn() {
        if (held_++ > 0) return;
        descriptor_ = ::open("/tmp/pelmora-real-display.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            // A signal can cut the wait short, so EINTR asks again; other errors end the wait.
            while (::flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~Turn() {
        if (--held_ > 0) return;
        if (descriptor_ >= 0) ::close(descriptor_);  // closing gives the turn back
        descriptor_ = -1;
    }

private:
    static inline int held_ = 0;
    static inline int descriptor_ = -1;
};

namespace {

// A test that aborts runs no destructor: what it started is killed with it, or an orphaned
// program would hold the test's output open and stall the whole run.
void endWithThisProcess(QProcess& process) {
    // Runs in the child before the program is loaded, and the setting survives the load. The
    // kernel ties the signal to the thread that started the child, so that thread must live as
    // long as the session.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

}  // namespace

// turn_ is declared before server_ and programs_, so it is released after both are gone. An early
// return leaves display_ empty and the reason in error_.
XvfbSession::XvfbSession(QSize size) : turn_(std::make_unique<Turn>()) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) {
        error_ = "Xvfb is not installed (scripts/setup.sh installs it)";
        return;
    }
    // Xvfb picks a free display and writes its number to standard output.
    endWithThisProcess(server_);
    server_.start(xvfb, {"-displayfd", "1", "-screen", "0",
                         QString("%1x%2x24").arg(size.width()).arg(size.height()), "-nolisten",
                         "tcp"});
    if (!server_.waitForStarted(10000)) {
        error_ = "Xvfb did not start";
        return;
    }
    // The number may arrive in pieces, so reading goes on to the line end: "99" and a newline
    // become ":99". The server's exit or 20 s of silence also ends the loop.
    QByteArray out;
    while (!out.contains('\n') && server_.waitForReadyRead(20000)) out += server_.readAllStandardOutput();
    const QByteArray number = out.trimmed();
    if (number.isEmpty()) {
        error_ = "Xvfb gave no display: " + server_.readAllStandardError().toStdString();
        return;
    }
    display_ = ":" + QString::fromLatin1(number);
}

// Programs end before the server, so they can close down while their display still exists. Each
// gets 10 s after the request to terminate, then is killed.
XvfbSession::~XvfbSession() {
    if (connection_) xcb_disconnect(connection_);
    for (auto& program : programs_) {
        if (program->state() == QProcess::NotRunning) continue;
        program->terminate();
        if (!program->waitForFinished(10000)) {
            program->kill();
            program->waitForFinished(5000);
        }
    }
    programs_.clear();
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill();
        server_.waitForFinished(5000);
    }
}

// Call it once isRunning holds, as DISPLAY is taken from display_. It does not wait for the
// program to come up. The returned reference survives later starts because the vector holds
// pointers. Standard error goes to the test's own, while standard output stays readable from the
// process.
QProcess& XvfbSession::start(const QString& program, const QStringList& arguments,
                             QProcessEnvironment environment) {
    environment.insert("DISPLAY", display_);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithThisProcess(*process);
    process->start(program, arguments);
    programs_.push_back(std::move(process));
    return *programs_.back();
}

QImage XvfbSession::grabScreen() {
    if (!isRunning()) return {};
    if (!connection_) {
        // xcb_connect returns an object even when it fails, so the error has to be asked for and
        // the object still disconnected.
        connection_ = xcb_connect(display_.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(connection_)) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
            return grabByProgram();
        }
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    // The plain copy below fits only this depth and byte order; other screens go to the helper
    // program.
    if (!screen || screen->root_depth != 24 ||
        xcb_get_setup(connection_)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return grabByProgram();
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, uint16_t(width),
                      uint16_t(height), ~0u),
        nullptr);
    if (!reply) return grabByProgram();
    QImage image;
    // Depth 24 at 32 bits a pixel, in the machine's byte order: Qt's RGB32 but for the unused
    // top byte, which is made opaque.
    if (xcb_get_image_data_length(reply) >= width * height * 4) {
        // The length check proves the rows are there in full: 1600 by 1000 needs 6,400,000 bytes.
        image = QImage(width, height, QImage::Format_RGB32);
        const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply));
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
            const uint32_t* from = pixels + std::size_t(y) * std::size_t(width);
            for (int x = 0; x < width; ++x) row[x] = from[x] | 0xff000000u;
        }
    }
    // xcb hands over the reply's memory, and pixels points into it, so it is freed only after the
    // copy.
    std::free(reply);
    return image.isNull() ? grabByProgram() : image;
}

// The temporary folder goes on return; the image has been read into memory by then. A program that
// does not start, takes over 30 s or exits with an error gives a null image.
QImage XvfbSession::grabByProgram() {
    QTemporaryDir folder;
    const QString file = folder.filePath("screen.png");
    QProcess grab;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display_);
    environment.remove("QT_QPA_PLATFORM");
    grab.setProcessEnvironment(environment);
    grab.start(pelmora::testing::screenGrabBinary(), {file});
    if (!grab.waitForFinished(30000) || grab.exitCode() != 0) return {};
    return QImage(file);
}

QProcessEnvironment desktopRunEnvironment(const std::filesystem::path& home,
                                          const std::filesystem::path& folders) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELMORA_HOME", QString::fromStdString(home.string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((folders / "config").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((folders / "data").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(folders.string()));
    env.insert("PELMORA_CLOUD_URL", "http://127.0.0.1:9");
    env.remove("PELMORA_MCP_PORT");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    return env;
}

// The words pass through a shell, so the caller quotes text with spaces. A timeout also makes the
// exit status nonzero, hence false.
bool sendXInput(const QString& display, const std::string& arguments) {
    const std::string command =
        "DISPLAY=" + display.toStdString() + " timeout 10 xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string xdotoolPoint(QPoint point) {
    return std::to_string(point.x()) + " " + std::to_string(point.y());
}

namespace {

std::optional<QString> toolOutput(const QString& display, const QString& tool,
                                  const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    process.setProcessEnvironment(environment);
    process.start(tool, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace

std::optional<QRect> windowOnScreen(const QString& display, const QString& title) {
    const auto found =
        toolOutput(display, "xdotool", {"search", "--onlyvisible", "--name", title});
    if (!found || found->isEmpty()) return std::nullopt;
    // xwininfo's absolute corner: xdotool answers the place inside the window manager's frame.
    const auto info = toolOutput(display, "xwininfo", {"-id", found->split('\n').first()});
    if (!info) return std::nullopt;
    std::map<QString, int> values;
    // "Width: 800" splits into two parts and is kept; lines with more or fewer colons are skipped.
    // A label that was not found reads as 0 from the map.
    for (const QString& line : info->split('\n')) {
        const auto parts = line.split(':');
        if (parts.size() == 2) values[parts[0].trimmed()] = parts[1].trimmed().toInt();
    }
    return QRect(values["Absolute upper-left X"], values["Absolute upper-left Y"],
                 values["Width"], values["Height"]);
}

}  // namespace pelmora::testing
