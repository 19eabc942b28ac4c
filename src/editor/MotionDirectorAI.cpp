/*
 * Runs a two-round exchange with the language model that animates a montage. The clips are
 * described as JSON and sent with a fixed system text; the returned plan is applied, rendered as a
 * contact sheet on a worker, and sent back for a final plan that is applied over the first. Time
 * passes at each await, so the run checks again that the editor is alive before it touches the
 * project. Once the first plan is in, a closed editor or a sheet that does not render ends the run
 * with the first plan's notes instead of an error.
 */
#include "editor/MotionDirectorAI.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "cloud/AwaitClaude.h"
#include "cloud/ClaudeClient.h"
#include "editor/MotionDirector.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "model/Json.h"
#include "motion/MotionPlan.h"
#include "motion/MotionPlanFormat.h"
#include "platform/core/AwaitCompletion.h"
#include "render/ImageEncoders.h"
#include "video/MotionContactSheet.h"

namespace pelmora::MotionDirector {

namespace {

double roundToHundredths(double value) {
    return std::round(value * 100) / 100;
}

// Indexes the name table by the enumerator's value, so the enumerators must count up from zero in
// the table's order.
template <class E>
std::string rawName(E value) {
    return std::string(EnumNames<E>::values[std::size_t(value)]);
}

// Integer part, held within the integer range.
long long truncatedPercent(double value) {
    // A canvas side of zero makes the callers' quotients infinite or NaN, and casting those to an
    // integer is undefined; they become 0. The clamp below keeps huge finite values castable for
    // the same reason.
    if (!std::isfinite(value)) return 0;
    return static_cast<long long>(std::clamp(std::trunc(value), -9.0e15, 9.0e15));
}

// No set means every clip is chosen, while an empty set chooses none.
bool isChosen(const std::optional<std::set<Uuid>>& only, const Uuid& id) {
    return !only || only->contains(id);
}

// Positions and sizes are sent as whole percentages of the canvas, so the model needs no pixel
// arithmetic. A 960 × 540 frame at (480, 270) on a 1920 × 1080 canvas gives size 25 (an area, not
// a width) and centre 50, 50.
Json describeVisualClip(const Clip& clip, const Track& track, std::size_t index,
                        const Size& canvas) {
    const Rect& frame = clip.layer.frame;
    const double cw = canvas.width, ch = canvas.height;
    Json entry{{"id", clip.id.toString()},
               {"track", track.isMain ? std::string("main") : rawName(track.kind)},
               {"kind", std::string(clip.layer.content.getKindTitle())},
               {"start", roundToHundredths(clip.start)},
               {"duration", roundToHundredths(clip.duration)},
               {"size_percent_of_canvas",
                truncatedPercent(100 * frame.size.width * frame.size.height / (cw * ch))},
               {"center_percent",
                {truncatedPercent(100 * (frame.origin.x + frame.size.width / 2) / cw),
                 truncatedPercent(100 * (frame.origin.y + frame.size.height / 2) / ch)}},
               {"current", describeCurrentMotion(clip)}};
    if (const TextContent* text = clip.layer.content.get<LayerContent::Text>()) {
        entry["text"] = text->text;
        entry["font_size_percent_of_height"] = truncatedPercent(100 * text->style.size / ch);
    }
    // The index counts all clips of the track, not just the chosen ones, so a filtered list can
    // show cut indices 2 and 5. Index 0 is the first clip, where the system text asks for no
    // transition.
    if (track.isMain) entry["cut_index"] = index;
    return entry;
}

std::optional<Json> describeCaptionTrack(const Track& track,
                                         const std::optional<std::set<Uuid>>& only) {
    if (track.clips.empty()) return std::nullopt;
    // One chosen caption is enough to bring in the whole track, because the entry stands for all
    // its captions.
    if (only && std::none_of(track.clips.begin(), track.clips.end(),
                             [&](const Clip& clip) { return only->contains(clip.id); }))
        return std::nullopt;
    std::vector<const Clip*> sorted;
    for (const Clip& clip : track.clips) sorted.push_back(&clip);
    // Sorts pointers, so the track keeps its own order; captions with equal starts stay in track
    // order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Clip* a, const Clip* b) { return a->start < b->start; });
    Json lines = Json::array();
    double total = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        total += sorted[i]->duration;
        // Skips the text but not the loop, since `total` needs every duration. With 8 captions,
        // first_lines holds 6 and typical_duration is the mean of all 8.
        if (i >= 6) continue;
        std::string line;
        if (const CaptionContent* caption = sorted[i]->layer.content.get<LayerContent::Caption>())
            for (const CaptionWord& word : caption->words) {
                if (!line.empty()) line += ' ';
                line += word.text;
            }
        lines.push_back(std::move(line));
    }
    // The earliest caption lends its id and its current motion to the whole track.
    return Json{{"id", sorted.front()->id.toString()},
                {"track", "captions"},
                {"applies_to_all_captions", true},
                {"count", sorted.size()},
                {"first_lines", std::move(lines)},
                {"typical_duration", roundToHundredths(total / double(sorted.size()))},
                {"current", describeCurrentMotion(*sorted.front())}};
}

// The structured answer of one request, awaited.
AwaitCompletion<Json> askDirector(ClaudeClient* client, Json content,
                                  ClaudeClient::Configuration configuration, CancelToken cancel) {
    // Both rounds share the system text, the plan schema and the token limit, so either answer can
    // be applied and searched for notes in the same way.
    return awaitStructured(*client, makeSystemText(), std::move(content), makePlanSchema(),
                           kDirectorMaxTokens, std::move(configuration), std::move(cancel));
}

std::optional<std::string> planNotes(const Json& plan) {
    // An empty result leaves the fallback to the caller: a fixed text after the first plan, the
    // first plan's notes after the second.
    if (!plan.is_object()) return std::nullopt;
    const auto notes = plan.find("notes");
    if (notes == plan.end() || !notes->is_string()) return std::nullopt;
    return notes->get<std::string>();
}

// What the worker hands back. Without a jpeg the review round is skipped and the first plan
// stands.
struct ReviewSheet {
    std::optional<std::string> jpeg;
};

}  // namespace

