// The pelmora program itself, run as a person's desktop runs it.

#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <csignal>
#include <cstdio>
#include <regex>
#include <thread>

#include <QProcess>
#include <QProcessEnvironment>

#include "platform/ScratchFolder.h"
#include "platform/ui/LinkHandoff.h"
#include "state/MediaLibrary.h"
#include "storage/JsonCoders.h"
#include "support/BuildPaths.h"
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
    app.start(pelmora::testing::appBinary(), {});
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
    const auto made = nlohmann::json::parse(call("create_project", {{"format", "tiktok"},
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

// A pelmora run serving MCP on a port of its choosing, and one tools/call at a time to it.
class McpRun {
public:
    static constexpr const char* kToken = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

    explicit McpRun(const testing::ScratchFolder& scratch) {
        QProcessEnvironment env = runEnvironment(scratch);
        env.insert("PELMORA_MCP_PORT", "0");
        env.insert("PELMORA_MCP_TOKEN", kToken);
        app_.setProcessEnvironment(env);
        app_.setReadChannel(QProcess::StandardError);
        app_.start(pelmora::testing::appBinary(), {});
    }
    ~McpRun() {
        if (app_.state() != QProcess::NotRunning) {
            app_.kill();
            app_.waitForFinished(30000);
        }
    }

    // The port once the server says where it is; 0 when the run ended or never said.
    int waitForPort() {
        if (!app_.waitForStarted()) return 0;
        std::smatch found;
        const std::regex endpoint(R"(MCP server at http://127\.0\.0\.1:(\d+)/mcp)");
        while (!std::regex_search(errors_, found, endpoint)) {
            if (!app_.waitForReadyRead(60000)) return 0;
            errors_ += app_.readAllStandardError().toStdString();
        }
        client_ = std::make_unique<httplib::Client>("127.0.0.1", std::stoi(found[1]));
        client_->set_read_timeout(30, 0);
        return std::stoi(found[1]);
    }

    // The text of the call's result; none when it failed.
    std::optional<std::string> call(const std::string& tool, const nlohmann::json& arguments) {
        const nlohmann::json request = {{"jsonrpc", "2.0"},
                                        {"id", ++id_},
                                        {"method", "tools/call"},
                                        {"params", {{"name", tool}, {"arguments", arguments}}}};
        const httplib::Headers headers = {{"Authorization", std::string("Bearer ") + kToken}};
        const auto reply = client_->Post("/mcp", headers, request.dump(), "application/json");
        if (!reply || reply->status != 200) return std::nullopt;
        const auto answer = nlohmann::json::parse(reply->body, nullptr, false);
        if (answer.is_discarded() || answer["result"].value("isError", false)) return std::nullopt;
        return answer["result"]["content"][0].value("text", "");
    }

    void killHard() {
        ::kill(static_cast<pid_t>(app_.processId()), SIGKILL);
        app_.waitForFinished(30000);
    }
    const std::string& errors() const { return errors_; }

private:
    QProcess app_;
    std::string errors_;
    std::unique_ptr<httplib::Client> client_;
    int id_ = 0;
};

// An agent adding a title every 0.3 s, then the process killed outright: after a restart the
// project holds every title that was acknowledged more than 3 s before the kill.
TEST(PelmoraProcess, AStreamOfEditsSurvivesAKill) {
    using Clock = std::chrono::steady_clock;
    testing::ScratchFolder scratch;
    std::string projectID;
    std::vector<std::pair<std::string, Clock::time_point>> acknowledged;
    Clock::time_point killedAt;
    {
        McpRun run(scratch);
        ASSERT_NE(run.waitForPort(), 0) << run.errors();
        const auto made = run.call("create_project", {{"format", "tiktok"}, {"name", "Stream"}});
        ASSERT_TRUE(made) << run.errors();
        projectID = nlohmann::json::parse(*made)["id"].get<std::string>();
        const auto start = Clock::now();
        for (int i = 0; Clock::now() - start < std::chrono::seconds(12); ++i) {
            char title[32];
            std::snprintf(title, sizeof title, "Title %03d", i);
            ASSERT_TRUE(run.call("design_add_text", {{"text", title}})) << title;
            acknowledged.emplace_back(std::string(title), Clock::now());
            std::this_thread::sleep_until(start + std::chrono::milliseconds(300 * (i + 1)));
        }
        killedAt = Clock::now();
        run.killHard();
    }

    McpRun again(scratch);
    ASSERT_NE(again.waitForPort(), 0) << again.errors();
    ASSERT_TRUE(again.call("open_project", {{"project_id", projectID}})) << again.errors();
    const auto reopened = again.call("get_project", nlohmann::json::object());
    ASSERT_TRUE(reopened);
    int kept = 0;
    for (const auto& [title, at] : acknowledged) {
        if (killedAt - at <= std::chrono::seconds(3)) continue;
        EXPECT_NE(reopened->find(title), std::string::npos) << title;
        ++kept;
    }
    EXPECT_GE(kept, 10);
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
    second.start(pelmora::testing::appBinary(), {"pelmora://auth?token=abc"});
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
    install.start(QString(pelmora::testing::sourceRoot()) + "/scripts/install-link-handler.sh",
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
