#pragma once
// The application's launch and quit: the steps that run once the event loop is about to start,
// and the save of the open project on the way out (the event loop's quit, SIGINT, SIGTERM).
// Until the main window exists the process runs without one.

#include <chrono>
#include <iosfwd>

namespace pelmora {

class AppModel;
class AgentBridge;

class PelmoraApp {
public:
    // What the launch decided.
    enum class Launch { running, unavailable };

    // The launch sequence, on the main thread; messages go to `log` (standard error).
    static Launch launch(AppModel& app, AgentBridge& bridge, std::ostream& log);

    // How long quitting waits for cancelled work (an export) to end.
    static constexpr std::chrono::milliseconds kStopLimit{1500};

    // Stops running exports (their temporary files removed), then saves the open project, if
    // any, and waits for it and for the library's index to reach the disk (a project write
    // within the pending-save bound; past it, or when it fails, the project goes to a recovery
    // copy). Main thread.
    static void saveOnQuit(AppModel& app);

    // SIGINT and SIGTERM quit the event loop (so that saveOnQuit runs) instead of killing the
    // process. Call once the application object exists.
    static void quitOnSignals();
};

}  // namespace pelmora
