// The groups "uitest" and "gestures": each hands the run to the UI test and waits for it.

#include "automation/ShotGroups.h"
#include "automation/UITest.h"

namespace pelmora {

namespace Shots {

Task<void> runUITestGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo) {
    auto checks = UITest::runUI(std::move(session), std::move(demo));
    co_await checks;
}

Task<void> runGesturesGroup(std::shared_ptr<ShotSession> session,
                            std::shared_ptr<const Seed::Result> demo) {
    auto checks = UITest::runGestures(std::move(session), std::move(demo));
    co_await checks;
}

}  // namespace Shots

}  // namespace pelmora
