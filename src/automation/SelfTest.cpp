/*
 * Drives the check families one after another over a shared session and formats their result
 * lines. The video project is open for the MCP and speech checks, the design project for the
 * cut-out page checks. Each family is awaited before the next starts, which keeps the report order
 * fixed, and the port setting is swapped before the bridge starts and put back after it stops.
 */
#include "automation/SelfTest.h"

#include <utility>

#include "agent/AgentBridge.h"
#include "appmodel/AppModel.h"
#include "automation/ShotSession.h"
#include "platform/core/Pause.h"
#include "state/AppSettings.h"

namespace pelmora {

namespace SelfTest {

namespace {

// A cancelled wait counts as finished.
Task<void> waitOneSecond(std::shared_ptr<ShotSession> session) {
    try {
        auto wait = pause(session->clock(), std::chrono::seconds(1));
        co_await wait;
    } catch (const TaskCancelled&) {
    }
}

}  // namespace

std::string formatReportLine(std::string_view name, bool passed, std::string_view detail) {
    std::string line = passed ? "PASS " : "FAIL ";
    line += name;
    // Without a detail the separator is left out too, so a failed "cutout.setup" reads just "FAIL
    // cutout.setup".
    if (!detail.empty()) {
        line += " \u00B7 ";
        line += detail;
    }
    return line;
}

void report(const ShotSession& session, std::string_view name, bool passed,
            std::string_view detail) {
    session.print(formatReportLine(name, passed, detail));
}

Task<void> run(std::shared_ptr<ShotSession> session, std::shared_ptr<const Seed::Result> seed,
               std::shared_ptr<AgentBridge> bridge, Options options) {
    AppModel& app = session->app();
    app.openEditor(seed->videoProject);
    {
        // Named before it is awaited, since GCC 12 destroys temporaries of a co_await expression
        // twice; the braces end the task before the next step.
        auto settle = waitOneSecond(session);
        co_await settle;
    }

    // Clients set up for the port the user chose keep it after the run.
    AppSettings& settings = session->app().getSettings();
    const int portBefore = settings.mcpPort();
    settings.setMcpPort(options.testPort);
    bridge->start();

    {
        auto mcp = runMCPChecks(session, bridge, options);
        co_await mcp;
    }
    {
        auto speech = runSpeechChecks(session, options);
        co_await speech;
    }
    // Drawn once and shared by both cut-out families; a null picture is passed on and ends in
    // their failure lines.
    const QImage portrait = makePortraitPicture();
    checkVisionCutout(session, portrait);

    session->app().openEditor(seed->designProject);
    {
        auto settle = waitOneSecond(session);
        co_await settle;
    }
    {
        auto page = runCutoutPageChecks(session, portrait);
        co_await page;
    }
    {
        auto last = runTrackingAndPixelChecks(session, seed->videoProject);
        co_await last;
    }

    bridge->stop();
    session->app().getSettings().setMcpPort(portBefore);
}

}  // namespace SelfTest

}  // namespace pelmora
