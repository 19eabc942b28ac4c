#pragma once
// The application's launch and quit: the steps that run once the event loop is about to start,
// and the save of the open project on the way out (closing the last window, Quit, SIGINT and
// SIGTERM all end the event loop, and the save runs as it ends).

#include <chrono>
#include <iosfwd>

#include "app/LaunchFlags.h"

class QApplication;

namespace pelmora {

class AppModel;
class AgentBridge;

class PelmoraApp {
public:
    // What the launch decided.
    // `headless`: the command-line mode, whose one job the caller starts (Headless::run).
    enum class Launch { running, unavailable, headless };

    // The launch sequence, on the main thread, for a run of `mode`; messages go to `log`
    // (standard error). In order: the command-line mode makes standard output unbuffered and
    // stops there, with no other launch work (its job is the caller's to start); the memory
    // watch starts; a screenshot run (--shot) starts and stops the launch there, and
    // --offscreen without it is refused; the temporary files that killed exports left behind
    // are removed off the main thread (removeLeftoverExports); the MCP server starts when
    // enabled; a UI-test run stops; and the probe of whether the cloud service is open starts.
    static Launch launch(AppModel& app, AgentBridge& bridge, std::ostream& log,
                         const LaunchMode& mode = LaunchFlags::processMode());

    // Removes the temporary files of exports that a run no longer alive left, or that were
    // left more than a day ago, from the user's movies folder, from the application's export
    // folder in it (with the folders under it, two levels down), and from every folder that a
    // write under way recorded (TemporaryOutput::recordFile). Blocks on the disk.
    static void removeLeftoverExports();

    // The most quitting waits for cancelled work (an export) to end; a stopped export
    // normally ends within a frame or two.
    static constexpr std::chrono::milliseconds kStopLimit{5000};
    // The most quitting waits for a 3D frame being drawn; the software renderer's frames now and
    // then take seconds, and a quit must end within a few.
    static constexpr std::chrono::milliseconds kFrameLimit{1500};

    // Stops running exports (their temporary files removed), then saves the open project, if
    // any, and waits for it and for the library's index to reach the disk (a project write
    // within the pending-save bound; past it, or when it fails, the project goes to a recovery
    // copy). A 3D frame still drawing past kFrameLimit ends the process as soon as everything
    // is saved, before the statics it draws with go. Main thread.
    static void saveOnQuit(AppModel& app);
    // Runs saveOnQuit when the event loop ends, whatever ended it.
    static void saveWhenQuitting(AppModel& app);

    // SIGINT and SIGTERM quit the event loop (so that saveOnQuit runs) instead of killing the
    // process. Call once the application object exists.
    static void quitOnSignals();
};

}  // namespace pelmora
