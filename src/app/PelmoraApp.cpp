#include "app/PelmoraApp.h"

#include "app/AppCommands.h"
#include "app/ApplicationWindow.h"
#include "automation/ShotRun.h"
#include "cloud/UpdateCenter.h"
#include "editor/ProjectEditor.h"

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <ostream>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>

#include "agent/AgentBridge.h"
#include "app/LaunchFlags.h"
#include "cli/Headless.h"
#include "appmodel/AppModel.h"
#include "platform/core/Cancellation.h"
#include "platform/core/MainQueue.h"
#include "platform/core/StandardFolders.h"
#include "platform/media/TemporaryOutput.h"
#include "state/MediaLibrary.h"
#include "platform/core/LongWork.h"
#include "platform/core/WorkInFlight.h"
#include "platform/ml/hub/ModelHub.h"
#include "state/MemoryWatch.h"
#include "video/MontagePlayer.h"

namespace pelmora {

bool Headless::isActive() { return LaunchFlags::isHeadlessRequested(); }

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

PelmoraApp::Launch PelmoraApp::launch(AppModel& app, AgentBridge& bridge, std::ostream& log,
                                      const LaunchMode& mode) {
    // The dark appearance is the application's style, set before any window is made.
    if (mode.headless) {
        // The job's result reaches a pipe at once, whatever ends the process.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        return Launch::headless;
    }

    MemoryWatch::start();

    // A screenshot run takes over here: no MCP server, no cloud probe, no update check.
    if (Shots::startIfRequested(
            app, LaunchFlags::arguments(),
            [&app]() -> std::unique_ptr<QWidget> { return makeMainWindow(app); }, std::cout))
        return Launch::running;
    if (mode.offscreen) {
        // Without a run, a windowless process would never end.
        log << "pelmora: --offscreen needs --shot <dir>.\n";
        return Launch::unavailable;
    }

    // An export killed mid-way could not remove its temporary file; this run does. The disk
    // may be slow or remote: the window does not wait for it.
    QThreadPool::globalInstance()->start([] { removeLeftoverExports(); });

    bridge.startIfEnabled();
    if (bridge.isRunning()) {
        log << "pelmora: MCP server at " << bridge.endpointURL() << "\n";
        // The token itself is never written to a log: a user who cannot read it from the
        // keyring chooses one with PELMORA_MCP_TOKEN.
        if (bridge.isTokenForThisRunOnly())
            log << "pelmora: no keyring answered, so the MCP token holds for this run only; set "
                   "PELMORA_MCP_TOKEN to give clients a lasting one.\n";
    } else if (const auto& toast = app.getToast()) {
        log << "pelmora: " << toast->message << "\n";
    }

    if (mode.uiTestRun) return Launch::running;
    // Nothing waits for the probe; its answer only changes the account's state. The unforced
    // update check follows it (its answer shows in the home screen's sidebar).
    AppModel* model = &app;
    app.getAccount().checkCloudOpen(&app, [model] { updateCenterOf(*model).check(false); });
    return Launch::running;
}

void PelmoraApp::removeLeftoverExports() {
    // Wherever the user chose to export: the folders that writes under way recorded.
    TemporaryOutput::removeRecordedLeftovers();
    TemporaryOutput::removeLeftovers(resolveMoviesFolder(), 0);
    TemporaryOutput::removeLeftovers(MediaLibrary::makeExportFolderURL(), 2);
}

void PelmoraApp::saveOnQuit(AppModel& app) {
    // The open project's player outlives main (the model is never released): its render thread
    // ends here, as a frame drawn while the statics go would read freed memory.
    if (ProjectEditor* editor = app.getEditor())
        if (MontagePlayer* player = editor->getLoadedPlayer()) player->endRendering();
    // Models fetched in the background (the first use of a writer or a finder) stop here.
    ml::endModelFetches(std::chrono::seconds(2));
    // The same for the 3D views' frames: none starts from here, the one drawing is waited for
    // within the bound, so no frame is drawn while the statics go.
    const bool framesEnded = endLongWork(kFrameLimit);
    // A running export is stopped, not waited for to finish: its temporary file goes, whatever
    // stood at its destination stays. The loop has ended, so events are taken here until the
    // stopped call has resumed, answered and freed its state (each end posts a wake-up), or
    // until the ceiling, past which the process ends regardless.
    if (StoppableWork::running() > 0) {
        QTimer ceiling;
        ceiling.setSingleShot(true);
        ceiling.start(kStopLimit);
        StoppableWork::cancelAll([] { runOnMain([] {}); });
        while (StoppableWork::running() > 0 && ceiling.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Work still on the worker pool comes back before the saves, so what it changes is saved
    // and nothing is left suspended as the process ends.
    settleWorkInFlight(kStopLimit);
    if (ProjectEditor* editor = app.getEditor()) {
        editor->save();
        // The process ends next: the write is waited for, within a bound, and what could not
        // reach the project file goes to a recovery copy.
        app.getProjects().finishPendingSave(editor->getProject().id);
        if (editor->hasUnsavedChanges()) app.getProjects().writeRecoveryCopy(editor->getProject());
    }
    app.getLibrary().waitForPendingSaves();
    if (!framesEnded) {
        // Everything is on disk; a frame still drawing would outlive the statics it draws with
        // (and the leak check, in a test build, would wait on it).
        std::fflush(nullptr);
        std::cout.flush();
        std::cerr.flush();
        ::_exit(0);
    }
}

void PelmoraApp::saveWhenQuitting(AppModel& app) {
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &app,
                     [&app] { saveOnQuit(app); });
}

void PelmoraApp::quitOnSignals() {
    if (signalPipe[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char byte;
        [[maybe_unused]] auto read = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace pelmora
