/*
 * Carries a request through a conversation with the language model. run sets up cancellation and
 * reporting and returns the converse coroutine, which opens with firstTurn and then loops: send
 * the body, store the reply, run its tool calls through runToolUse, and append their results for
 * the next send. A failed tool becomes an error block and the loop goes on, while missing access
 * or a refusal ends the run with an AIError. The conversation lives in the coroutine, which keeps
 * its own share of the editor and does not use the runner object.
 */
#include "agent/AgentRunner.h"

#include <optional>
#include <utility>
#include <vector>

#include <QPointer>

#include "agent/AgentContext.h"
#include "agent/AgentTools.h"
#include "agent/JsonText.h"
#include "agent/ToolTable.h"
#include "cloud/AwaitClaude.h"
#include "cloud/ClaudeClient.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "platform/core/AwaitCompletion.h"

namespace pelmora {

namespace {

using Report = AgentRunner::Report;

// The reply's "content" when it is a list of objects, else an empty list.
Json replyContent(const Json& reply) {
    // find is called only on an object; for any other value the iterator is just a placeholder
    // that the next line never dereferences.
    const auto found = reply.is_object() ? reply.find("content") : reply.end();
    if (!reply.is_object() || found == reply.end() || !found->is_array()) return Json::array();
    // One block that is not an object empties the whole list, so converse can look up members in
    // each block it gets.
    for (const Json& block : *found) {
        if (!block.is_object()) return Json::array();
    }
    return *found;
}

// A missing member and one of another type both read as "", so a comparison such as type ==
// "tool_use" is simply false.
std::string stringMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The first user turn: the pointing picture (when something is selected and it can be made),
// then the request with the pointing context in front.
Task<Json> firstTurn(std::shared_ptr<ProjectEditor> editor, std::string request) {
    Json content = Json::array();
    // The selection test and the text are both taken before the wait for the picture, so they
    // agree with each other even if the user selects something else while it renders.
    const bool pointing = editor->describeSelection().has_value();
    const std::string text = makeAgentRequestText(*editor, request);
    if (pointing) {
        Task<std::optional<std::string>> picture =
            renderContextPicture(editor, std::nullopt, AgentRunner::pictureSide);
        const std::optional<std::string> jpeg = co_await picture;
        // Without a picture the turn still goes out, with its text block alone.
        if (jpeg) {
            content.push_back({{"type", "image"},
                               {"source",
                                {{"type", "base64"},
                                 {"media_type", "image/jpeg"},
                                 {"data", encodeBase64(*jpeg)}}}});
        }
    }
    content.push_back({{"type", "text"}, {"text", text}});
    co_return Json{{"role", "user"}, {"content", std::move(content)}};
}

// One tool call of a reply: its result block, or its failure reported and as an error block.
Task<Json> runToolUse(Json use, Report report) {
    const std::string name = stringMember(use, "name");
    const std::string id = stringMember(use, "id");
    const auto input = use.find("input");
    // A missing or malformed input becomes {}, so the tool is handed an object in either case.
    Json arguments = input != use.end() && input->is_object() ? *input : Json::object();
    report(std::string(AgentRunner::toolPrefix) + AgentRunner::toolLabel(name));
    // Kept outside the handler because C++ does not allow co_await inside a catch block, and the
    // cancellation check below needs one.
    std::string failure;
    try {
        const AgentTool* tool = AgentTools::findTool(name);
        // Thrown inside the try, so a name the model made up comes back to it as an ordinary tool
        // error instead of ending the run.
        if (!tool) throw AIError("Unknown tool: " + name);
        Task<ToolOutput> call = AgentTools::callTool(*tool, std::move(arguments));
        const ToolOutput output = co_await call;
        co_return AgentTools::toolResultBlock(id, output);
    } catch (...) {
        failure = AgentTools::describeFailure(std::current_exception());
    }
    // A cancelled run ends here rather than telling the model.
    const std::shared_ptr<Cancellation> cancel = co_await currentCancellation();
    // Comes before the report, so a cancelled run puts out no warning line for the tool it
    // interrupted.
    throwIfCancelled(cancel);
    report(std::string(AgentRunner::warningPrefix) + failure);
    co_return AgentTools::errorResultBlock(id, failure);
}

// The client is the shared one or a caller's that outlives every run it serves.
Task<void> converse(std::shared_ptr<ProjectEditor> editor, ClaudeClient* client,
                    std::string request, Report report, CancelToken cancel) {
    // Read once: each step of this run uses the same configuration. When there is none, the run
    // fails before any picture is rendered.
    const std::optional<ClaudeClient::Configuration> configuration = client->configuration();
    if (!configuration) throw AIError("The agent needs Claude: " + client->accessHint() + ".");

    Json body = {{"max_tokens", AgentRunner::maxTokens},
                 {"system", AgentRunner::systemPrompt()},
                 {"tools", AgentRunner::toolList()},
                 {"messages", Json::array()}};
    // A reference into body, so each turn appended here is part of what the next send writes.
    Json& messages = body["messages"];
    Task<Json> opening = firstTurn(editor, std::move(request));
    Json first = co_await opening;
    messages.push_back(std::move(first));

    // steps counts rounds, not tools: a reply with three tool calls adds 1.
    for (int steps = 0;;) {
        // Catches a cancel that came while tools were running, before another request is sent.
        throwIfCancelled(cancel);
        // The body is written out before `send` returns: the conversation may grow after.
        AwaitCompletion<Json> asking = awaitClaude(
            [client, &body, configuration](ClaudeClient::ReplyCompletion done) {
                return client->send(body, *configuration, nullptr, std::move(done));
            },
            cancel);
        const Json reply = co_await asking;
        Json content = replyContent(reply);
        const std::string stop = reply.is_object() ? stringMember(reply, "stop_reason") : "";
        std::vector<Json> uses;
        // The calls are copied out first because content is moved into the conversation just
        // below.
        for (const Json& block : content) {
            if (stringMember(block, "type") == "tool_use") uses.push_back(block);
        }
        // The reply is kept whole, tool_use blocks included, since the result blocks sent next
        // refer to those calls by id.
        messages.push_back({{"role", "assistant"}, {"content", std::move(content)}});
        if (stop == "refusal") throw AIError(std::string(ClaudeClient::declinedMessage));

        // Calls are carried out only when the model stopped in order to make them. A reply that
        // ended for another reason, such as the token limit, may hold an unfinished call, so its
        // calls are left alone and the run ends. Only this last text is reported; text that
        // accompanies tool calls is not.
        if (uses.empty() || stop != "tool_use") {
            const std::string text = ClaudeClient::joinTextBlocks(reply);
            if (!text.empty()) report(text);
            co_return;
        }
        // Each call gets exactly one result, success or error, in the order of the calls, and all
        // of them go back in a single user turn.
        Json results = Json::array();
        for (Json& use : uses) {
            // One after another: the next tool starts once this one has finished.
            Task<Json> running = runToolUse(std::move(use), report);
            Json result = co_await running;
            results.push_back(std::move(result));
        }
        messages.push_back({{"role", "user"}, {"content", std::move(results)}});
        // Tested after the tools have run: the sixteenth batch still changes the project, but its
        // results are never sent to the model.
        if (++steps >= AgentRunner::maxSteps) {
            report(std::string(AgentRunner::stoppedLine));
            co_return;
        }
    }
}

}  // namespace

// A null client is kept as null and replaced by the shared one in run.
AgentRunner::AgentRunner(std::shared_ptr<ProjectEditor> editor, ClaudeClient* client,
                         QObject* parent)
    : QObject(parent), editor_(std::move(editor)), client_(client) {}

// The run's task can outlive the runner, so it is told to stop here.
AgentRunner::~AgentRunner() {
    cancel();
}

const std::string& AgentRunner::systemPrompt() {
    // The dash before "3 motion ideas" ends its literal on purpose: a hex escape takes in all hex
    // digits that follow, so a 3 in the same literal would be read as part of \x93.
    static const std::string prompt =
        "You are the editing agent inside Pelmora, an application that combines a design "
        "editor, image tools and a video editor.\n"
        "You act only through the provided tools. Start with get_project to see the current "
        "state; use clip and asset ids exactly as returned.\n"
        "The user points instead of describing: when their message begins with what they are "
        "pointing at (selected clips or layers, marks drawn on the frame, with a picture), "
        "\"this\", \"here\" and \"these\" mean exactly that; act on those ids. get_context and "
        "view_context give it again later.\n"
        "Work in small verified steps; use render_frame to look at the result when the visual "
        "outcome matters.\n"
        "Prefer free on-device tools (transcription, captions, silence removal) and only "
        "generate images, video or voice when the user asks for new content, since those cost "
        "credits.\n"
        "For a \"rush\"/best-takes cut: get_transcript, then keep_segments with the last fluent "
        "take of each idea, in logical order.\n"
        "To recreate the style of a reference video: study_video, look at it with video_frames, "
        "cut_out_elements for its characters, music_rhythm for its beats, then beat_sequence, "
        "add_music, add_shape_clip, add_overlay, add_title, add_flash, impact, speed_ramp and "
        "camera; to cut the user's clips to a song, music_edit; export_video and video_frames "
        "on the result to compare.\n"
        "For motion design (\"animate\", \"make it move\", \"more dynamic\"): auto_animate for a "
        "coherent first pass, render_motion to look at it, then animate to refine like a senior "
        "motion designer (hierarchy, 2\xE2\x80\x93" "3 motion ideas, expo curves, short exits).\n"
        "Answer in the language the user wrote in, in one or two short sentences, saying what "
        "changed.";
    return prompt;
}

std::string AgentRunner::toolLabel(std::string_view name) {
    // runToolUse asks for the label before it looks the tool up, so the name may be one the table
    // doesn't have; it is then shown as it stands.
    static const std::pair<std::string_view, std::string_view> labels[] = {
        {"get_project", "Reading the project"},
        {"get_transcript", "Transcription"},
        {"keep_segments", "Cutting to the best takes"},
        {"remove_silences", "Removing silences"},
        {"add_captions", "Captions"},
        {"add_text_clip", "Adding text"},
        {"design_add_text", "Adding text"},
        {"update_clip", "Editing a clip"},
        {"split_at", "Split"},
        {"delete_clips", "Suppression de clips"},
        {"render_frame", "Checking the frame"},
        {"generate_image", "Generating an image"},
        {"generate_video", "Generating a video"},
        {"generate_voice", "Voice-over"},
        {"export_video", "Export"},
    };
    for (const auto& [tool, label] : labels) {
        if (tool == name) return std::string(label);
    }
    return std::string(name);
}

const Json& AgentRunner::toolList() {
    // The list stays as first built, and each run copies it into its own request body.
    static const Json list = [] {
        Json tools = Json::array();
        for (const AgentTool& tool : AgentTools::allTools().tools()) {
            tools.push_back({{"name", tool.name},
                             {"description", tool.description},
                             {"input_schema", AgentTools::inputSchema(tool)}});
        }
        return tools;
    }();
    return list;
}

Task<void> AgentRunner::run(std::string request, Report report) {
    // Must come before the new token is made. cancel() acts on whatever cancel_ holds, so in the
    // other order it would stop the new run and leave the old one going. This function is not
    // itself a coroutine, so the old run is cancelled at the call, even before the returned task
    // is awaited.
    cancel();
    cancel_ = makeCancelToken();
    // Turns null when the runner is destroyed, so a late line skips the signal, while the caller's
    // own action still gets it.
    QPointer<AgentRunner> self(this);
    Report both = [self, report = std::move(report)](const std::string& line) {
        if (report) report(line);
        if (self) emit self->reported(QString::fromStdString(line));
    };
    ClaudeClient* client = client_ ? client_ : &ClaudeClient::shared();
    return converse(editor_, client, std::move(request), std::move(both), cancel_)
        .cancelledBy(cancel_);
}

void AgentRunner::cancel() {
    // There is no token before the first run, and cancelling then does nothing.
    if (cancel_) cancel_->cancel();
}

}  // namespace pelmora
