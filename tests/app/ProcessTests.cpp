// The pelmora program itself, run as a person's desktop runs it.

#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <regex>
#include <thread>

#include <QProcess>
#include <QProcessEnvironment>

#include "platform/ScratchFolder.h"
#include "platform/ui/LinkHandoff.h"
#include "state/MediaLibrary.h"
#include "storage/JsonCoders.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"

namespace pelmora {
namespace {

// The environment of a pelmora run on its own folders, drawing off screen.
QProcessEnvironment runEnvironment(const testing::ScratchFolder& scratch) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELMORA_HOME", QString::fromStdString((scratch / "home").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((scratch / "config").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((scratch / "data").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(scratch.path().string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("PELMORA_CLOUD_URL", "http://127.0.0.1:9");
    env.remove("PELMORA_MCP_PORT");
    return env;
}

// SIGTERM right after an edit: the project file holds the edit when the process has ended.
TEST(PelmoraProcess, SigtermRightAfterAnEditLeavesTheProjectOnDisk) {
    testing::ScratchFolder scratch;
    QProcess app;
    QProcessEnvironment env = runEnvironment(scratch);
    env.insert("PELMORA_MCP_PORT", "0");
    env.insert("PELMORA_MCP_TOKEN", "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    app.setProcessEnvironment(env);
    app.setReadChannel(QProcess::StandardError);
    app.start(PELMORA_APP_BINARY, {});
    ASSERT_TRUE(app.waitForStarted());
    std::string errors;
    std::smatch found;
    const std::regex endpoint(R"(MCP server at http://127\.0\.0\.1:(\d+)/mcp)");
    while (!std::regex_search(errors, found, endpoint)) {
        ASSERT_TRUE(app.waitForReadyRead(30000)) << errors;
        errors += app.readAllStandardError().toStdString();
    }
    const int port = std::stoi(found[1]);

    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    const httplib::Headers headers = {{"Authorization", "Bearer 0f1e2d3c4b5a69788796a5b4c3d2e1f0"}};
    int id = 0;
    const auto call = [&](const std::string& tool, nlohmann::json arguments) {
        const nlohmann::json request = {{"jsonrpc", "2.0"},
                                        {"id", ++id},
                                        {"method", "tools/call"},
                                        {"params", {{"name", tool}, {"arguments", arguments}}}};
        const auto reply = client.Post("/mcp", headers, request.dump(), "application/json");
        EXPECT_TRUE(reply && reply->status == 200);
        const auto answer = nlohmann::json::parse(reply ? reply->body : "{}");
        EXPECT_FALSE(answer["result"].value("isError", false)) << answer.dump();
        return answer["result"]["content"][0].value("text", "");
    };
    const auto made = nlohmann::json::parse(call("create_project", {{"format", "Instagram post"},
                                                                    {"name", "Quit test"}}));
    call("design_add_text", {{"text", "Last words"}});
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(30000));
    errors += app.readAllStandardError().toStdString();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(app.exitCode(), 0) << errors;

    const auto file = scratch / "home" / "Projects" / (made["id"].get<std::string>() + ".json");
    const std::string text = testing::readFile(file);
    ASSERT_FALSE(text.empty());
    const Project saved = MediaLibrary::makeDecoder().decode<Project>(text);
    EXPECT_EQ(saved.name, "Quit test");
    ASSERT_EQ(saved.designs.size(), 1u);
    EXPECT_NE(text.find("Last words"), std::string::npos);
}

// A link opened while Pelmora runs: the second process hands it over and exits at once.
TEST(PelmoraProcess, ASecondProcessForwardsItsLinkAndExits) {
    testing::ScratchFolder scratch;
    const QProcessEnvironment env = runEnvironment(scratch);
    // This test stands as the running process on the same data folder and runtime folder.
    testing::ScopedEnvironment runtime("XDG_RUNTIME_DIR", scratch.path().string());
    LinkReceiver receiver(LinkHandoff::socketPathFor(scratch / "home"));
    ASSERT_TRUE(receiver.listen());
    QStringList received;
    QObject::connect(&receiver, &LinkReceiver::linkReceived,
                     [&](const QString& link) { received << link; });

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(PELMORA_APP_BINARY, {"pelmora://auth?token=abc"});
    ASSERT_TRUE(testing::runEventsUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(received, QStringList{"pelmora://auth?token=abc"});
}

TEST(PelmoraProcess, TheRunCommandRegistersTheLinkHandler) {
    testing::ScratchFolder scratch;
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", QString::fromStdString((scratch / "data").string()));
    install.setProcessEnvironment(env);
    install.start(QString(PELMORA_SOURCE_ROOT) + "/scripts/install-link-handler.sh",
                  {"/opt/Pel mora/pelmora"});
    ASSERT_TRUE(install.waitForFinished(30000));
    EXPECT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    const std::string entry = testing::readFile(scratch / "data" / "applications" / "pelmora.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/pelmora;\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=\"/opt/Pel mora/pelmora\" %u\n"), std::string::npos);
}

}  // namespace
}  // namespace pelmora
