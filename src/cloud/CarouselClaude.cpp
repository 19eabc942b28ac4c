/*
 * Asks Claude for a carousel script as structured JSON and turns the answer into slides. Both
 * public overloads move the brief into one coroutine, which needs a client configuration, sends
 * the prompt with a schema, awaits the answer and hands its fields to buildScript. A hook and at
 * least one point are required; other members may be missing. The names in the schema and those
 * read from the answer have to change together.
 */
#include <memory>
#include <utility>

#include "cloud/AwaitClaude.h"
#include "cloud/CarouselWriter.h"
#include "cloud/ClaudeClient.h"
#include "model/AIError.h"
#include "platform/core/AwaitCompletion.h"

namespace pelmora::CarouselWriter {

namespace {

using Json = nlohmann::json;

constexpr std::string_view unreadableAnswer = "Claude's answer couldn't be read. Try again.";

Json textProperty(const char* description) {
    return {{"type", "string"}, {"description", description}};
}

// A missing member, or one that isn't text, becomes an empty string, so a lost promise or caption
// doesn't cost the user the whole answer.
std::string textMember(const Json& answer, const char* key) {
    const auto found = answer.find(key);
    return found != answer.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The brief is taken by value so that it lives in the coroutine's frame across suspensions. The
// client is only pointed to and has to outlive the task.
Task<CarouselScript> writeWithClaudeOn(Brief brief, ClaudeClient* client) {
    const std::optional<ClaudeClient::Configuration> configuration = client->configuration();
    if (!configuration) throw AIError("To write with Claude, " + client->accessHint() + ".");
    Json content = Json::array({{{"type", "text"}, {"text", prompt(brief, claudeSourceBudget)}}});
    // This task's own token goes along with the request, so that cancelling the task can reach it.
    const CancelToken cancel = co_await currentCancellation();
    AwaitCompletion<Json> asking =
        awaitStructured(*client, instructions(brief), std::move(content), claudeSchema(brief),
                        claudeMaxTokens, *configuration, cancel);
    const Json answer = co_await asking;

    std::vector<Point> points;
    const auto list = answer.find("points");
    // The list is taken whole or not at all: one entry that isn't an object leaves `points` empty,
    // and the check below then rejects the answer. An empty list ends the same way.
    if (list != answer.end() && list->is_array() &&
        std::all_of(list->begin(), list->end(), [](const Json& p) { return p.is_object(); })) {
        for (const Json& p : *list) points.push_back(readPoint(p));
    }
    const auto hook = answer.find("hook");
    if (hook == answer.end() || !hook->is_string() || points.empty())
        throw AIError(std::string(unreadableAnswer));
    std::vector<std::string> hashtags;
    const auto tags = answer.find("hashtags");
    // Also whole or not at all, but without an error: ["bread", 3] gives no hashtags and the
    // script is still built.
    if (tags != answer.end() && tags->is_array() &&
        std::all_of(tags->begin(), tags->end(), [](const Json& t) { return t.is_string(); })) {
        for (const Json& t : *tags) hashtags.push_back(t.get<std::string>());
    }
    co_return buildScript(hook->get<std::string>(), textMember(answer, "promise"), points,
                          textMember(answer, "call_to_action"), textMember(answer, "caption"),
                          hashtags, brief);
}

}  // namespace

// The number of points stands only in the description of the list, not as a bound on the array.
// For a brief of 5 points it reads "Exactly 5 points", yet an answer with 4 still goes through
// writeWithClaudeOn to buildScript.
Json claudeSchema(const Brief& brief) {
    const Json point = {
        {"type", "object"},
        {"additionalProperties", false},
        {"required", Json::array({"title", "text"})},
        {"properties",
         {{"title", textProperty("2 to 6 words, no final period.")},
          {"text", textProperty("One sentence, 10 to 18 words.")}}},
    };
    return {
        {"type", "object"},
        {"additionalProperties", false},
        {"required",
         Json::array({"hook", "promise", "points", "call_to_action", "caption", "hashtags"})},
        {"properties",
         {
             {"hook", textProperty("Slide 1: a line that stops the scroll. 4 to 9 words.")},
             {"promise",
              textProperty("Under the hook: what the reader gets from swiping. 6 to 12 words.")},
             {"points",
              {{"type", "array"},
               {"description", "Exactly " + std::to_string(brief.points()) +
                                   " points, one slide each, in a useful order."},
               {"items", point}}},
             {"call_to_action", textProperty("Last slide: one thing to do now. 3 to 8 words.")},
             {"caption",
              textProperty("The text posted under the carousel: two or three short sentences.")},
             {"hashtags",
              {{"type", "array"},
               {"description", "5 hashtags, lowercase, without the # sign."},
               {"items", {{"type", "string"}}}}},
         }},
    };
}

// The reference is kept as a pointer past this call: the caller keeps `client` alive until the
// task has finished.
Task<CarouselScript> writeWithClaude(Brief brief, ClaudeClient& client) {
    return writeWithClaudeOn(std::move(brief), &client);
}

Task<CarouselScript> writeWithClaude(Brief brief) {
    return writeWithClaudeOn(std::move(brief), &ClaudeClient::shared());
}

}  // namespace pelmora::CarouselWriter
