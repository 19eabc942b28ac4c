// Agent mode of the prompt bar: the request line, the steps the agent reports as they come, a
// failing tool's line, the agent's own failures, and a project closed while it works; against
// a Messages service on 127.0.0.1 that answers with scripted turns.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include <QScrollBar>

#include "agent/AgentTools.h"
#include "cloud/ClaudeClient.h"
#include "editor/ProjectEditor.h"
#include "platform/secrets/TestKeyring.h"
#include "support/HttpTestServer.h"
#include "ui/kit/Theme.h"
#include "ui/prompt/AgentLogView.h"
#include "ui/prompt/CompactPromptBar.h"
#include "ui/prompt/PromptBarFixture.h"
#include "ui/prompt/PromptRequests.h"

namespace pelmora {
namespace {

using testing::PromptBarTest;

const std::string requestLine = "\xE2\x80\xBA ";
const std::string stepLine = "\xE2\x80\xA2 ";
const std::string warningLine = "  \xE2\x9A\xA0\xEF\xB8\x8E ";

Json agentTurn(Json content, const std::string& stop) {
    return {{"content", std::move(content)}, {"stop_reason", stop}};
}
Json agentText(const std::string& text) { return {{"type", "text"}, {"text", text}}; }
Json agentToolUse(const std::string& id, const std::string& name) {
    return {{"type", "tool_use"}, {"id", id}, {"name", name}, {"input", Json::object()}};
}

// The Messages service: the scripted turns in order (then "Done."); can hold its answers.
class ScriptedMessages {
public:
    ScriptedMessages()
        : server_([this](const testing::RawHttpServer::Request&) {
              std::unique_lock lock(mutex_);
              changed_.wait_for(lock, std::chrono::seconds(20), [&] { return !held_; });
              if (turns_.empty())
                  return testing::RawHttpServer::reply(200, agentTurn({agentText("Done.")}, "end_turn").dump());
              std::string next = testing::RawHttpServer::reply(200, turns_.front().dump());
              turns_.pop_front();
              return next;
          }) {}
    ~ScriptedMessages() { release(); }
    void script(std::vector<Json> turns) {
        std::lock_guard lock(mutex_);
        turns_.assign(turns.begin(), turns.end());
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    std::size_t count() { return server_.requests().size(); }
    std::string url() const { return server_.url(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Json> turns_;
    bool held_ = false;
    testing::RawHttpServer server_;
};

class PromptAgentTest : public PromptBarTest {
protected:
    void SetUp() override {
        PromptBarTest::SetUp();
        // The agent's tools work on this test's application model.
        AgentTools::bindAppModel(&*app);
    }
    void TearDown() override {
        AgentTools::bindAppModel(nullptr);
        PromptBarModel::setAgentClient(nullptr);
        if (keyed_) settings->setAnthropicKey("");
        PromptBarTest::TearDown();
    }
    // A key for the provider, in the throwaway keyring.
    bool useKey() {
        if (!testing::hasTestKeyring()) return false;
        lock_.emplace();
        keyed_ = settings->setAnthropicKey("sk-test");
        claude.emplace(*settings, *account, HttpClient::shared());
        PromptBarModel::setAgentClient(&*claude);
        return keyed_;
    }
    ProjectEditor& openMontage() { return openProject("Talk", Workspace::montage); }

    ScriptedMessages messages;
    testing::ScopedEnvironment messagesEndpoint_{Endpoints::anthropicVariable, messages.url()};
    std::optional<ClaudeClient> claude;
    std::optional<testing::KeyringLock> lock_;
    bool keyed_ = false;
};

TEST_F(PromptAgentTest, WithoutAProjectTheAgentAsksForOneAndTheLogStays) {
    PromptBarModel& home = bar(PromptPlace::homeMedia);
    home.setAgentLog({"earlier line"});
    send(home, PromptMode::agent, "add captions");
    finish(home);
    EXPECT_EQ(toastText(), PromptRequests::noProjectForAgent);
    EXPECT_EQ(toastStyle(), Toast::Style::info);
    EXPECT_EQ(home.agentLog(), std::vector<std::string>{"earlier line"});
    EXPECT_EQ(messages.count(), 0u);
}

TEST_F(PromptAgentTest, WithoutAModelTheRunnersMessageShowsAndTheRequestLineStays) {
    if (testing::hasTestKeyring()) {
        lock_.emplace();
        settings->setAnthropicKey("");
        // Nor a session of the cloud another program left in the keyring.
        account->signOut();
    }
    // This test's settings and account, not the shared ones: those read the keyring when first
    // made, and another test program may have put a key there by then.
    claude.emplace(*settings, *account, HttpClient::shared());
    PromptBarModel::setAgentClient(&*claude);
    openMontage();
    PromptBarModel& montage = bar(PromptPlace::montage);
    send(montage, PromptMode::agent, "add captions");
    finish(montage);
    EXPECT_EQ(toastStyle(), Toast::Style::error);
    EXPECT_TRUE(toastText().starts_with("The agent needs Claude: ")) << toastText();
    // The log says why nothing happened, after the request line; the text is back to send again.
    EXPECT_EQ(montage.agentLog(), (std::vector<std::string>{requestLine + "add captions",
                                                             warningLine + toastText()}));
    EXPECT_EQ(montage.text(), "add captions");
    EXPECT_EQ(messages.count(), 0u);
}

TEST_F(PromptAgentTest, StepsAndTheAnswerFollowTheRequestLine) {
    if (!useKey()) GTEST_SKIP() << "needs the throwaway keyring: run through scripts/with-keyring.sh";
    openMontage();
    auto& view = make<CompactPromptBar>(bar(PromptPlace::montage), 0);
    show(view, {700, 400});
    PromptBarModel& montage = view.model();
    montage.setAgentLog({"old line"});
    messages.script({agentTurn({agentToolUse("t1", "get_project"), agentToolUse("t2", "no_such_tool")},
                               "tool_use"),
                     agentTurn({agentText("Captions added.")}, "end_turn")});
    send(montage, PromptMode::agent, "add captions");
    finish(montage);
    const std::vector<std::string> expected{requestLine + "add captions",
                                            stepLine + "Reading the project",
                                            stepLine + "no_such_tool",
                                            warningLine + "Unknown tool: no_such_tool",
                                            "Captions added."};
    EXPECT_EQ(montage.agentLog(), expected);
    // Shown while in agent mode: the request line bright, the steps muted.
    ASSERT_TRUE(view.agentLog()->isVisible());
    const auto labels = view.agentLog()->lineLabels();
    ASSERT_EQ(labels.size(), expected.size());
    EXPECT_EQ(labels[0]->palette().color(QPalette::WindowText), Theme::textPrimary());
    EXPECT_EQ(labels[1]->palette().color(QPalette::WindowText), Theme::textSecondary());
    // Another mode hides the log without clearing it; closing it clears it.
    montage.setMode(PromptMode::image);
    settle();
    EXPECT_FALSE(view.agentLog()->isVisible());
    montage.setMode(PromptMode::agent);
    settle();
    EXPECT_TRUE(view.agentLog()->isVisible());
    testing::click(view.agentLog()->closeButton(), QPointF(9, 9));
    settle();
    EXPECT_TRUE(montage.agentLog().empty());
    EXPECT_FALSE(view.agentLog()->isVisible());
}

// Closing the log empties it, as before; its lines can come back from the bar (agent mode
// only) until another log replaces them.
TEST_F(PromptAgentTest, AClosedLogComesBackFromTheBar) {
    openMontage();
    auto& view = make<CompactPromptBar>(bar(PromptPlace::montage), 0);
    show(view, {700, 400});
    PromptBarModel& montage = view.model();
    montage.setMode(PromptMode::agent);
    const std::vector<std::string> lines{requestLine + "add captions", stepLine + "Reading the project"};
    montage.setAgentLog(lines);
    settle();
    EXPECT_FALSE(view.reopenLogButton()->isVisible());
    testing::click(view.agentLog()->closeButton(), QPointF(9, 9));
    settle();
    EXPECT_TRUE(montage.agentLog().empty());
    EXPECT_FALSE(view.agentLog()->isVisible());
    ASSERT_TRUE(view.reopenLogButton()->isVisible());
    EXPECT_FALSE(view.reopenLogButton()->toolTip().isEmpty());
    EXPECT_FALSE(view.reopenLogButton()->accessibleName().isEmpty());
    // Not in another mode.
    montage.setMode(PromptMode::image);
    settle();
    EXPECT_FALSE(view.reopenLogButton()->isVisible());
    montage.setMode(PromptMode::agent);
    settle();
    testing::click(view.reopenLogButton(), QRectF(view.reopenLogButton()->rect()).center());
    settle();
    EXPECT_EQ(montage.agentLog(), lines);
    EXPECT_TRUE(view.agentLog()->isVisible());
    EXPECT_FALSE(view.reopenLogButton()->isVisible());
    // Closed again and replaced by a new request's log: the new one is what comes back next.
    testing::click(view.agentLog()->closeButton(), QPointF(9, 9));
    montage.setAgentLog({requestLine + "and music"});
    settle();
    EXPECT_FALSE(view.reopenLogButton()->isVisible());
    testing::click(view.agentLog()->closeButton(), QPointF(9, 9));
    settle();
    testing::click(view.reopenLogButton(), QRectF(view.reopenLogButton()->rect()).center());
    EXPECT_EQ(montage.agentLog(), std::vector<std::string>{requestLine + "and music"});
}

TEST_F(PromptAgentTest, AProjectClosedDuringARunEndsTheRequestWithoutSavingTheClosedEditor) {
    if (!useKey()) GTEST_SKIP() << "needs the throwaway keyring: run through scripts/with-keyring.sh";
    ProjectEditor& editor = openMontage();
    const Uuid id = editor.getProject().id;
    PromptBarModel& montage = bar(PromptPlace::montage);
    messages.hold();
    send(montage, PromptMode::agent, "add a title");
    ASSERT_TRUE(testing::runEventsUntil([&] { return messages.count() > 0; }));
    // A second run starts while the first waits: the log starts again.
    send(montage, PromptMode::agent, "and music");
    EXPECT_EQ(montage.agentLog(), std::vector<std::string>{requestLine + "and music"});
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();
    const std::optional<Project> closed = readSaved(id);
    ASSERT_TRUE(closed);
    messages.release();
    finish(montage);
    advance(3);
    testing::drainBackgroundWork();
    EXPECT_EQ(readSaved(id), closed);
}

TEST(AgentLogPanel, LongLogsScrollInsideAtMost140) {
    int closed = 0;
    AgentLogView log([&] { ++closed; });
    log.resize(500, 400);
    std::vector<std::string> lines{requestLine + "cut the silences and add captions"};
    for (int i = 0; i < 30; ++i) lines.push_back(stepLine + "Step " + std::to_string(i));
    log.setLines(lines);
    log.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(log.scrollArea()->height(), AgentLogView::maxLinesHeight);
    EXPECT_GT(log.scrollArea()->widget()->height(), AgentLogView::maxLinesHeight);
    EXPECT_EQ(log.scrollArea()->verticalScrollBar()->value(), 0);
    lines.push_back("Done.");
    log.setLines(lines);
    EXPECT_EQ(log.scrollArea()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(log.lineLabels().size(), lines.size());
    log.closeButton()->click();
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace pelmora
