#pragma once
// The one way every caller runs a tool (the agent loop and the MCP server alike), the accessor
// of the open project that tools start from, and the two forms a result is handed back in.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/AgentTool.h"
#include "model/Json.h"
#include "platform/core/Task.h"

namespace pelmora {

class AppModel;
class ProjectEditor;

namespace AgentTools {

inline constexpr std::string_view noProjectMessage =
    "No project is open. Call create_project or open_project first.";

// Checks the arguments against the tool's published schema, then awaits its run with them
// exactly as received. Main thread. Fails with AIError, before anything runs:
//   "<tool>: unknown argument[s] <sorted names>. Expected: <sorted properties>."
//   "<tool>: missing <names in required order>."   (absent or null)
//   then, for the first value whose JSON type does not fit its schema (agent/ArgumentCheck.h):
//   "<tool>: <argument> must be <type>, not <value>."   (null included)
//   "<tool>: <argument> must be a finite number, not <NaN|Infinity|-Infinity>."
//   "<tool>: <argument> must be one of <the schema's "enum">; not <value>."
//   and the one bound of times and lengths (agent/ArgumentRanges.h):
//   "<tool>: <argument> <value> is out of range; allowed: <low>–<high> s."
// in that order: the unknown names are reported first, even when some are missing too. Values in
// arrays and objects are checked too (the argument then reads "clips[0].in.duration"), and so
// are the members a closed object does not know. A value outside a published list passes only
// where the tool's rules give it a fallback (`keptFallbacks`) or refuse it with the tool's own
// message (`ownRefusals`). What else a value means (a tighter range, an id, a partial entry) is
// the tool's to read. A value of another type passes only where the tool reads it itself
// (`readsOtherTypes`). The tool's own failure passes through unchanged.
Task<ToolOutput> callTool(AgentTool tool, Json arguments);

// The arguments (a path such as "clips[].loop") whose values outside their published list the
// tool reads by a fallback its rules give (an unknown style is "premium"), with where the rule
// is written down.
struct KeptFallback {
    std::string_view tool;
    std::string_view argument;
    std::string_view rule;
};
const std::vector<KeptFallback>& keptFallbacks();

// The arguments whose values outside their published list the tool refuses itself, in its own
// words (where its check stands among its others: after the open project, say), so that the
// call leaves them to it. `message` is how the tool's refusal begins.
struct OwnRefusal {
    std::string_view tool;
    std::string_view argument;
    std::string_view message;
};
const std::vector<OwnRefusal>& ownRefusals();

// Whether `tool` reads values of `argument` of another type than its schema's itself (its own
// rules say what they do), so that the call does not refuse them.
bool readsOtherTypes(std::string_view tool, std::string_view argument);
// Every such argument, as (tool, argument).
std::vector<std::pair<std::string, std::string>> argumentsReadingOtherTypes();

// The application model the tools act on: the shared one unless another is bound (a test, an
// embedding). Main thread.
AppModel& appModel();
// Binds the model `appModel()` answers (null: the shared one again).
void bindAppModel(AppModel* model);

// The open project's editor, held by shared ownership so that it outlives a close while a tool
// is suspended; fails with AIError(noProjectMessage) when none is open. Main thread.
std::shared_ptr<ProjectEditor> requireEditor();

// Whether `editor` is still the open one: after a suspension, a tool that holds an editor asks
// before it changes anything (the user may have closed or replaced the project meanwhile).
bool isOpenEditor(const std::shared_ptr<ProjectEditor>& editor);

// The description of a failure as callers show it: an exception's message, else "Unknown error".
std::string describeFailure(const std::exception_ptr& error);

// MCP form of a successful result (the "result" object of tools/call).
Json toolContent(const ToolOutput& output);
// MCP form of a failure: {"content":[{"type":"text","text":message}],"isError":true}.
Json errorContent(const std::string& message);

// The agent's form: one "tool_result" block of the next user turn.
Json toolResultBlock(const std::string& toolUseID, const ToolOutput& output);
Json errorResultBlock(const std::string& toolUseID, const std::string& message);

}  // namespace AgentTools

}  // namespace pelmora
