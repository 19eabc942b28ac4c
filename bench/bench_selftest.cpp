// The self-test's families, timed one at a time on a real model (the MCP checks with the real
// bridge, the speech chain, the portrait's cut-out, the pixel tools), and the bridge's
// tools/list round trip through one running pelmora-mcp against the same request sent straight
// over HTTP in the same run (the bridge adds one process hop). The main thread runs the event
// loop that serves the server and resumes the checks, as in the application.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include "agent/AgentBridge.h"
#include "agent/ToolTable.h"
#include "appmodel/AppModel.h"
#include "automation/LaunchContent.h"
#include "automation/SelfTest.h"
#include "automation/ShotSession.h"
#include "platform/core/MainQueue.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "state/AppSettings.h"

namespace {

using namespace pelmora;

// Runs the benchmarks on a second thread while the main thread stays in its event loop. main fills
// the three globals below before that thread starts, and clears the server after it has ended. The
// family benchmarks post their checks to the main thread and block until these finish; the two
// round trips talk to the server from the benchmark thread itself. The server, the bridge process
// and the direct request share the one token.
constexpr const char* kBenchToken = "0123456789abcdef0123456789abcdef";

// Points at a local of main, which joins the benchmark thread before that local goes away.
AppModel* model = nullptr;
std::shared_ptr<AgentBridge> server;
std::filesystem::path shots;

// Runs a family on the main thread and waits for its end.
void runFamily(std::function<Task<void>(std::shared_ptr<ShotSession>)> family) {
    // The promise and the family are captured by reference; they stay valid because this function
    // doesn't return before the task has ended. Call it from another thread than the main one:
    // there the wait would block the very loop that has to run the task.
    std::promise<void> ended;
    runOnMain([&] {
        // Static, so the stream outlives each session that writes to it.
        static std::ostringstream discarded;
        auto session = std::make_shared<ShotSession>(*model, shots, discarded,
                                                     model->getScheduler(), true);
        // The promise is fulfilled when the task ends, not when it starts, so a family that
        // suspends is timed to its real end.
        startTask<void>(family(session), [&](TaskResult<void>) { ended.set_value(); });
    });
    ended.get_future().wait();
}

void BM_SelfTestMCPFamily(benchmark::State& state) {
    SelfTest::Options options;
    // The MCP checks get the path of the same helper binary that the round trip below starts.
    options.bridgeHelper = std::filesystem::path(PELMORA_MCP_BINARY);
    for (auto _ : state)
        runFamily([options](auto session) { return SelfTest::runMCPChecks(session, server, options); });
}
BENCHMARK(BM_SelfTestMCPFamily)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SelfTestSpeechFamily(benchmark::State& state) {
    for (auto _ : state)
        runFamily([](auto session) { return SelfTest::runSpeechChecks(session, {}); });
}
BENCHMARK(BM_SelfTestSpeechFamily)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SelfTestVisionCutout(benchmark::State& state) {
    // Made once outside the loop, so painting the portrait isn't timed.
    const QImage portrait = SelfTest::makePortraitPicture();
    for (auto _ : state)
        runFamily([portrait](auto session) -> Task<void> {
            // This check is an ordinary call; the coroutine around it only gives it the Task shape
            // that runFamily expects. The captured portrait lives in the function object that
            // runFamily holds until the end.
            SelfTest::checkVisionCutout(session, portrait);
            co_return;
        });
}
BENCHMARK(BM_SelfTestVisionCutout)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SelfTestPixelFamily(benchmark::State& state) {
    const Project video = Seed::makeLaunchVideoProject({}, Uuid::random());
    for (auto _ : state)
        runFamily([video](auto session) { return SelfTest::runTrackingAndPixelChecks(session, video); });
}
BENCHMARK(BM_SelfTestPixelFamily)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// Both round trips send this line, so they differ in the route and not in the request.
const std::string& toolsListLine() { return SelfTest::bridgeLines()[2]; }

// One bridge process for the whole benchmark: each iteration one line in, one reply out.
void BM_BridgeToolsListRoundTrip(benchmark::State& state) {
    QProcess bridge;
    // Starts out empty: the child gets the variables inserted here in place of the parent's
    // environment.
    QProcessEnvironment environment;
    environment.insert("PELMORA_MCP_URL", QString::fromStdString(server->endpointURL()));
    environment.insert("PELMORA_MCP_TOKEN", kBenchToken);
    bridge.setProcessEnvironment(environment);
    bridge.start(PELMORA_MCP_BINARY, {});
    // Starting the process comes before the loop, so the round trips don't include it.
    if (!bridge.waitForStarted(10000)) {
        state.SkipWithError("the bridge did not start");
        return;
    }
    // The newline ends the message, as replies too are read by the line.
    const QByteArray line = QByteArray::fromStdString(toolsListLine() + "\n");
    for (auto _ : state) {
        bridge.write(line);
        // A reply can arrive in pieces, so waiting goes on until a whole line is there. This
        // thread runs no event loop, so the wait also pushes the written request out. The 10
        // seconds apply to each wait, not to the whole reply.
        while (!bridge.canReadLine())
            if (!bridge.waitForReadyRead(10000)) {
                state.SkipWithError("no reply");
                break;
            }
        benchmark::DoNotOptimize(bridge.readLine());
    }
    // Ends the bridge's input and gives it up to 10 seconds to exit; the QProcess destructor would
    // kill it if it still ran.
    bridge.closeWriteChannel();
    bridge.waitForFinished(10000);
    // One item per request, so the report also shows requests per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BridgeToolsListRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_DirectToolsListRoundTrip(benchmark::State& state) {
    HttpClient http;
    for (auto _ : state) {
        HttpRequest request;
        request.method = "POST";
        request.url = server->endpointURL();
        request.headers = {{"Content-Type", "application/json"},
                           {"Authorization", std::string("Bearer ") + kBenchToken}};
        // The body is the bare line, as HTTP needs no newline to mark its end.
        request.body = toolsListLine();
        HttpResult result = http.perform(std::move(request));
        if (!result.ok()) state.SkipWithError("no reply");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectToolsListRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The process id keeps the folders of runs at the same time apart.
    const auto scratch = std::filesystem::temp_directory_path() /
                         ("pelmora-bench-selftest-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch / "shots");
    shots = scratch / "shots";
    ::setenv("PELMORA_HOME", (scratch / "home").c_str(), 1);
    // The preferences go to a file in the scratch folder. These locals are destroyed in reverse
    // order, so the model goes before the settings and defaults it was given.
    UserDefaults defaults(scratch / "defaults.json");
    AppSettings settings(defaults);
    AppModel app(defaults, &settings);
    model = &app;
    app.openEditor(Seed::makeLaunchVideoProject({}, Uuid::random()));
    server = std::make_shared<AgentBridge>(app, AgentTools::allTools(),
                                           McpEnvironment{0, kBenchToken}, defaults);
    server->start();
    int status = 0;
    // The benchmarks need a thread of their own, since runFamily blocks its caller while the main
    // thread works. If the server isn't running, none is run and the exit status is 1, but the
    // loop is still told to quit.
    std::thread runner([&] {
        if (!server->isRunning()) {
            status = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
        }
        // Queued, so the quit waits for the loop even if this thread finishes before exec has
        // started; a direct quit at that point would be lost.
        QMetaObject::invokeMethod(
            &application, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    application.exec();
    // After the join no benchmark uses the server, and the status can be read without a race.
    runner.join();
    server->stop();
    // The global would otherwise hold the server until after main's locals, the model among them,
    // are gone.
    server.reset();
    std::filesystem::remove_all(scratch);
    return status;
}
