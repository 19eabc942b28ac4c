/*
 * Builds the plan that removes nothing but pauses, measures the speech a plan keeps, and turns a
 * plan into source ranges by way of buildKeptRanges. A sentence's keep flag is tested first, and
 * dropsWord then settles its words by index. The number formatting at the end also serves the
 * transcript text sent to the model.
 */
#include "autoedit/RushPlan.h"

#include <array>
#include <charconv>

namespace pelmora {

bool RushPlan::Decision::dropsWord(std::size_t index) const {
    return dropWords.contains(static_cast<std::int64_t>(index));
}

RushPlan RushPlan::makeSilenceOnlyPlan(const Uuid& clipID, const std::vector<Sentence>& sentences) {
    RushPlan plan{.clipID = clipID, .summary = std::string(silencesRemovedSummary)};
    plan.decisions.reserve(sentences.size());
    for (const Sentence& sentence : sentences) plan.decisions.push_back({.sentence = sentence});
    return plan;
}

// Pauses between words do not count: words at 0 to 0.4 and 0.6 to 1.0 give 0.8, or 0.4 once the
// second is dropped.
double RushPlan::measureKeptSpeech(const RushPlan& plan) {
    double total = 0;
    for (const Decision& decision : plan.decisions) {
        if (!decision.keep) continue;
        const std::vector<TranscriptWord>& words = decision.sentence.words;
        for (std::size_t j = 0; j < words.size(); ++j)
            if (!decision.dropsWord(j)) total += words[j].end - words[j].start;
    }
    return total;
}

std::vector<KeptRange> RushPlan::findKeptRanges(const RushPlan& plan, double sourceStart,
                                                double sourceEnd) {
    return buildKeptRanges(plan, rushPads, sourceStart, sourceEnd);
}

std::string formatOneDecimal(double value) {
    std::array<char, 400> buffer{};  // the longest double written with one decimal
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1);
    // Only a number beyond 10^60 fills the buffer; it is written in full in scientific form.
    if (written.ec != std::errc()) {
        const auto wide = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        return std::string(buffer.data(), wide.ptr);
    }
    return std::string(buffer.data(), written.ptr);
}

}  // namespace pelmora
