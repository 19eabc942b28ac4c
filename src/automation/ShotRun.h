#pragma once
// The screenshot run: `pelmora --shot <dir> [--only words] [--offscreen]` takes over right
// after launch, places the main window (or builds the off-screen one), seeds the demo content,
// runs the wanted scene groups in their fixed order, prints "DONE" and quits through the
// normal quit path. Every event is one line on standard output; nothing goes to standard error.

#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string_view>

#include <QWidget>

#include "platform/core/Task.h"

namespace pelmora {

class AppModel;
class ShotSession;

namespace Shots {

// Builds the application's root view for the off-screen window.
using RootMaker = std::function<std::unique_ptr<QWidget>()>;

// The off-screen window's frame.
constexpr int kOffscreenX = -20000;
constexpr int kOffscreenY = -20000;
constexpr int kWindowWidth = 1480;
constexpr int kWindowHeight = 920;

// The launch check, once on the main thread after the memory watch has started. Without a
// shot folder returns false and changes nothing. Otherwise makes standard output unbuffered,
// creates the folder with its parents (a failure is left to the shots), starts the run and
// returns true: the caller skips the rest of its launch steps.
bool startIfRequested(AppModel& app, std::span<const std::string_view> arguments,
                      RootMaker makeRoot, std::ostream& out);

// The whole run on `session`; answers the process's exit status (1 when the demo content
// could not be built: "SEED failed: <reason>" and no group runs).
Task<int> run(std::shared_ptr<ShotSession> session, RootMaker makeRoot);

// Prints "DONE" and ends the event loop with `status`, so the open editor is saved on the way.
void finish(const ShotSession& session, int status);

}  // namespace Shots

}  // namespace pelmora
