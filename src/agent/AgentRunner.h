#pragma once
// The editing agent: carries out one typed request on the open project. The request goes to the
// remote language model with what the user points at (and, when something is selected, a
// picture of it), a fixed system prompt and the whole tool table; every tool the model asks
// for runs on the main thread, one after another, and its result goes back, until the model
// ends its turn or 16 steps (one reply's batch of tool calls each) are done.
//
// Progress goes out line by line through the caller's report action and the `reported` signal:
// "• " and the tool's label before each call, "  ⚠︎ " and the failure after a failed one, the
// model's final text, "Stopped after 16 steps." at the limit. Each run starts a new
// conversation. Changes made by tools stay when a run fails or is cancelled half-way.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QObject>
#include <QString>

#include "model/Json.h"
#include "platform/core/Cancellation.h"
#include "platform/core/Task.h"

namespace pelmora {

class ClaudeClient;
class ProjectEditor;

class AgentRunner : public QObject {
    Q_OBJECT
public:
    using Report = std::function<void(const std::string& line)>;

    static constexpr int maxSteps = 16;
    static constexpr int maxTokens = 16000;
    static constexpr double pictureSide = 900;
    static constexpr std::string_view stoppedLine = "Stopped after 16 steps.";
    static constexpr std::string_view warningPrefix = "  \xE2\x9A\xA0\xEF\xB8\x8E ";
    static constexpr std::string_view toolPrefix = "\xE2\x80\xA2 ";

    // Works on `editor` through `client` (the shared client unless another is given).
    explicit AgentRunner(std::shared_ptr<ProjectEditor> editor, ClaudeClient* client = nullptr,
                         QObject* parent = nullptr);
    ~AgentRunner() override;

    // The nine lines of the system prompt.
    static const std::string& systemPrompt();
    // The progress label of a tool: a few tools have words of their own, the rest their name.
    static std::string toolLabel(std::string_view name);
    // {"name", "description", "input_schema"} of every tool of the whole table, in table
    // order; built once per process.
    static const Json& toolList();

    // Runs one request; fails (AIError) when the model can't be reached or refuses, or with
    // TaskCancelled after `cancel`. Main thread. One run at a time per runner: a new run
    // cancels the one under way.
    Task<void> run(std::string request, Report report = {});
    // Ends the wait under way; nothing more is sent.
    void cancel();

signals:
    // Every report line, also when the caller gave no report action.
    void reported(const QString& line);

private:
    std::shared_ptr<ProjectEditor> editor_;
    ClaudeClient* client_;
    CancelToken cancel_;
};

}  // namespace pelmora
