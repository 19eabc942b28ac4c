#pragma once
// What a screenshot run holds from its start to its end: the application model, the shot
// folder, where its lines go, the clock its waits are measured on, and the off-screen window
// that hosts the interface in an off-screen run. Main thread only; shared by the run's task
// and the captures it awaits.

#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include <QPointer>
#include <QWidget>

namespace pelmora {

class AppModel;
class Scheduler;

class ShotSession {
public:
    ShotSession(AppModel& app, std::filesystem::path folder, std::ostream& out, Scheduler& clock,
                bool offscreen, std::set<std::string> only = {});
    ~ShotSession();
    ShotSession(const ShotSession&) = delete;
    ShotSession& operator=(const ShotSession&) = delete;

    AppModel& app() const { return app_; }
    const std::filesystem::path& folder() const { return folder_; }
    Scheduler& clock() const { return clock_; }
    bool isOffscreen() const { return offscreen_; }
    const std::set<std::string>& only() const { return only_; }

    // One line of the run's protocol, flushed at once.
    void print(std::string_view line) const;

    // The window hosting the interface in an off-screen run; a later one replaces (and
    // deletes) the one before.
    QWidget* offscreenWindow() const { return offscreenWindow_.get(); }
    void setOffscreenWindow(std::unique_ptr<QWidget> window);

private:
    AppModel& app_;
    std::filesystem::path folder_;
    std::ostream& out_;
    Scheduler& clock_;
    bool offscreen_;
    std::set<std::string> only_;
    std::unique_ptr<QWidget> offscreenWindow_;
};

}  // namespace pelmora
