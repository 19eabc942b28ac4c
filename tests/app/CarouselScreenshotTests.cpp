// A carousel made by an outside AI client, as a person sees it: the real pelmora on Xvfb with
// its MCP server on, make_carousel called through pelmora-mcp, and the hook page shown in the
// design workspace.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QByteArray>
#include <QImage>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include "model/Json.h"
#include "support/BuildPaths.h"
#include "support/EventLoopWait.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiProbes.h"
#include "support/ui/UiTest.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class CarouselOnXvfb : public testing::UiTest {};

// Two processes meet here: the application serves MCP over HTTP, and the bridge turns lines on its
// standard input into calls to it. The port and token go to both through their environments, so
// the two sides must be given the same values.
TEST_F(CarouselOnXvfb, MakeCarouselThroughTheBridgeOpensTheHookPage) {
    const QString token = "5a4b3c2d1e0f5a4b3c2d1e0f5a4b3c2d";
    // A port nobody holds; the application's standard error goes to the test's own.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Listening on port 0 lets the system pick a free port. The number is read while the probe
    // still listens, and the probe is closed before the application starts so that the application
    // can bind that port.
    const quint16 port = probe.serverPort();
    probe.close();

    testing::DesktopRun run(scratch.path(),
                            {.environment = {{"PELMORA_MCP_PORT", QString::number(port)},
                                             {"PELMORA_MCP_TOKEN", token}}});
    ASSERT_TRUE(run.start()) << run.error();
    // Each poll tries a new socket, and the first that connects shows that the server is
    // listening. The bridge starts only after that.
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(500);
        },
        std::chrono::seconds(90)));
    const QString url = QString("http://127.0.0.1:%1/mcp").arg(port);

    QProcess bridge;
    // setProcessEnvironment replaces the whole environment, so the system's own is the starting
    // point and the two variables are added to it.
    QProcessEnvironment bridgeEnvironment = QProcessEnvironment::systemEnvironment();
    bridgeEnvironment.insert("PELMORA_MCP_URL", url);
    bridgeEnvironment.insert("PELMORA_MCP_TOKEN", token);
    bridge.setProcessEnvironment(bridgeEnvironment);
    bridge.start(pelmora::testing::mcpBinary(), {});
    ASSERT_TRUE(bridge.waitForStarted(10000));
    const Json slides = Json::array({{{"title", "Night trains are back"}, {"text", "Where to go first"}},
                                     {{"title", "Book early"}, {"text", "Couchettes go fast."}},
                                     {{"title", "Follow for more"}}});
    const Json call = {{"jsonrpc", "2.0"},
                       {"id", 2},
                       {"method", "tools/call"},
                       {"params", {{"name", "make_carousel"}, {"arguments", {{"slides", slides}}}}}};
    // One JSON message per line, in the handshake's order: initialize (id 1), the initialized
    // notification, which has no id and gets no answer, then the tool call (id 2).
    const std::string lines =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
        R"("capabilities":{},"clientInfo":{"name":"xvfb","version":"1"}}})"
        "\n"
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
        "\n" +
        call.dump() + "\n";
    bridge.write(lines.data(), static_cast<qint64>(lines.size()));

    QByteArray out;
    Json answer;
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            // Output is gathered across polls, because one read may end in the middle of a line.
            // Only the answer with id 2 is wanted; the one to initialize is passed over.
            out += bridge.readAllStandardOutput();
            for (const QByteArray& line : out.split('\n')) {
                if (!line.contains("\"id\":2")) continue;
                answer = json::parse(line.toStdString());
                return true;
            }
            return false;
        },
        std::chrono::seconds(90)))
        << out.toStdString();
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    // The tool's result is itself JSON carried as text, hence the second parse.
    const Json made = json::parse(answer["result"]["content"][0]["text"].get<std::string>());
    // Three slides give three pages: the first becomes the hook, the last the call to action, and
    // the numbering starts at the slide between them, so "Book early" is 1.
    EXPECT_EQ(made["pages"], Json::array({"Hook", "1 \u00b7 Book early", "Call to action"}));
    EXPECT_EQ(made["size"], Json::array({1080, 1350}));

    // The hook page: the bold look's blue, with its white title, in the design workspace.
    const QColor primary(36, 64, 240);
    EXPECT_TRUE(run.waitFor([&](const QImage& shot) {
        // White is counted only within the bounds of the blue, so white elsewhere in the window
        // does not pass for the title.
        return testing::countNear(shot, primary, 8) > 40000 &&
               testing::countNear(shot, Qt::white, 8, testing::boundsNear(shot, primary, 8)) > 1500;
    }));
    testing::saveShot(run.screen, "xvfb-carousel-hook");
    // Closing its input tells the bridge that no more calls follow. The application must still be
    // running once the bridge has had its time to end.
    bridge.closeWriteChannel();
    bridge.waitForFinished(10000);
    EXPECT_EQ(run.app().state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
