/*
 * The shot folder decides whether there is a run: with one, startIfRequested builds a shared
 * session and starts run as a task. That coroutine waits, places the window, seeds the demo
 * content and awaits the scene groups one after another. When it ends, the completion callback
 * turns its result into an exit status and passes it to finish. Coroutine and callback both hold
 * the session, so the off-screen window it owns lives until then.
 */
#include "automation/ShotRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include <QApplication>
#include <QWindow>

#include <fmt/format.h>

#include "appmodel/AppModel.h"
#include "automation/LaunchContent.h"
#include "automation/OffscreenWindow.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotOptions.h"
#include "automation/ShotSession.h"
#include "platform/core/Pause.h"
#include "platform/ui/Motion.h"

namespace pelmora {

namespace Shots {

namespace {

constexpr double kStartWait = 1.2;

void buildOffscreenWindow(ShotSession& session, const RootMaker& makeRoot) {
    // State changes in the off-screen window do not animate.
    Motion::setInstant(true);
    // An empty maker gives a plain widget, so the window has a root either way.
    std::unique_ptr<QWidget> root = makeRoot ? makeRoot() : std::make_unique<QWidget>();
    root->setMinimumSize(1180, 720);
    auto window = std::make_unique<OffscreenWindow>(
        QRect(kOffscreenX, kOffscreenY, kWindowWidth, kWindowHeight), root.release());
    window->setWindowTitle("Pelmora");
    window->show();
    // The address is taken before the move; the widget itself does not move, so the loop below can
    // still tell it from the windows to close.
    QWidget* kept = window.get();
    session.setOffscreenWindow(std::move(window));
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == kept || !other->isVisible()) continue;
        const Qt::WindowType type = other->windowType();
        if (type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip) continue;
        const QPoint origin = other->frameGeometry().topLeft();
        session.print(fmt::format("WINDOW closed one that was restored at {},{}", origin.x(),
                                  origin.y()));
        other->close();
    }
}

// PELMORA_SHOT_RUSH_FOLDER: where the demo's rushes are kept between runs (the process tests
// start the application many times, and under the sanitizers the two movies cost much of
// each start).
std::optional<std::filesystem::path> keptRushFolder() {
    const char* folder = std::getenv("PELMORA_SHOT_RUSH_FOLDER");
    if (!folder || !*folder) return std::nullopt;
    return std::filesystem::path(folder);
}

// Off screen the frame is only reported, as the window was built with its geometry; on screen the
// window goes on top at a fixed place and size.
void placeMainWindow(const ShotSession& session) {
    QWidget* window = findMainWindow(&session);
    if (!window) return;
    if (session.isOffscreen()) {
        const QRect frame = window->frameGeometry();
        session.print(fmt::format("WINDOW at {},{} {}x{}", frame.x(), frame.y(), frame.width(),
                                  frame.height()));
        return;
    }
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->setGeometry(60, 60, kWindowWidth, kWindowHeight);
    // Changing a window flag hides a Qt widget, so it has to be shown again before it is raised.
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

bool startIfRequested(AppModel& app, std::span<const std::string_view> arguments,
                      RootMaker makeRoot, std::ostream& out) {
    // If the current folder cannot be read, `here` is empty and a relative shot folder stays
    // relative.
    std::error_code noFolder;
    const std::filesystem::path here = std::filesystem::current_path(noFolder);
    const std::optional<std::filesystem::path> folder = ShotOptions::readShotFolder(arguments, here);
    if (!folder) return false;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::error_code ignored;
    std::filesystem::create_directories(*folder, ignored);
    auto session = std::make_shared<ShotSession>(app, *folder, out, app.getScheduler(),
                                                 ShotOptions::isOffscreen(arguments),
                                                 ShotOptions::readOnlyOption(arguments));
    startTask<int>(run(session, std::move(makeRoot)), [session](TaskResult<int> result) {
        // A failed task gives status 1; otherwise alternative 1 of the outcome holds the number
        // run returned.
        finish(*session, result.failed() ? 1 : std::get<1>(result.outcome));
    });
    return true;
}

// Both parameters are taken by value because the coroutine goes on after the call that started it
// has returned, when references to the caller's variables would dangle.
Task<int> run(std::shared_ptr<ShotSession> session, RootMaker makeRoot) {
    if (session->isOffscreen()) buildOffscreenWindow(*session, makeRoot);
    // A cancelled wait only cuts the pause short; the run goes on with placing the window.
    try {
        auto wait = pause(session->clock(), seconds(kStartWait));
        co_await wait;
    } catch (const TaskCancelled&) {
    }
    placeMainWindow(*session);

    std::shared_ptr<const Seed::Result> demo;
    try {
        auto seeding = Seed::makeLaunchContent(session->app(), keptRushFolder());
        demo = std::make_shared<const Seed::Result>(co_await seeding);
    } catch (const Seed::SeedError& error) {
        session->print(std::string("SEED failed: ") + error.what());
        co_return 1;
    }

    for (const ShotGroup& group : groupTable()) {
        // A group without scenes is passed over. Each wanted one is awaited to its end before the
        // next starts, so two groups do not drive the interface at the same time.
        if (!group.scenes || !isGroupWanted(group, session->only())) continue;
        auto scenes = group.scenes(session, demo);
        co_await scenes;
    }
    co_return 0;
}

void finish(const ShotSession& session, int status) {
    session.print("DONE");
    QCoreApplication::exit(status);
}

}  // namespace Shots

}  // namespace pelmora
