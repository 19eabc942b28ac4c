#include "app/PelmoraApp.h"

#include <gtest/gtest.h>

#include <sstream>

#include "agent/AgentBridge.h"
#include "agent/ToolTable.h"
#include "appmodel/AppModelFixture.h"
#include "platform/core/AtomicFile.h"

namespace pelmora {
namespace {

using testing::drainBackgroundWork;

class PelmoraAppTest : public testing::AppModelTest {};

TEST_F(PelmoraAppTest, QuittingSavesTheOpenProject) {
    PelmoraApp::saveOnQuit(*app);  // nothing open: nothing to do
    app->openEditor(makeProject("Before"));
    app->getEditor()->renameProject("After");
    ASSERT_TRUE(app->getEditor()->hasUnsavedChanges());
    PelmoraApp::saveOnQuit(*app);
    EXPECT_FALSE(app->getEditor()->hasUnsavedChanges());
    EXPECT_EQ(readSaved(app->getEditor()->getProject().id)->name, "After");
}

// Quitting (the event loop's end, SIGTERM) waits for the write under way and the newest
// state; past the bound, the edits go to a recovery copy before the process ends.
TEST_F(PelmoraAppTest, QuittingWaitsForThePendingWriteWithinABound) {
    for (const bool slowerThanTheBound : {false, true}) {
        app->openEditor(makeProject("Before"));
        const Uuid id = app->getEditor()->getProject().id;
        testing::HeldWrites disk(app->getProjects());
        app->getEditor()->renameProject("Held");
        app->getEditor()->save();
        disk.waitForBegun(1);
        app->getEditor()->renameProject("Last");

        if (slowerThanTheBound) {
            app->getProjects().setPendingSaveLimit(std::chrono::milliseconds(0));
            PelmoraApp::saveOnQuit(*app);
            ASSERT_EQ(recoveryCopies().size(), 1u);
            const std::optional<std::string> copy = readWholeFile(recoveryCopies()[0]);
            ASSERT_TRUE(copy);
            EXPECT_EQ(MediaLibrary::makeDecoder().decode<Project>(*copy).name, "Last");
            disk.release();
            drainBackgroundWork();
            app->getProjects().setPendingSaveLimit(ProjectStore::pendingSaveLimit);
        } else {
            std::thread slowDisk = disk.releaseOnceBegun(1);
            PelmoraApp::saveOnQuit(*app);
            slowDisk.join();
            EXPECT_FALSE(app->getEditor()->hasUnsavedChanges());
            EXPECT_TRUE(recoveryCopies().empty());
            const std::optional<std::string> text = readWholeFile(projectFile(id));
            ASSERT_TRUE(text);
            EXPECT_EQ(MediaLibrary::makeDecoder().decode<Project>(*text).name, "Last");
        }
        app->closeEditor();
    }
}

TEST_F(PelmoraAppTest, LaunchStartsTheMcpServerWhenAskedAndSaysWhere) {
    const ToolTable tools({});
    {
        AgentBridge bridge(*app, tools, {std::nullopt, "token"}, defaults);
        std::ostringstream log;
        EXPECT_EQ(PelmoraApp::launch(*app, bridge, log), PelmoraApp::Launch::running);
        EXPECT_FALSE(bridge.isRunning());
        EXPECT_EQ(log.str(),
                  "pelmora: the main window is not built yet; running without one (Ctrl+C "
                  "quits).\n");
    }
    AgentBridge bridge(*app, tools, {0, "token"}, defaults);
    std::ostringstream log;
    EXPECT_EQ(PelmoraApp::launch(*app, bridge, log), PelmoraApp::Launch::running);
    ASSERT_TRUE(bridge.isRunning());
    EXPECT_EQ(log.str().substr(0, log.str().find('\n') + 1),
              "pelmora: MCP server at " + bridge.endpointURL() + "\n");
    bridge.stop();
}

}  // namespace
}  // namespace pelmora
