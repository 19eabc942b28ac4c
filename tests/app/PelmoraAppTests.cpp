#include "app/PelmoraApp.h"

#include <gtest/gtest.h>

#include <sstream>

#include "agent/AgentBridge.h"
#include "agent/ToolTable.h"
#include "appmodel/AppModelFixture.h"

namespace pelmora {
namespace {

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
