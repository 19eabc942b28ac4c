/*
 * Builds a list of AgentTool values, where a tool is a name, a description, the schema of its
 * arguments and a `run` coroutine that answers with a ToolOutput or throws. Nothing is registered
 * here: the caller gets a new vector and passes it on. The lambdas capture nothing, because a
 * coroutine does not keep its closure alive; what a tool needs after a suspension must sit in its
 * by-value `args` or its locals. `project_name` also reads the editor that AgentTools holds, so it
 * depends on what is open at the time of the call.
 */
#pragma once
// A small family of tools registered by the tests (and by the MCP test host) to drive the tool
// machinery until the real families land: every kind of output, a failure, a tool that waits
// for a worker, one that needs the open project and the argument shapes the checks care about.

#include <string>
#include <thread>
#include <vector>

#include "agent/AgentTools.h"
#include "agent/ToolArguments.h"
#include "agent/ToolTable.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"

namespace pelmora::testing {

inline Json stringProperty(const char* description) {
    return {{"type", "string"}, {"description", description}};
}

inline std::vector<AgentTool> makeTestTools() {
    std::vector<AgentTool> tools;
    tools.push_back(AgentTool{
        .name = "echo",
        .description = "Answers the text it is given, `times` times.",
        .properties = {{"text", stringProperty("What to answer")},
                       {"times", {{"type", "integer"}}}},
        .required = {"text"},
        .run = [](Json args) -> Task<ToolOutput> {
            const std::string text =
                ToolArguments::readString(ToolArguments::member(args, "text")).value_or("");
            const auto times = ToolArguments::readInteger(ToolArguments::member(args, "times"));
            std::string out;
            // An absent `times` counts as 1, while 0 or a negative number skips the loop and
            // answers an empty text; "ab" with 3 gives "ababab".
            for (std::int64_t i = 0; i < (times ? *times : 1); ++i) out += text;
            co_return ToolOutput::text(out);
        }});
    tools.push_back(AgentTool{
        .name = "no_args", .description = "Takes nothing.", .run = [](Json) -> Task<ToolOutput> {
            co_return ToolOutput::text("ok");
        }});
    // `required` lists y before x, unlike the properties, so a message that follows one order can
    // be told from one that follows the other. The answer is the arguments as they arrived.
    tools.push_back(
        AgentTool{.name = "place",
                  .description = "Needs three arguments.",
                  .properties = {{"x", {{"type", "number"}}},
                                 {"y", {{"type", "number"}}},
                                 {"label", stringProperty("A label")}},
                  .required = {"y", "x", "label"},
                  .run = [](Json args) -> Task<ToolOutput> { co_return ToolOutput::json(args); }});
    tools.push_back(AgentTool{
        .name = "describe",
        .description = "Answers JSON.",
        .properties = {{"broken", {{"type", "boolean"}}}},
        .run = [](Json args) -> Task<ToolOutput> {
            // JSON has no notation for NaN, so this output holds a number that cannot be written
            // as one.
            if (ToolArguments::readBool(ToolArguments::member(args, "broken")).value_or(false))
                co_return ToolOutput::json({{"value", std::nan("")}});
            // The keys stand out of alphabetical order on both levels, which makes any sorting
            // visible, and the text under "a" is one character of two UTF-8 bytes.
            co_return ToolOutput::json(
                {{"zeta", 1},
                 {"alpha", {{"b", 0.25}, {"a", "\xC3\xA9"}}},
                 {"id", Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")->toString()}});
        }});
    tools.push_back(AgentTool{.name = "picture",
                              .description = "Answers a picture.",
                              .run = [](Json) -> Task<ToolOutput> {
                                  // The length counts bytes, not escapes: \x89, three letters, CR
                                  // and LF make 6. They only begin a PNG signature, so no decoder
                                  // can open this picture.
                                  co_return ToolOutput::image(std::string("\x89PNG\r\n", 6),
                                                              "image/png");
                              }});
    tools.push_back(AgentTool{
        .name = "fail", .description = "Always fails.", .run = [](Json) -> Task<ToolOutput> {
            throw AIError("It broke.");
            // Never reached, but the co_return makes the lambda a coroutine; without it the throw
            // would hit the caller directly instead of travelling through the Task.
            co_return ToolOutput::text("never");
        }});
    tools.push_back(AgentTool{
        .name = "on_worker",
        .description = "Counts on a worker thread and comes back to the main thread.",
        .properties = {{"n", {{"type", "integer"}}}},
        .run = [](Json args) -> Task<ToolOutput> {
            const auto n = ToolArguments::readInteger(ToolArguments::member(args, "n")).value_or(3);
            const bool startedOnMain = isMainThread();
            // `n` is copied into the worker's lambda. The default of 3 gives 1 + 2 + 3 = 6, and an
            // `n` below 1 gives 0. The thread is asked inside the lambda, so the answer is about
            // the thread that did the counting.
            const auto [sum, workerWasMain] = co_await onWorker([n] {
                std::int64_t s = 0;
                for (std::int64_t i = 1; i <= n; ++i) s += i;
                return std::pair{s, isMainThread()};
            });
            co_return ToolOutput::json({{"sum", sum},
                                        {"started_on_main", startedOnMain},
                                        {"worker_was_main", workerWasMain},
                                        {"resumed_on_main", isMainThread()}});
        }});
    tools.push_back(AgentTool{.name = "project_name",
                              .description = "Names the open project.",
                              .run = [](Json) -> Task<ToolOutput> {
                                  std::shared_ptr<ProjectEditor> editor =
                                      AgentTools::requireEditor();
                                  co_return ToolOutput::text(editor->getProject().name);
                              }});
    return tools;
}

}  // namespace pelmora::testing
