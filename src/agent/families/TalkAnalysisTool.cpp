// talk_analysis: a clip of someone talking heard on this computer and returned sentence by
// sentence with the talk plan's verdict, the words it would drop and an importance score.

#include <optional>
#include <string>
#include <vector>

#include "agent/JsonText.h"
#include "agent/ToolArguments.h"
#include "agent/families/TalkClipWords.h"
#include "agent/families/TalkTools.h"
#include "autoedit/TalkImportance.h"
#include "autoedit/TalkPlan.h"
#include "model/AIError.h"

namespace pelmora::TalkTools {

namespace {

// Two keys are optional: "reason" appears only when the plan gave one, and "drop_words" only when
// at least one word would go. A reader must take a missing key as "none".
Json describeSentence(const RushPlan::Decision& decision, double importance) {
    const Sentence& sentence = decision.sentence;
    Json object{{"id", sentence.id},
                {"start", roundTo(sentence.start, 2)},
                {"end", roundTo(sentence.end, 2)},
                {"text", sentence.text},
                {"keep", decision.keep},
                {"importance", roundTo(importance, 2)}};
    if (!decision.reason.empty()) object["reason"] = decision.reason;
    Json dropped = Json::array();
    // The plan names dropped words by their position in the sentence, and the answer gives their
    // text. A position outside the sentence is skipped: with 5 words, positions 1 and 7 yield only
    // the second word.
    for (const std::int64_t index : decision.dropWords)
        if (index >= 0 && std::size_t(index) < sentence.words.size())
            dropped.push_back(sentence.words[std::size_t(index)].text);
    if (!dropped.empty()) object["drop_words"] = std::move(dropped);
    return object;
}

}  // namespace

Task<ToolOutput> talkAnalysis(Json arguments) {
    const std::optional<Uuid> clipID = ToolArguments::readUUID(ToolArguments::member(arguments, "clip_id"));
    if (!clipID) throw AIError("unknown clip_id");
    const std::optional<std::string> language =
        ToolArguments::readString(ToolArguments::member(arguments, "language"));
    // Held in a named variable before the wait, as loadClipWords does with its own awaiter.
    auto loading = loadClipWords(*clipID, language);
    const std::vector<TranscriptWord> words = co_await loading;

    // The same grouping talkEdit measures speech with, so both tools count seconds over sentences
    // cut alike.
    const std::vector<Sentence> sentences = groupTalkSentences(words);
    const std::optional<double> target =
        PhotoshopTools::readNumber(ToolArguments::member(arguments, "target_seconds"));
    const RushPlan plan = TalkEditor::makePlan(*clipID, sentences, target);
    const std::vector<double> scores = TalkEditor::rateSentences(sentences);

    Json described = Json::array();
    // Decisions and scores come from two separate calls and are paired by position alone, so both
    // must follow the order of the sentences. A decision beyond the last score is reported with
    // importance 0.
    for (std::size_t i = 0; i < plan.decisions.size(); ++i)
        described.push_back(describeSentence(plan.decisions[i], i < scores.size() ? scores[i] : 0));
    // Both totals come from RushPlan::measureKeptSpeech, once with everything kept and once with
    // the plan's verdicts, so their difference is what the plan removes.
    co_return ToolOutput::json(Json{{"speech_seconds", roundTo(measureWholeSpeech(*clipID, sentences), 2)},
                                    {"kept_speech_seconds", roundTo(RushPlan::measureKeptSpeech(plan), 2)},
                                    {"sentences", std::move(described)}});
}

}  // namespace pelmora::TalkTools
