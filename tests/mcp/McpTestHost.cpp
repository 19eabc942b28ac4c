// A live MCP endpoint for the client tests: the application model, the MCP server and the test
// family of tools, as the application runs them. Prints "endpoint <url>" once it listens and
// runs until it is terminated.

#include <iostream>

#include <QGuiApplication>

#include "agent/AgentBridge.h"
#include "agent/AgentTools.h"
#include "agent/TestToolFamily.h"
#include "app/PelmoraApp.h"
#include "appmodel/AppModel.h"
#include "platform/core/Allocator.h"

int main(int argc, char** argv) {
    using namespace pelmora;
    keepFreedMemoryForReuse();
    limitHeapCount();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    PelmoraApp::quitOnSignals();

    AppModel& app = AppModel::shared();
    static const ToolTable tools(testing::makeTestTools());
    AgentBridge bridge(app, tools, McpEnvironment::process(), UserDefaults::standard());
    bridge.start();
    if (!bridge.isRunning()) {
        std::cerr << "mcp-test-host: the server did not start\n";
        return 1;
    }
    std::cout << "endpoint " << bridge.endpointURL() << std::endl;
    return application.exec();
}
