// The screenshot run in this process: the off-screen window, the WINDOW line, the seeding,
// a run that names no group, shots into a folder that cannot be written, and content that
// cannot be seeded.

#include <gtest/gtest.h>

#include <sstream>

#include <QWidget>

#include "appmodel/AppModelFixture.h"
#include "automation/ShotRun.h"
#include "automation/ShotSession.h"
#include "support/EventLoopWait.h"

namespace pelmora {
namespace {

class ShotRunTest : public testing::AppModelTest {
protected:
    // The run to its end; its exit status.
    int runWith(const std::filesystem::path& folder, std::set<std::string> only) {
        auto session = std::make_shared<ShotSession>(*app, folder, lines, clock, true, std::move(only));
        std::optional<int> status;
        startTask<int>(Shots::run(session, [] { return std::make_unique<QWidget>(); }),
                  [&](TaskResult<int> result) {
                      ASSERT_FALSE(result.failed());
                      status = std::get<1>(result.outcome);
                  });
        EXPECT_TRUE(testing::runEventsUntil([&] {
            clock.advanceSeconds(0.1);
            return status.has_value();
        }));
        return status.value_or(-1);
    }
    std::ostringstream lines;
};

// One seeding for the whole frame of the run: the window line, the demo content, and the
// home group's shots failing one by one.
TEST_F(ShotRunTest, ShotsIntoAFolderThatCannotBeWrittenFailOneByOne) {
    const auto blocker = scratch.write("blocker", "a file where the folder should be");
    EXPECT_EQ(runWith(blocker / "shots", {"home"}), 0);
    EXPECT_EQ(app->getLibrary().assets().size(), 4u);
    EXPECT_EQ(app->getProjects().getSummaries().size(), 2u);
    EXPECT_EQ(lines.str(),
              "WINDOW at -20000,-20000 1480x920\nSHOT failed 01-home\nSHOT failed 01a-home-video\n"
              "SHOT failed 01b-create\nSHOT failed 01c-create-video\nSHOT failed 01d-create-custom\n");
    // The group closes the Create window whatever became of its shots.
    EXPECT_FALSE(app->getShowsCreate());
    EXPECT_EQ(app->getHomeMode(), Workspace::design);
}

TEST_F(ShotRunTest, ContentThatCannotBeSeededEndsTheRunBeforeAnyGroup) {
    std::filesystem::remove_all(root() / "Media");
    scratch.write("media-blocker", "x");
    std::filesystem::copy_file(scratch / "media-blocker", root() / "Media");
    EXPECT_EQ(runWith(scratch / "shots", {"home"}), 1);
    EXPECT_EQ(lines.str(), "WINDOW at -20000,-20000 1480x920\n"
                           "SEED failed: the picture \"Sunset\" could not be stored\n");
    EXPECT_FALSE(std::filesystem::exists(scratch / "shots" / "01-home.png"));
}

}  // namespace
}  // namespace pelmora
