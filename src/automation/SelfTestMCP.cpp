// The MCP server and stdio-bridge checks: real HTTP on the loopback address as an outside
// client speaks it, and the bundle's bridge helper run as a child process.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include <QCoreApplication>
#include <fmt/format.h>

#include "agent/AgentBridge.h"
#include "agent/ToolTable.h"
#include "appmodel/AppModel.h"
#include "automation/SelfTest.h"
#include "automation/ShotSession.h"
#include "editor/ProjectEditor.h"
#include "model/UnicodeText.h"
#include "sound/Graphemes.h"
#include "platform/core/PipedProcess.h"
#include "platform/net/AwaitHttp.h"
#include "platform/net/Base64.h"

namespace pelmora {

namespace SelfTest {

namespace {

// This exact text is also the marker for finding the clip again: the add_text_clip request sends
// it and isAddedTextClip compares against it, so both must go on using the one constant.
constexpr const char* kAddedText = "Added over MCP";
// Not the server's token: a five-letter word.
constexpr const char* kWrongToken = "wrong";

// Without params the member is left out altogether rather than sent as null, which is how the
// tools/list requests go out. The replies are not matched against the id, as each request is
// awaited before the next is sent.
Json makeRequest(int id, std::string_view method, std::optional<Json> params = std::nullopt) {
    Json request = Json::object();
    request["jsonrpc"] = "2.0";
    request["id"] = id;
    request["method"] = std::string(method);
    if (params) request["params"] = std::move(*params);
    return request;
}

// MCP wraps every tool in the one method "tools/call", with the tool's own name and arguments
// inside params. A tool without arguments still gets an empty object, as get_project does.
Json makeToolCall(int id, std::string_view tool, Json arguments) {
    return makeRequest(id, "tools/call", Json{{"name", std::string(tool)}, {"arguments", std::move(arguments)}});
}

// The member of the object when it is of the asked type; none otherwise.
const Json* memberOf(const std::optional<Json>& reply, std::string_view name) {
    // The type of the member is left to the caller, so the bad-token check tests is_string()
    // itself. The pointer leads into the reply and is valid only as long as that reply lives.
    if (!reply || !reply->is_object()) return nullptr;
    const auto found = reply->find(std::string(name));
    return found == reply->end() ? nullptr : &*found;
}

// Accepts null and hands null on, so lookups can be chained without a test between them: a reply
// without "result" gives null here, and stringMember then turns that null into an empty string.
const Json* objectMember(const Json* object, std::string_view name) {
    if (!object || !object->is_object()) return nullptr;
    const auto found = object->find(std::string(name));
    if (found == object->end() || !found->is_object()) return nullptr;
    return &*found;
}

// An absent member, one of another type and an empty string all come back as the same empty
// string, so a caller comparing with an expected value fails in each case. The result is a copy
// and may outlive the reply.
std::string stringMember(const Json* object, std::string_view name) {
    if (!object || !object->is_object()) return {};
    const auto found = object->find(std::string(name));
    if (found == object->end() || !found->is_string()) return {};
    return found->get<std::string>();
}

// The first element of "result" → "content", when it is an object.
const Json* firstContent(const std::optional<Json>& reply) {
    // A reply carrying an error instead of a result stops here. The emptiness test below has to
    // come before front(), which is undefined on an empty array.
    const Json* result = objectMember(reply ? &*reply : nullptr, "result");
    if (!result) return nullptr;
    const auto content = result->find("content");
    if (content == result->end() || !content->is_array() || content->empty()) return nullptr;
    const Json& first = content->front();
    return first.is_object() ? &first : nullptr;
}

bool isAddedTextClip(const Clip& clip) {
    const TextContent* text = clip.layer.content.get<LayerContent::Text>();
    return text && text->text == kAddedText;
}

// Gives the first match in track order, then clip order. An id is returned rather than a pointer,
// so it can still be looked up after later requests have changed the timeline.
std::optional<Uuid> findAddedTextClip(const ProjectEditor& editor) {
    for (const Track& track : editor.getTimeline().tracks)
        for (const Clip& clip : track.clips)
            if (isAddedTextClip(clip)) return clip.id;
    return std::nullopt;
}

void writeFrame(const std::filesystem::path& file, const std::string& bytes) {
    // Replaces any file there; a failed write is not reported.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Counts the lines that are not empty, whether or not the last one ends in a newline. For "a\n\nb"
// the ends found are 1, 2 and 4 against starts 0, 2 and 3, so the middle line is skipped and the
// count is 2.
std::size_t countReplyLines(const std::string& output) {
    std::size_t count = 0, start = 0;
    // Start may equal the size, as after the final newline of "a\n"; the search then finds
    // nothing, end equals start and nothing is counted. As start moves to end + 1 each round, the
    // loop ends.
    while (start <= output.size()) {
        const std::size_t end = std::min(output.find('\n', start), output.size());
        if (end > start) ++count;
        start = end + 1;
    }
    return count;
}

}  // namespace

// Looks beside the executable first and in the installed layout second, so a helper next to the
// program wins when both exist. A candidate must be a regular file that its owner may execute.
std::optional<std::filesystem::path> findBridgeHelper(const std::filesystem::path& executableFolder) {
    const auto isProgram = [](const std::filesystem::path& path) {
        // The error_code overload makes a path that can't be examined a plain "no" instead of an
        // exception.
        std::error_code error;
        const auto status = std::filesystem::status(path, error);
        return !error && std::filesystem::is_regular_file(status) &&
               (status.permissions() & std::filesystem::perms::owner_exec) !=
                   std::filesystem::perms::none;
    };
    const std::filesystem::path beside = executableFolder / "pelmora-mcp";
    if (isProgram(beside)) return beside;
    // For an executable folder /opt/app/bin this gives /opt/app/libexec/pelmora/pelmora-mcp. The
    // ".." is folded in the text of the path alone, without following symbolic links.
    const std::filesystem::path installed =
        (executableFolder / ".." / "libexec" / "pelmora" / "pelmora-mcp").lexically_normal();
    if (isProgram(installed)) return installed;
    return std::nullopt;
}

// Three messages but only two replies: the middle one has no id, and JSON-RPC does not answer
// notifications. The check in runMCPChecks expects exactly 2 for this reason, so a request added
// here changes that number too.
const std::vector<std::string>& bridgeLines() {
    static const std::vector<std::string> lines{
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
        R"("capabilities":{},"clientInfo":{"name":"stdio","version":"1"}}})",
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
        R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})",
    };
    return lines;
}

// Sends one message and gives back its reply when that is a JSON object; a transport failure, text
// that is not JSON and JSON of another kind all give none. The HTTP status is not looked at, so
// the body of a refusal reaches the caller, which the bad-token check needs. No token means the
// server's own. Parameters are taken by value because the coroutine still needs them after it is
// suspended.
Task<std::optional<Json>> postMCP(Json body, std::optional<std::string> token,
                                  std::shared_ptr<AgentBridge> bridge) {
    HttpRequest request;
    request.method = "POST";
    request.url = bridge->endpointURL();
    request.timeout = std::chrono::seconds(60);
    request.connectTimeout = std::chrono::seconds(60);
    // The Authorization header below holds the bearer token, which must not travel on to another
    // address through a redirect.
    request.carriesSecret = true;
    request.followRedirects = false;
    request.headers = {{"Content-Type", "application/json"},
                       {"Authorization", "Bearer " + (token ? *token : bridge->token())}};
    try {
        request.body = body.dump();
    } catch (const std::exception&) {
        // Sent without a body.
    }
    HttpResponse response;
    try {
        // The task gets a name before it is awaited, here and in the checks below, for the g++ 12
        // reason given in runBridge; folding the two lines into one would bring that problem back.
        auto answer = awaitHttp(HttpClient::shared(), std::move(request));
        response = co_await answer;
    } catch (const HttpTransportError&) {
        co_return std::nullopt;
    }
    std::optional<Json> reply = json::tryParse(response.body);
    if (!reply || !reply->is_object()) co_return std::nullopt;
    co_return reply;
}

// Feeds the helper all the lines as one input, each ended by a newline, and returns everything it
// printed. Every kind of failure gives an empty string, so the caller sees no replies instead of
// an exception to handle.
Task<std::string> runBridge(std::filesystem::path executable, std::string endpoint,
                            std::string token, std::vector<std::string> lines,
                            std::chrono::milliseconds timeout) {
    std::string input;
    for (const std::string& line : lines) input += line + "\n";
    // Named: g++ 12 destroys a co_await expression's temporaries twice.
    auto piping = onWorker([executable, endpoint, token, input, timeout] {
        // The call returns a finished run, so it is made on a worker while the coroutine is
        // suspended. The lambda holds its own copies of what it uses there.
        return runPiped(executable, {{"PELMORA_MCP_URL", endpoint}, {"PELMORA_MCP_TOKEN", token}},
                        input, timeout);
    });
    const PipedRun run = co_await piping;
    // Output from a run that timed out is dropped even when it already held replies, so a helper
    // that answers but does not finish in time counts as failed.
    if (!run.started || run.timedOut || !isValidUtf8(run.output)) co_return std::string();
    co_return run.output;
}

// Each check reports for itself, and a failed one does not stop the next. The order matters in one
// place: set_keyframe works on the clip that add_text_clip made, and without that clip it prints
// no line. The bridge must act on the session's own model, as the last two tool checks read their
// results from the session's editor and not from the replies alone.
Task<void> runMCPChecks(std::shared_ptr<ShotSession> session, std::shared_ptr<AgentBridge> bridge,
                        Options options) {
    report(*session, "mcp.start", bridge->isRunning(), bridge->endpointURL());

    {
        auto asking = postMCP(
            makeRequest(1, "initialize",
                        Json{{"protocolVersion", "2025-06-18"},
                             {"capabilities", Json::object()},
                             {"clientInfo", Json{{"name", "selftest"}, {"version", "1"}}}}),
            std::nullopt, bridge);
        const std::optional<Json> reply = co_await asking;
        // Points into reply, which therefore has to stay in scope until the report is made.
        const Json* result = objectMember(reply ? &*reply : nullptr, "result");
        report(*session, "mcp.initialize",
               stringMember(objectMember(result, "serverInfo"), "name") == "pelmora");
    }
    {
        auto asking = postMCP(makeRequest(2, "tools/list"), std::string(kWrongToken), bridge);
        const std::optional<Json> reply = co_await asking;
        const Json* error = memberOf(reply, "error");
        // The refusal is expected as a plain string under "error", not as JSON-RPC's object with a
        // code and a message. No reply at all fails the check as well.
        report(*session, "mcp.auth-rejects-bad-token",
               error && error->is_string() && error->get<std::string>() == "unauthorized");
    }
    {
        auto asking = postMCP(makeRequest(3, "tools/list"), std::nullopt, bridge);
        const std::optional<Json> reply = co_await asking;
        const Json* result = objectMember(reply ? &*reply : nullptr, "result");
        std::size_t count = 0;
        if (result) {
            const auto tools = result->find("tools");
            if (tools != result->end() && tools->is_array()) count = tools->size();
        }
        // The expected number comes from the tool table itself, so adding a tool needs no change
        // here. Only the count is compared, not the names; a missing list counts as 0.
        report(*session, "mcp.tools/list", count == AgentTools::allTools().size(),
               fmt::format("{} tools", count));
    }
    {
        auto asking = postMCP(makeToolCall(4, "get_project", Json::object()), std::nullopt, bridge);
        const std::optional<Json> reply = co_await asking;
        const std::string text = stringMember(firstContent(reply), "text");
        // The project arrives as text inside the reply and is not parsed again; the quotes in the
        // search make it match "tracks" as a whole quoted word.
        report(*session, "mcp.get_project", text.find("\"tracks\"") != std::string::npos,
               fmt::format("{} characters", countCharacters(text)));
    }
    {
        auto asking = postMCP(makeToolCall(5, "render_frame", Json{{"time", 1.0}}), std::nullopt, bridge);
        const std::optional<Json> reply = co_await asking;
        const Json* first = firstContent(reply);
        const std::optional<std::string> data =
            first ? decodeBase64(stringMember(first, "data")) : std::nullopt;
        const std::size_t bytes = data ? data->size() : 0;
        // The picture is written before it is judged: a frame of 3000 bytes lands in the shot
        // folder and is still reported as FAIL, since the check asks for more than 5000.
        if (data && !data->empty()) writeFrame(session->folder() / "30-mcp-frame.jpg", *data);
        report(*session, "mcp.render_frame",
               stringMember(first, "type") == "image" && bytes > 5000,
               fmt::format("{} bytes", bytes));
    }
    {
        auto asking = postMCP(makeToolCall(6, "add_text_clip",
                                           Json{{"text", kAddedText},
                                                {"start", 5},
                                                {"duration", 2},
                                                {"position", "bottom"},
                                                {"color", "#22D3EE"}}),
                              std::nullopt, bridge);
        const std::optional<Json> reply = co_await asking;
        const bool named = stringMember(firstContent(reply), "text").find("clip_id") != std::string::npos;
        const ProjectEditor* editor = session->app().getEditor();
        // The answer naming a clip_id is not enough: the clip must also stand in the open
        // project's timeline.
        report(*session, "mcp.add_text_clip", named && editor && findAddedTextClip(*editor));
    }
    if (const ProjectEditor* editor = session->app().getEditor()) {
        if (const std::optional<Uuid> clipID = findAddedTextClip(*editor)) {
            const std::string id = clipID->toString();
            {
                // The first keyframe gives only a time; the second, at 1.5, also sets y and scale.
                // Neither reply is read, as the check below looks at the clip itself.
                auto first = postMCP(makeToolCall(7, "set_keyframe", Json{{"clip_id", id}, {"time", 0}}),
                                     std::nullopt, bridge);
                co_await first;
            }
            {
                auto second = postMCP(
                    makeToolCall(8, "set_keyframe",
                                 Json{{"clip_id", id}, {"time", 1.5}, {"y", 0.5}, {"scale", 1.4}}),
                    std::nullopt, bridge);
                co_await second;
            }
            std::vector<ClipKeyframe> keyframes;
            // The editor is asked for again after the two awaits instead of reusing the earlier
            // pointer, as the open project may have changed while this coroutine was suspended.
            if (const ProjectEditor* open = session->app().getEditor())
                if (const std::optional<Clip> clip = open->getTimeline().findClip(*clipID))
                    if (clip->keyframes) keyframes = *clip->keyframes;
            // The last keyframe is taken to be the one at 1.5. Its scale is compared with a
            // tolerance because 1.4 has no exact binary form: 1.4004 passes, 1.402 does not.
            report(*session, "mcp.set_keyframe",
                   keyframes.size() == 2 && std::abs(keyframes.back().scale - 1.4) < 0.001,
                   fmt::format("{} keyframes", keyframes.size()));
        }
    }

    // Qt knows the program's folder only once an application object exists; without one the
    // current folder stands in.
    const std::filesystem::path folder =
        QCoreApplication::instance()
            ? std::filesystem::path(QCoreApplication::applicationDirPath().toStdString())
            : std::filesystem::current_path();
    const std::optional<std::filesystem::path> helper =
        options.bridgeHelper ? options.bridgeHelper : findBridgeHelper(folder);
    std::error_code missing;
    // A helper given in the options skips the search, so its existence is tested here. On failure
    // the line names that path, or the place beside the executable when none was found.
    if (!helper || !std::filesystem::is_regular_file(*helper, missing)) {
        const std::filesystem::path tried = helper ? *helper : folder / "pelmora-mcp";
        report(*session, "mcp.stdio-bridge", false, "helper absent: " + tried.string());
        co_return;
    }
    auto bridging = runBridge(*helper, bridge->endpointURL(), bridge->token(), bridgeLines(),
                              options.bridgeTimeout);
    const std::string output = co_await bridging;
    const std::size_t replies = countReplyLines(output);
    // The empty output of a failed run counts 0 replies and so fails here without a case of its
    // own.
    report(*session, "mcp.stdio-bridge",
           replies == 2 && output.find("pelmora") != std::string::npos &&
               output.find("keep_segments") != std::string::npos,
           fmt::format("{} replies", replies));
}

}  // namespace SelfTest

}  // namespace pelmora
