#pragma once
// The talking-head designer's steps that need no editor: where the cues of a kept talk belong
// (numbered steps, figures, 3D icons, questions, key words), the text card of a cue, the
// punch-ins that hide the jump cuts, and the screenshots matched to the sentences that talk
// about them. French and English at once, from fixed word lists; no language model.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <QImage>

#include "autoedit/RushPlan.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "model/Geometry.h"
#include "model/Object3D.h"
#include "model/Project.h"
#include "sound/Transcript.h"

namespace pelmora::TalkDesigner {

// --- Cues (TalkCues.cpp) ---

struct Cue {
    struct Step {
        int number = 0;
        bool operator==(const Step&) const = default;
    };
    struct Icon {
        Primitive3D shape = Primitive3D::coin;
        bool operator==(const Icon&) const = default;
    };
    struct Number {
        bool operator==(const Number&) const = default;
    };
    struct Keywords {
        bool operator==(const Keywords&) const = default;
    };
    struct Question {
        bool operator==(const Question&) const = default;
    };
    using Kind = std::variant<Step, Icon, Number, Keywords, Question>;

    Kind kind;
    std::string text;
    double start = 0;  // seconds from the clip's trimIn, as the plan
    double end = 0;
    bool operator==(const Cue&) const = default;
};

// The cues of the plan's kept speech, at most one per kept sentence, sorted by start; a text
// shown again less than 90 s after the same text is dropped. Icons only when allowed.
std::vector<Cue> findCues(const RushPlan& plan, bool iconsAllowed);

// "1st", "2nd", "3e", "1er", "2eme", "1ere": digits and an ordinal suffix.
bool isOrdinalWord(std::string_view word);
// The next word (normalised) has at least 3 characters, is no stop word and is not "cest".
bool isContentWordAfter(std::size_t index, const std::vector<TranscriptWord>& words);
// A figure worth showing: a number with "%", "€" or "$", before a content word, not a whole
// number, or a whole number above 9.
bool isShownNumber(std::size_t index, const std::vector<TranscriptWord>& words);
// An ordinal adverb, a stop word, or a word starting with a digit.
bool isTitleFiller(std::string_view word);
// The indices of the words the language's analyser reads as nouns, adjectives or numbers; the
// empty set without an analyser for the language.
std::set<std::size_t> tagContentWords(const std::vector<TranscriptWord>& words);

// --- Text cards (TalkCards.cpp) ---

// The animated text card of a cue on a W x H canvas, from `start` for `duration` seconds:
// sized by kind, its widest word fitted within 88 % of the width, centred at 20 % of the
// height, with a hard shadow; the kind's entrance and a 0.25 s zoom-in exit.
Clip makeDesignClip(const Cue& cue, double W, double H, double start, double duration);
// A card's length: at most 4 s, then at least 1.2 s.
double clampCardDuration(double duration);
// The 3D icon clip of a scene: 0.42 of the canvas each way, centred at (0.76 W, 0.34 H), an
// exit zoom-out.
Clip makeIconClip(Primitive3D shape, const Uuid& sceneID, double W, double H, double start,
                  double duration);

// --- Punch-ins (TalkPunchIns.cpp) ---

// The subject's centre (fractions of the picture from its top-left) in the frame at `time`
// source seconds, read 640 px on its longest side; none without a frame or a subject. Blocks.
std::optional<Point> findTalkSubject(const std::filesystem::path& file, double time);
// The zoom of the piece at `index`: none for even pieces, 1.12 and 1.2 in turn for odd ones.
std::optional<double> punchInZoom(std::size_t index);
// Every odd piece gets one hold keyframe at its zoom, centred so that the focus (the subject,
// else a little above the middle) stays where it was. Pieces not found are skipped.
void applyPunchIns(Project& project, const std::vector<Uuid>& pieces,
                   const std::optional<Point>& subject);

// --- Screenshots (TalkScreenshots.cpp) ---

// The runs of letters and digits of a text; every other character separates.
std::vector<std::string> splitAlphanumericRuns(std::string_view text);
// The picture's words read by the text recognizer (French then English): normalised, at least
// 3 characters, no stop word; repeats allowed. Nothing when the reading fails. Blocks.
std::vector<std::string> readScreenshotWords(const QImage& picture);
// One word list per asset: its file read at most 2048 px on its longest side. A missing or
// unreadable file gives an empty list. Blocks.
std::vector<std::vector<std::string>> loadScreenshotWords(
    const std::vector<std::optional<std::filesystem::path>>& files);
// Per word list, the index of the plan's decision whose kept sentence talks about it best
// (rare words weigh most; each sentence taken once, earlier lists first), or none below 0.55.
std::vector<std::optional<std::size_t>> matchScreenshots(
    const std::vector<std::vector<std::string>>& wordLists, const RushPlan& plan);
// The screenshot's frame on a W x H canvas: fitted into 0.86 W x 0.42 H, centred across at
// 34 % of the height. A picture without a usable width counts as 1600 x 1000.
Rect fitScreenshot(double pixelWidth, double pixelHeight, double W, double H);
// A screenshot's length from its sentence's: one second more, at most 5 s, at least 2.5 s.
double clampScreenshotDuration(double sentenceLength);
// The screenshot clip: rounded corners, a soft shadow, pop in and fade out.
Clip makeScreenshotClip(const Asset& asset, double W, double H, double start, double duration);

}  // namespace pelmora::TalkDesigner
