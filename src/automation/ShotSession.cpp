/*
 * Keeps the state a run shares between its steps and writes its output lines.
 */
#include "automation/ShotSession.h"

#include <utility>

namespace pelmora {

// The model, the stream and the clock are held by reference, so they must outlive the session.
ShotSession::ShotSession(AppModel& app, std::filesystem::path folder, std::ostream& out,
                         Scheduler& clock, bool offscreen, std::set<std::string> only)
    : app_(app),
      folder_(std::move(folder)),
      out_(out),
      clock_(clock),
      offscreen_(offscreen),
      only_(std::move(only)) {}

ShotSession::~ShotSession() = default;

void ShotSession::print(std::string_view line) const {
    out_ << line << '\n';
    out_.flush();
}

void ShotSession::setOffscreenWindow(std::unique_ptr<QWidget> window) {
    offscreenWindow_ = std::move(window);
}

}  // namespace pelmora