Json describeCurrentMotion(const Clip& clip) {
    Json current{{"in", rawName(clip.motionIn)}, {"out", rawName(clip.motionOut)}};
    if (clip.motionLoop) current["loop"] = rawName(*clip.motionLoop);
    if (clip.transition) current["transition"] = rawName(clip.transition->kind);
    return current;
}

Json describeClips(const ProjectEditor& editor, const std::optional<std::set<Uuid>>& only) {
    const Project& project = editor.getProject();
    const Timeline& timeline = project.timeline;
    const Size canvas = project.format.size;
    Json beats = Json::array();
    for (const double beat : editor.getBeatTimes()) {
        // Only the first 80 beats are listed, which bounds the request for a long soundtrack.
        if (beats.size() >= 80) break;
        beats.push_back(roundToHundredths(beat));
    }
    Json clips = Json::array();
    for (const Track& track : timeline.tracks) {
        // Hidden, audio and camera tracks are left out even when `only` names clips on them, so
        // the model is never told their ids.
        if (track.isHidden || track.kind == TrackKind::audio || track.kind == TrackKind::camera)
            continue;
        if (track.kind == TrackKind::caption) {
            if (std::optional<Json> entry = describeCaptionTrack(track, only))
                clips.push_back(std::move(*entry));
            continue;
        }
        for (std::size_t i = 0; i < track.clips.size(); ++i)
            if (isChosen(only, track.clips[i].id))
                clips.push_back(describeVisualClip(track.clips[i], track, i, canvas));
    }
    // A timeline with no motion blur setting is described as having it on.
    return Json{{"canvas", {truncatedPercent(canvas.width), truncatedPercent(canvas.height)}},
                {"fps", timeline.fps},
                {"duration", roundToHundredths(timeline.computeDuration())},
                {"beats", std::move(beats)},
                {"motion_blur", timeline.motionBlur.value_or(true)},
                {"clips", std::move(clips)}};
}

