// Screenshots shown while the speaker talks about them: the words printed in each picture,
// the kept sentence that shares its rarest words, and the picture's place and look.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "autoedit/TalkDesigner.h"
#include "autoedit/TalkText.h"
#include "autoedit/TalkWords.h"
#include "platform/vision/TextRecognizer.h"
#include "render/AssetImageCache.h"

namespace pelmora::TalkDesigner {

namespace {

constexpr double screenshotSide = 2048;
constexpr double leastMatch = 0.55;
// Limits the length penalty in matchScreenshots: beyond 40 distinct words the divisor stays at the
// square root of 40, about 6.3.
constexpr double wordCountCap = 40;

// A kept sentence with its distinct content words. `index` is needed because positions in the kept
// list shift as soon as one decision is dropped.
struct KeptDecision {
    std::size_t index = 0;  // in the plan's decisions
    std::set<std::string> content;
};

}  // namespace

// Anything that is neither letter nor number ends a run, so "save_as-v2" gives "save", "as" and
// "v2". Case and accents are left for normalizeWord.
std::vector<std::string> splitAlphanumericRuns(std::string_view text) {
    const icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::vector<std::string> runs;
    icu::UnicodeString run;
    const auto flush = [&] {
        // Adjacent separators would otherwise produce empty runs.
        if (run.isEmpty()) return;
        std::string utf8;
        run.toUTF8String(utf8);
        runs.push_back(std::move(utf8));
        run.remove();
    };
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        if ((U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) run.append(c);
        else flush();
    }
    // Text that ends in a letter or number has no separator to close its last run.
    flush();
    return runs;
}

// Takes the first candidate of each recognised line and brings the words to the same normalised
// form as listContentWords, since matchScreenshots compares them by equality. Failed recognition
// gives an empty list. Repeated words stay in and are merged later.
std::vector<std::string> readScreenshotWords(const QImage& picture) {
    const auto lines = TextRecognizer::recognizeText(picture, {"fr-FR", "en-US"});
    if (!lines) return {};
    std::string text;
    for (const TextRecognizer::Observation& line : *lines) {
        if (line.candidates.empty()) continue;
        // Without the space, the last word of one line would fuse with the first of the next.
        if (!text.empty()) text += ' ';
        text += line.candidates.front().string;
    }
    std::vector<std::string> words;
    for (const std::string& run : splitAlphanumericRuns(text)) {
        std::string norm = TalkEditor::normalizeWord(run);
        if (TalkEditor::countCharacters(norm) >= 3 && !TalkEditor::stopWords().contains(norm))
            words.push_back(std::move(norm));
    }
    return words;
}

std::vector<std::vector<std::string>> loadScreenshotWords(
    const std::vector<std::optional<std::filesystem::path>>& files) {
    std::vector<std::vector<std::string>> lists;
    lists.reserve(files.size());
    for (const auto& file : files) {
        std::optional<QImage> picture;
        if (file) picture = loadImageFile(*file, screenshotSide);
        // A missing or unreadable file still adds an empty list, so that list i belongs to file i.
        lists.push_back(picture ? readScreenshotWords(*picture) : std::vector<std::string>{});
    }
    return lists;
}

// Goes through the screenshots in order and gives each the best-scoring kept sentence not yet
// taken, so an earlier screenshot wins a sentence that a later one would also fit. The result has
// one entry per list: an index into plan.decisions, or nullopt when no score reaches leastMatch.
std::vector<std::optional<std::size_t>> matchScreenshots(
    const std::vector<std::vector<std::string>>& wordLists, const RushPlan& plan) {
    std::vector<KeptDecision> kept;
    std::map<std::string, int> df;
    for (std::size_t i = 0; i < plan.decisions.size(); ++i) {
        if (!plan.decisions[i].keep) continue;
        const std::vector<std::string> words = TalkEditor::listContentWords(plan.decisions[i].sentence);
        KeptDecision decision{i, std::set<std::string>(words.begin(), words.end())};
        // `content` is a set, so this counts the sentences that hold the word, not its
        // occurrences.
        for (const std::string& word : decision.content) ++df[word];
        kept.push_back(std::move(decision));
    }
    const double n = std::max<double>(1, double(kept.size()));
    // Rare words weigh more: among 10 kept sentences, a word found in one weighs ln(11), about
    // 2.4, and a word found in five weighs ln(3), about 1.1.
    const auto weight = [&](const std::string& word) {
        const auto found = df.find(word);
        return std::log(n / (found == df.end() ? 1.0 : double(found->second)) + 1);
    };

    std::set<std::size_t> used;
    std::vector<std::optional<std::size_t>> matches;
    matches.reserve(wordLists.size());
    for (const std::vector<std::string>& list : wordLists) {
        const std::set<std::string> S(list.begin(), list.end());
        std::optional<std::size_t> best;
        double bestScore = 0;
        if (!S.empty()) {
            for (std::size_t p = 0; p < kept.size(); ++p) {
                if (used.contains(p)) continue;
                const std::set<std::string>& A = kept[p].content;
                double inA = 0;
                double inB = 0;
                for (const std::string& word : S) {
                    // A word missing here but present in the next kept sentence counts half, as
                    // the speaker may name the thing slightly later. The next sentence counts even
                    // if another screenshot has taken it.
                    if (A.contains(word)) inA += weight(word);
                    else if (p + 1 < kept.size() && kept[p + 1].content.contains(word))
                        inB += weight(word);
                }
                // Dividing by the root of the word count keeps text-heavy pictures from winning by
                // chance. One shared word of weight 2.4 scores 0.6 among 16 words, which passes
                // leastMatch, but 0.48 among 25, which does not.
                const double score =
                    (inA + 0.5 * inB) / std::sqrt(std::min(double(S.size()), wordCountCap));
                // The strict comparison leaves a tie with the earlier sentence.
                if (score > 0 && (!best || score > bestScore)) {
                    best = p;
                    bestScore = score;
                }
            }
        }
        if (best && bestScore >= leastMatch) {
            used.insert(*best);
            matches.push_back(kept[*best].index);
        } else {
            matches.push_back(std::nullopt);
        }
    }
    return matches;
}

// Keeps the picture's proportions within 86% of the width and 42% of the height, centred across
// and with its middle at 34% of the height. On a 1080 by 1920 canvas, a 1600 by 1000 picture
// becomes 928.8 by 580.5.
Rect fitScreenshot(double pixelWidth, double pixelHeight, double W, double H) {
    double pw = pixelWidth;
    double ph = pixelHeight;
    // Written as negations so that NaN sizes also take the 1600 by 1000 fallback; this also rules
    // out dividing by zero below.
    if (!(pw >= 1) || !(ph > 0)) {
        pw = 1600;
        ph = 1000;
    }
    const double h = std::min(0.86 * W * ph / pw, 0.42 * H);
    const double w = pw * h / ph;
    return Rect{{W / 2 - w / 2, 0.34 * H - h / 2}, {w, h}};
}

// Adds a second to the sentence and keeps the result between 2.5 and 5: a length of 1 gives 2.5, 3
// gives 4 and 6 gives 5.
double clampScreenshotDuration(double sentenceLength) {
    return std::max(std::min(sentenceLength + 1, 5.0), 2.5);
}

Clip makeScreenshotClip(const Asset& asset, double W, double H, double start, double duration) {
    Layer layer;
    layer.id = Uuid::random();
    layer.name = asset.name;
    ImageContent image;
    image.assetID = asset.id;
    layer.content = LayerContent::image(image);
    layer.frame = fitScreenshot(asset.pixelWidth, asset.pixelHeight, W, H);
    layer.cornerRadius = 28;
    layer.effects.shadow = ShadowEffect{RGBA{0, 0, 0, 0.55}, 40, 0, 18};

    Clip clip;
    clip.id = Uuid::random();
    clip.layer = std::move(layer);
    clip.start = start;
    clip.duration = duration;
    clip.motionIn = MotionPreset::pop;
    clip.motionOut = MotionPreset::fade;
    return clip;
}

}  // namespace pelmora::TalkDesigner
