// Finding the spoken language by trial transcription among the installed recognition models.
#include <algorithm>
#include <map>

#include "sound/Transcriber.h"
#include "sound/TranscriberLocales.h"

namespace pelmora {

namespace {

constexpr double sampleLength = 30;
constexpr double shortMedia = 40;  // media this long or shorter are sampled once, from 0
// Fractions of the media's length: a 100 s file is sampled from 10, 45 and 75 s. They are used
// only above 40 s, so more than 10 s of media follow even the last start.
constexpr double sampleStarts[] = {0.10, 0.45, 0.75};
constexpr double winningScore = 3.0;

// One candidate per installed language, languages in ascending order: the preferred locale
// when installed, else the first common locale installed, else the first installed one.
std::vector<std::string> chooseCandidates(const std::vector<std::string>& installed,
                                          const std::string& preferred) {
    // The map's key order is what puts the languages in ascending order; "en-US" and "en-GB" share
    // the group "en".
    std::map<std::string, std::vector<std::string>> groups;
    for (const std::string& locale : installed)
        groups[Transcriber::languageCode(locale)].push_back(locale);
    std::vector<std::string> candidates;
    for (const auto& [language, group] : groups) {
        auto has = [&](std::string_view locale) {
            return std::find(group.begin(), group.end(), locale) != group.end();
        };
        if (has(preferred)) {
            candidates.push_back(preferred);
            continue;
        }
        // The table's order decides, not the order of installation: with "fr-CH" and "fr-CA"
        // installed, "fr-CA" is taken because its row comes first.
        const auto common =
            std::find_if(commonTranscriptionLocales.begin(), commonTranscriptionLocales.end(),
                         [&](const TranscriberLocale& row) { return has(row.identifier); });
        candidates.push_back(common != commonTranscriptionLocales.end()
                                 ? std::string(common->identifier)
                                 : group.front());
    }
    return candidates;
}

// One candidate's result for the current sample; scores are not added up across samples.
struct Score {
    std::string locale;
    double score = 0;
};

}  // namespace

std::optional<std::string> Transcriber::chooseInstalledLocale(const std::filesystem::path& media,
                                                              const std::string& preferred) const {
    const std::vector<std::string> candidates =
        chooseCandidates(recognizer().installedLocales(), preferred);
    // Candidates count languages, not locales: with only "en-US" and "en-GB" installed there is
    // one candidate and nothing to choose.
    if (candidates.size() < 2) return std::nullopt;

    // A recogniser that tells languages apart in one pass reads the first 30 s once; the
    // candidate of the most likely language among those installed wins.
    if (recognizer().detectsLanguages()) {
        std::filesystem::path audio;
        try {
            audio = extractAudio(media, Range{0, sampleLength});
        } catch (...) {
            return std::nullopt;
        }
        std::vector<std::pair<std::string, double>> languages;
        try {
            languages = recognizer().detectLanguages(audio);
        } catch (...) {
            // A failed detection counts as an empty answer, so the trial transcription below still
            // runs.
            languages.clear();
        }
        removeFile(audio);
        if (!languages.empty()) {
            // The languages are tried in the order given and the probability is not compared, so
            // this relies on the most likely one coming first. When languages were detected but
            // none has a candidate, the answer is none and no trial follows.
            for (const auto& [language, probability] : languages) {
                for (const std::string& candidate : candidates) {
                    if (languageCode(candidate) == languageCode(language)) return candidate;
                }
            }
            return std::nullopt;
        }
    }

    const double length = loadDuration(media);
    // An unreadable length is 0 and so leads to a single sample from the start.
    const int samples = length > shortMedia ? static_cast<int>(std::size(sampleStarts)) : 1;
    for (int sample = 0; sample < samples; ++sample) {
        const double start = length > shortMedia ? sampleStarts[sample] * length : 0;
        std::filesystem::path audio;
        try {
            audio = extractAudio(media, Range{start, start + sampleLength});
        } catch (...) {
            return std::nullopt;
        }
        std::vector<Score> scores;
        for (const std::string& candidate : candidates) {
            // Exceptions end inside the loop body, so the remaining candidates still get their
            // turn and the sample file is still deleted after the loop.
            try {
                const std::optional<std::string> supported =
                    recognizer().supportedLocale(candidate);
                if (!supported) continue;
                const Analysis analysis = analyzeAudioFile(audio, *supported, true);
                // Without usable confidences each word counts half a point, so six words reach the
                // winning score: 0.5 * 6 = 3.0.
                scores.push_back(
                    {candidate, analysis.confidenceSum > 0
                                    ? analysis.confidenceSum
                                    : 0.5 * static_cast<double>(analysis.words.size())});
            } catch (...) {
                // A candidate that fails is left out.
            }
        }
        removeFile(audio);
        // Equal scores are ordered by locale, which keeps the result independent of the order in
        // which candidates were tried.
        std::sort(scores.begin(), scores.end(), [](const Score& a, const Score& b) {
            return a.score != b.score ? a.score > b.score : a.locale < b.locale;
        });
        // The first sample with a good enough winner ends the search; a best score of 2.9 moves on
        // to the next sample.
        if (!scores.empty() && scores.front().score >= winningScore) return scores.front().locale;
    }
    return std::nullopt;
}

}  // namespace pelmora
