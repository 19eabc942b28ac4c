#include "platform/core/PipedProcess.h"

#include <algorithm>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

namespace pelmora {

PipedRun runPiped(const std::filesystem::path& program,
                  const std::vector<std::pair<std::string, std::string>>& environment,
                  std::string_view input, std::chrono::milliseconds limit) {
    PipedRun run;
    QDeadlineTimer deadline(limit);
    QProcess process;
    QProcessEnvironment variables;
    for (const auto& [name, value] : environment)
        variables.insert(QString::fromStdString(name), QString::fromStdString(value));
    process.setProcessEnvironment(variables);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QString::fromStdString(program.string()), {});
    if (!process.waitForStarted(int(deadline.remainingTime()))) {
        // A start still under way when the time ran out is ended like a late run.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
        return run;
    }
    run.started = true;
    process.write(input.data(), qint64(input.size()));
    // Closed once what was written has gone out.
    process.closeWriteChannel();
    QByteArray output;
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            run.timedOut = true;
            break;
        }
        // Writes pending input as it waits for output.
        if (!process.waitForReadyRead(int(left)) && process.state() != QProcess::NotRunning) {
            // Output closed early, or the time ran out: wait for the end within what is left.
            if (!process.waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 0)))) {
                run.timedOut = process.state() != QProcess::NotRunning;
                break;
            }
        }
        output += process.readAllStandardOutput();
    }
    output += process.readAllStandardOutput();
    if (run.timedOut) {
        // SIGKILL to the child's pid; reaped before returning, so nothing is left behind.
        process.kill();
        process.waitForFinished(5000);
    }
    run.output = output.toStdString();
    return run;
}

}  // namespace pelmora