const std::string& makeSystemText() {
    // Built once, on the first call, and kept for the program's life, so the returned reference
    // stays valid.
    static const std::string text = [] {
        // The array size must follow the number of entries: a smaller one does not compile, a
        // larger one adds blank lines. The last, empty entry puts a line feed between
        // "Vocabulary:" and the guide. Literals are split after \x93 because a hex escape would
        // otherwise swallow the digits that follow it.
        const std::array<std::string_view, 13> lines{
            "You are a senior motion designer finishing a short video in Pelmora.",
            "Principles:",
            "- Hierarchy: the hero title gets the richest move (lineReveal, kinetic, tracking); "
            "secondary text something quieter (blurIn, rise, fade); captions all share one calm "
            "style; stickers and overlays pop with springs; full-screen pictures on the main "
            "track barely move (their cuts carry the rhythm).",
            "- Consistency: 2 or 3 motion ideas for the whole video, one curve family. Don't "
            "give every clip a different preset.",
            "- Timing: entrances 0.5\xE2\x80\x93" "1.2 s (0.15\xE2\x80\x93" "0.3 s for a fast, "
            "punchy edit), exits about three quarters of the entrance; the main title is "
            "readable within half a second of its clip; letters or items that come one after "
            "another are all in within half a second; after anything arrives, it rests for at "
            "least a second before the next thing moves.",
            "- Curves: expo out for arrivals, expo in for exits, springs only for playful "
            "energy, quint in-out for wipes and moves across the frame.",
            "- Beats: when beat times are given and the brief asks for it, set an entrance "
            "duration so it settles on the next beat after the clip starts.",
            "- Transitions: only on main-track cuts, few of them, matching the style; none on "
            "the first clip. Two or three kinds for the whole film, one of them for two cuts in "
            "three; moves across the frame all go the same way. Calm films: a crossfade or blur "
            "of 0.5\xE2\x80\x93" "0.8 s; medium: a push of 0.3\xE2\x80\x93" "0.5 s; high energy: "
            "a whip or zoom-through of 0.15\xE2\x80\x93" "0.3 s.",
            "- Restraint: no bounce or overshoot on a number that counts, on a fade, or on a "
            "camera move; motion blur for the two or three big moves of the film, never on "
            "words while they are being read; a loop on a sticker at most, not on text.",
            "- Don't change what the video says or when clips start; only how they move. Use "
            "\"keep\" to leave a field as it is.",
            "",
            "Vocabulary:",
            ""};
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) joined += '\n';
            joined += lines[i];
        }
        return joined + planGuide();
    }();
    return text;
}

std::string makeBriefText(std::optional<MotionStyle> style, const std::string& direction,
                          bool onBeat) {
    std::string brief;
    if (style) {
        brief += "Style: ";
        brief += makeTitle(*style);
        brief += ". ";
        // Qualified because the parameter `direction` hides the function of that name.
        brief += pelmora::direction(*style);
        brief += '\n';
    }
    // Trimming serves only the test: a direction of blanks adds no line, while any other is passed
    // on exactly as typed.
    if (!QString::fromStdString(direction).trimmed().isEmpty())
        brief += "Direction from the user: " + direction + "\n";
    if (onBeat) brief += "Land entrances on the beats.\n";
    return brief;
}

std::string makeFirstText(const std::string& brief, const std::string& description) {
    return brief + "\nThe video:\n" + description + "\n\nReturn the plan for every clip listed.";
}

std::string makeReviewText(const std::string& brief, const Json& firstPlan) {
    return brief + "\n" +
           "This is your plan rendered by Pelmora. Each row is one clip entering, left to right "
           "over its entrance (the first frames are close together; the last is the clip at "
           "rest).\n"
           "Look at it like a senior motion designer: is the hierarchy clear, is it consistent, "
           "does anything look cheap, too slow, too busy, cropped or unreadable?\n"
           "Then return the final plan for the same clips (keep what works, change what "
           "doesn't). Your plan was:\n" +
           firstPlan.dump();
}

