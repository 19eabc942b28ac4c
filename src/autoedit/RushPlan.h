#pragma once
// A rush plan: sentence by sentence, which parts of one recorded clip stay in the edit. Made
// by the remote language model, by the talk editor's rules, or for silences only; turned into
// kept ranges of the clip's source and applied by the editor's rough cut.
//
// Times inside a plan count from the start of the clip's used media (its trimIn); kept ranges
// are source-file seconds. The pure operations run anywhere; `requestFromModel` runs on the
// main thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "autoedit/KeptRange.h"
#include "cloud/ClaudeClient.h"
#include "model/Json.h"
#include "model/Uuid.h"
#include "platform/core/Task.h"
#include "sound/Transcript.h"

namespace pelmora {

struct RushPlan {
    struct Decision {
        Sentence sentence;  // a full copy
        bool keep = true;
        std::string reason;
        // Indices into the sentence's words removed from a kept sentence; indices past the
        // words match nothing.
        std::set<std::int64_t> dropWords;

        bool dropsWord(std::size_t index) const;
        bool operator==(const Decision&) const = default;
    };

    Uuid clipID;
    std::vector<Decision> decisions;  // one per transcript sentence, in order
    std::optional<std::string> title;
    std::optional<std::string> summary;

    bool operator==(const RushPlan&) const = default;

    static constexpr std::string_view silencesRemovedSummary = "Silences removed";
    // The rush cut's pads: 0.14 s before the first run, 0.08 s before the others, 0.1 s after a
    // broken run, 0.2 s after a sentence, merged under 0.12 s, pieces longer than 0.2 s.
    static constexpr KeptRangePads rushPads{0.14, 0.08, 0.1, 0.2, 0.12, 0.2};

    // Every sentence kept whole: only the pauses between them go. Summary "Silences removed".
    static RushPlan makeSilenceOnlyPlan(const Uuid& clipID, const std::vector<Sentence>& sentences);
    // Seconds of word time the plan keeps (kept sentences, words not dropped).
    static double measureKeptSpeech(const RushPlan& plan);
    // The kept source ranges between `sourceStart` (the clip's trimIn) and `sourceEnd`, sorted
    // and apart.
    static std::vector<KeptRange> findKeptRanges(const RushPlan& plan, double sourceStart,
                                                 double sourceEnd);

    // --- The language model's plan (RushPlanRequest.cpp) ---
    static constexpr int modelMaxTokens = 16000;
    // The seven lines of instructions joined by line feeds (838 bytes).
    static const std::string& systemPrompt();
    // Asks the model (through `client`, the shared one when none) for one decision per sentence,
    // in the given order. Fails with the client's error, unchanged; a reply that lacks or
    // garbles keys keeps the sentences it does not settle.
    static Task<RushPlan> requestFromModel(Uuid clipID, std::vector<Sentence> sentences,
                                           ClaudeClient::Configuration configuration,
                                           ClaudeClient* client = nullptr);
    // "Transcript (N sentences):" and one block of timing, text and numbered words per sentence.
    static std::string makeUserText(const std::vector<Sentence>& sentences);
    // The reply's JSON schema, built once.
    static const Json& makeReplySchema();
    // The sentence's decision from the reply's decisions by id (a missing or garbled one keeps
    // the sentence).
    static Decision decodeDecision(const Sentence& sentence, const std::map<std::int64_t, Json>& byID);
    // The plan a reply object stands for.
    static RushPlan decodeReply(const Uuid& clipID, const std::vector<Sentence>& sentences,
                                const Json& reply);
};

// "%.1f" whatever the locale: 0.04 gives "0.0", 59.96 "60.0".
std::string formatOneDecimal(double value);

}  // namespace pelmora
