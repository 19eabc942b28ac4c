#pragma once
// A PulseAudio daemon of a test's own in a temporary runtime folder: a null sink whose monitor,
// remapped as the plain source "heard" (Qt lists no monitors), can be recorded. PULSE_SERVER
// points at it from the start until the end of the process.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "support/EventLoopWait.h"

namespace pelmora::testing {

class PrivatePulseServer {
public:
    // `name` prefixes the runtime folder; the null sink has `channels` channels at 48 kHz.
    PrivatePulseServer(const std::string& name, int channels)
        : folder_(std::filesystem::temp_directory_path() /
                  (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder_);
        const QString dir = QString::fromStdString(folder_.string());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PULSE_RUNTIME_PATH", dir);
        environment.insert("PULSE_STATE_PATH", dir);
        environment.insert("HOME", dir);
        daemon_.setProcessEnvironment(environment);
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start("pulseaudio",
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                       "--disable-shm=yes", "--log-level=error",
                       // The sink first: the socket appearing means the sink is there.
                       "-L",
                       QString("module-null-sink sink_name=null rate=48000 channels=%1").arg(channels),
                       "-L", "module-remap-source source_name=heard master=null.monitor", "-L",
                       "module-native-protocol-unix socket=" + dir + "/native auth-anonymous=1"});
        if (!daemon_.waitForStarted(10000)) {
            error_ = "pulseaudio did not start";
            return;
        }
        const auto socket = folder_ / "native";
        if (!runEventsUntil([&] { return std::filesystem::exists(socket); },
                            std::chrono::seconds(10))) {
            error_ = "pulseaudio made no socket";
            return;
        }
        ::setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
    }
    ~PrivatePulseServer() {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            daemon_.waitForFinished(5000);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    // Empty when the daemon answers.
    const std::string& error() const { return error_; }

private:
    std::filesystem::path folder_;
    QProcess daemon_;
    std::string error_;
};

}  // namespace pelmora::testing
