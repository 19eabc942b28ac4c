// The rough-cut plan asked of the remote language model: the instructions, the numbered
// transcript, the reply's schema and the lenient reading of the reply.

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "autoedit/RushPlan.h"
#include "cloud/AwaitClaude.h"
#include "platform/core/AwaitCompletion.h"

namespace pelmora {

namespace {

// A whole number of the reply: an integer, or a finite number without a fraction within range.
std::optional<std::int64_t> readReplyInteger(const Json& value) {
    if (value.is_number_integer()) {
        // An unsigned value above the signed maximum would wrap to a negative number in the
        // conversion below.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return value.get<std::int64_t>();
    }
    // 3.0 is read as 3, while 3.5, strings and booleans give nothing.
    if (!value.is_number_float()) return std::nullopt;
    const double number = value.get<double>();
    // 2^63 is the first double past the range.
    if (!std::isfinite(number) || number != std::floor(number) || number < -9.2233720368547758e18 ||
        number >= 9.2233720368547758e18)
        return std::nullopt;
    return static_cast<std::int64_t>(number);
}

// The pointer refers into `object` and lasts no longer than it. A key present with a JSON null
// still gives a pointer, so callers must check the type themselves.
const Json* replyMember(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A value of another type counts as missing, but an empty string is returned as one.
std::optional<std::string> replyText(const Json& object, const char* key) {
    const Json* value = replyMember(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace

const std::string& RushPlan::systemPrompt() {
    // The last literal is split after the dash's bytes because a hex escape has no length limit
    // and would swallow the 8 that follows. The 0-based word indices asked for here are the ones
    // makeUserText prints.
    static const std::string prompt =
        "You are a senior video editor cutting a raw talking-head recording for social video.\n"
        "You receive the transcript as numbered sentences with their timing. Decide, for each "
        "sentence, whether it stays.\n"
        "Remove: repeated takes (when a sentence or idea is said several times, keep only the "
        "LAST complete and fluent take),\n"
        "false starts, stumbles, sentences abandoned midway, off-topic remarks aimed at the "
        "camera operator (\"wait\", \"let me restart\"),\n"
        "and long filler. Keep the logical order of ideas and every sentence needed for the "
        "argument to make sense.\n"
        "Inside kept sentences, list the indices (0-based, per sentence) of pure filler words to "
        "drop (\"euh\", \"um\", \"uh\", \"genre\" used as filler, repeated words).\n"
        "Never invent content. Write reasons in English, very short (3\xE2\x80\x93"
        "8 words). Also propose a catchy title in the language of the recording.";
    return prompt;
}

// Sentence 3 with two words comes out as "[3] (1.2s–2.5s) Hello there", then an indented "words:
// 0:Hello 1:there". The bracketed id is the key decodeDecision looks up, and the word numbers are
// the indices dropWords holds.
std::string RushPlan::makeUserText(const std::vector<Sentence>& sentences) {
    std::string text = "Transcript (" + std::to_string(sentences.size()) + " sentences):\n";
    for (const Sentence& sentence : sentences) {
        text += "[" + std::to_string(sentence.id) + "] (" + formatOneDecimal(sentence.start) +
                "s\xE2\x80\x93" + formatOneDecimal(sentence.end) + "s) " + sentence.text + "\n";
        text += "    words: ";
        for (std::size_t i = 0; i < sentence.words.size(); ++i) {
            if (i > 0) text += " ";
            text += std::to_string(i) + ":" + sentence.words[i].text;
        }
        text += "\n";
    }
    return text;
}

const Json& RushPlan::makeReplySchema() {
    static const Json schema = [] {
        // These key names must stay in step with the ones decodeDecision and decodeReply read; a
        // renamed key would be treated as missing, and its default would silently apply.
        const Json decision{
            {"type", "object"},
            {"additionalProperties", false},
            {"required", Json::array({"id", "keep", "reason", "drop_words"})},
            {"properties",
             {{"id", {{"type", "integer"}}},
              {"keep", {{"type", "boolean"}}},
              {"reason", {{"type", "string"}}},
              {"drop_words", {{"type", "array"}, {"items", {{"type", "integer"}}}}}}}};
        return Json{{"type", "object"},
                    {"additionalProperties", false},
                    {"required", Json::array({"decisions", "title", "summary"})},
                    {"properties",
                     {{"title", {{"type", "string"}}},
                      {"summary", {{"type", "string"}}},
                      {"decisions", {{"type", "array"}, {"items", decision}}}}}};
    }();
    return schema;
}

// Starts from a kept sentence with nothing dropped and overrides each field on its own, so a
// garbled "keep" does not lose a valid reason.
RushPlan::Decision RushPlan::decodeDecision(const Sentence& sentence,
                                            const std::map<std::int64_t, Json>& byID) {
    Decision decision{.sentence = sentence};
    const auto found = byID.find(sentence.id);
    if (found == byID.end()) return decision;
    const Json& object = found->second;
    if (const Json* keep = replyMember(object, "keep"); keep && keep->is_boolean())
        decision.keep = keep->get<bool>();
    decision.reason = replyText(object, "reason").value_or("");
    if (const Json* drops = replyMember(object, "drop_words"); drops && drops->is_array()) {
        // Collected apart so that a bad entry voids the whole list: [0, "x", 2] drops no word at
        // all, not just word 0. Repeated indices collapse, and negative or oversized ones are
        // stored but match no word.
        std::set<std::int64_t> indices;
        for (const Json& index : *drops) {
            const std::optional<std::int64_t> read = readReplyInteger(index);
            if (!read) return decision;  // not a list of integers: nothing dropped
            indices.insert(*read);
        }
        decision.dropWords = std::move(indices);
    }
    return decision;
}

// Walks the transcript rather than the reply, so the plan has one decision per sentence in
// transcript order, whatever order the reply uses, and ids unknown to the transcript are ignored.
// A reply that is not an object keeps all sentences and leaves title and summary unset.
RushPlan RushPlan::decodeReply(const Uuid& clipID, const std::vector<Sentence>& sentences,
                               const Json& reply) {
    std::map<std::int64_t, Json> byID;
    if (const Json* list = replyMember(reply, "decisions"); list && list->is_array()) {
        for (const Json& object : *list) {
            const Json* id = replyMember(object, "id");
            if (!id) continue;
            // A later decision with the same id replaces an earlier one.
            if (const std::optional<std::int64_t> read = readReplyInteger(*id))
                byID.insert_or_assign(*read, object);
        }
    }
    RushPlan plan{.clipID = clipID,
                  .title = replyText(reply, "title"),
                  .summary = replyText(reply, "summary")};
    plan.decisions.reserve(sentences.size());
    for (const Sentence& sentence : sentences) plan.decisions.push_back(decodeDecision(sentence, byID));
    return plan;
}

// Arguments are taken by value because the coroutine needs the sentences again after the wait,
// when the caller's own may be gone. A client passed in is held as a bare pointer and must outlive
// the request.
Task<RushPlan> RushPlan::requestFromModel(Uuid clipID, std::vector<Sentence> sentences,
                                          ClaudeClient::Configuration configuration,
                                          ClaudeClient* client) {
    ClaudeClient* asked = client ? client : &ClaudeClient::shared();
    const CancelToken cancel = co_await currentCancellation();
    // A named awaiter: GCC 12 destroys temporaries of a co_await expression twice.
    Json content = Json::array({{{"type", "text"}, {"text", makeUserText(sentences)}}});
    // The prompt and schema are function statics, so they stay alive throughout the wait. The
    // content is a local and is moved in instead.
    AwaitCompletion<Json> asking =
        awaitStructured(*asked, systemPrompt(), std::move(content), makeReplySchema(),
                        modelMaxTokens, std::move(configuration), cancel);
    const Json reply = co_await asking;
    // Decoded against the same sentences that were sent, so the ids in the reply match.
    co_return decodeReply(clipID, sentences, reply);
}

}  // namespace pelmora