// The shared pointer keeps the editor object in existence across the awaits, and isAlive tells
// whether it has been torn down meanwhile. `client` is a plain pointer, so a caller that passes
// one must keep it alive until the run ends.
Task<std::string> animateWithAI(std::shared_ptr<ProjectEditor> editor, ClaudeClient* client,
                                std::optional<MotionStyle> style, std::string direction,
                                bool onBeat, std::optional<std::set<Uuid>> only,
                                std::function<void(std::string)> progress) {
    ClaudeClient* claude = client ? client : &ClaudeClient::shared();
    const std::optional<ClaudeClient::Configuration> configuration = claude->configuration();
    if (!configuration)
        throw AIError("Directing with Claude needs Claude: " + claude->accessHint() +
                      ". The quick style works without it.");
    // Capturing by reference holds across the awaits because `progress` is a by-value parameter
    // and lives in the coroutine's frame.
    const auto report = [&progress](std::string_view text) {
        if (progress) progress(std::string(text));
    };
    const CancelToken cancel = co_await currentCancellation();

    const std::string brief = makeBriefText(style, direction, onBeat);
    std::string description = "{}";
    try {
        description = describeClips(*editor, only).dump();
    } catch (const std::exception&) {
        description = "{}";  // a text that is not UTF-8 cannot be written
    }
    report(kDesigningText);
    AwaitCompletion<Json> firstAsking =
        askDirector(claude,
                    Json::array({{{"type", "text"}, {"text", makeFirstText(brief, description)}}}),
                    *configuration, cancel);
    // A failed request throws here, before anything has been applied, so the montage is unchanged.
    const Json firstPlan = co_await firstAsking;
    if (!editor->isAlive()) throw AIError(std::string(kClosedMessage));
    const bool firstChanged = editor->applyMotionPlan(kAnimateUndoName, firstPlan, false);
    // Taken right after the first plan is applied, so a later difference means that something else
    // edited the project.
    const std::int64_t firstRevision = editor->getRevision();
    const std::string firstNotes = planNotes(firstPlan).value_or("Animated.");

    report(kWatchingText);
    // Collected after the first plan is applied, so that the sheet shows the new motion; at most 6
    // clips are reviewed.
    const std::vector<Clip> clips = collectClips(*editor, 6, only);
    if (clips.empty()) co_return firstNotes;
    // The worker gets its own captures of the project and the clips and never reaches into the
    // editor, which may change or close while the sheet renders.
    auto rendering = onWorker([project = editor->getProject(), clips] {
        ReviewSheet sheet;
        if (const std::optional<QImage> picture = renderContactSheet(project, clips, 6, 220))
            sheet.jpeg = encodeJPEG(*picture, 0.8);
        return sheet;
    });
    const ReviewSheet sheet = co_await rendering;
    if (!sheet.jpeg || !editor->isAlive()) co_return firstNotes;

    report(kRefiningText);
    // fromRawData does not copy the bytes, so `sheet` must outlive this expression; toBase64
    // returns an array of its own.
    const QByteArray base64 =
        QByteArray::fromRawData(sheet.jpeg->data(), qsizetype(sheet.jpeg->size())).toBase64();
    Json review = Json::array(
        {{{"type", "image"},
          {"source",
           {{"type", "base64"},
            {"media_type", "image/jpeg"},
            {"data", std::string(base64.constData(), std::size_t(base64.size()))}}}},
         {{"type", "text"}, {"text", makeReviewText(brief, firstPlan)}}});
    AwaitCompletion<Json> secondAsking =
        askDirector(claude, std::move(review), *configuration, cancel);
    const Json secondPlan = co_await secondAsking;
    if (!editor->isAlive()) co_return firstNotes;
    // Joined to the first plan's entry only when nothing was edited in between.
    const bool join = firstChanged && editor->getRevision() == firstRevision;
    // If the revision moved from 12 to 13 while the model was working, `join` is false and this
    // plan gets its own undo entry, leaving the user's edit separate. It is also false when the
    // first plan changed nothing, as there is then no entry of its own to join.
    editor->applyMotionPlan(kAnimateUndoName, secondPlan, join);
    co_return planNotes(secondPlan).value_or(firstNotes);
}

}  // namespace pelmora::MotionDirector
