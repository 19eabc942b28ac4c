// The "selftest" group: the self-test of the services on the run's demo content, its lines on
// the run's output and its pictures in the shot folder.

#include "agent/AgentBridge.h"
#include "agent/ToolTable.h"
#include "appmodel/AppModel.h"
#include "automation/SelfTest.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"

namespace pelmora::Shots {

Task<void> runSelfTestGroup(std::shared_ptr<ShotSession> session,
                            std::shared_ptr<const Seed::Result> demo) {
    // A screenshot run starts no MCP server of its own: the self-test's server lives for the
    // group, on the run's model.
    AppModel& app = session->app();
    auto bridge = std::make_shared<AgentBridge>(app, AgentTools::allTools(),
                                                McpEnvironment::process(), app.getDefaults());
    auto selfTest = SelfTest::run(session, demo, bridge);
    co_await selfTest;
}

}  // namespace pelmora::Shots
