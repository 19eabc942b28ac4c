/*
 * Answers from the outside in whether a reveal can show anything: first the test override, then a
 * file manager on the session bus, then a default handler for folders, which is what the reveal
 * falls back to.
 */
#include "platform/ui/FileManagerAvailability.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace pelmora::FileManagerAvailability {

// Empty means look for real; a held value, true or false, is the answer.
std::optional<bool>& overridden() {
    static std::optional<bool> value;
    return value;
}

// The cheap checks come first, so a process starts only where a handler could show something.
// Blocks the caller while it runs.
bool hasDefaultHandler(const std::string& mimeType) {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) return false;
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty()) return false;
    QProcess process;
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"), QString::fromStdString(mimeType)});
    // Also false when the process could not start. The short wait after kill() lets it end before
    // its QProcess is destroyed.
    if (!process.waitForFinished(1000)) {
        process.kill();
        process.waitForFinished(200);
        return false;
    }
    // A lone line break counts as no handler, hence the trim.
    return process.exitCode() == 0 && !process.readAllStandardOutput().trimmed().isEmpty();
}

bool canRevealFiles() {
    if (overridden()) return *overridden();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")).value())
        return true;
    return hasDefaultHandler("inode/directory");
}

}  // namespace pelmora::FileManagerAvailability
