// Captions placed on the timeline: records, subtitle cues and timed words made into caption
// clips of one template and inserted as one edit.

#include <algorithm>
#include <cmath>

#include "editor/ProjectEditorCaptions.h"
#include "model/PlaybackRate.h"

#include "editor/ProjectEditor.h"
#include "model/CaptionLooks.h"
#include "model/UnicodeText.h"

namespace pelmora {

namespace {

constexpr std::string_view freshTemplateName = "Subtitles";
constexpr std::string_view autoTemplateName = "Captions";
// Words this close outside a clip's source window still belong to it.
constexpr double windowSlack = 0.05;

bool isCaption(const Clip& clip) {
    return clip.layer.content.is<LayerContent::Caption>();
}

bool overlapsAny(const Track& track, const std::vector<Clip>& clips) {
    for (const Clip& existing : track.clips)
        for (const Clip& added : clips)
            if (existing.start + existing.duration > added.start &&
                existing.start < added.start + added.duration)
                return true;
    return false;
}

}  // namespace

int placeCaptionClips(ProjectEditor& editor, std::vector<CaptionRecord> records,
                      std::optional<CaptionPreset> look, std::optional<TextStyle> style,
                      std::string_view undoName, bool replace) {
    std::erase_if(records, [](const CaptionRecord& record) {
        return !std::isfinite(record.start) || !std::isfinite(record.end);
    });
    std::stable_sort(
        records.begin(), records.end(),
        [](const CaptionRecord& a, const CaptionRecord& b) { return a.start < b.start; });

    Clip templateClip;
    const std::vector<Clip> existing = editor.listCaptionClips();
    if (!look && replace && !existing.empty()) {
        templateClip = existing.front();
    } else {
        const Size canvas = editor.getCanvasSize();
        const CaptionPreset chosen = look.value_or(CaptionPreset::clean);
        TextStyle chosenStyle =
            style ? *style : makeCaptionStyle(chosen, canvas.width, canvas.height);
        chosenStyle.alignment = TextAlign::center;
        templateClip = makeCaptionTemplate(chosen, chosenStyle, canvas.width, canvas.height, 5,
                                           std::string(freshTemplateName));
    }
    CaptionContent& content = *templateClip.layer.content.getMutable<LayerContent::Caption>();
    if (content.preset != CaptionPreset::slam) {
        content.wordsPerLine = 99;
        content.showsWhole = true;
    }
    templateClip.keyframes = std::nullopt;

    const std::vector<Clip> clips = makeRecordClips(records, templateClip);
    insertCaptionClips(editor, clips, undoName, replace);
    return static_cast<int>(clips.size());
}

int addCaptions(ProjectEditor& editor, std::vector<TranscriptText::Cue> cues,
                std::optional<CaptionPreset> look, std::optional<TextStyle> style,
                std::string_view undoName) {
    std::erase_if(cues, [](const TranscriptText::Cue& cue) {
        return !std::isfinite(cue.start) || !std::isfinite(cue.end);
    });
    std::stable_sort(cues.begin(), cues.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
    std::vector<CaptionRecord> records;
    for (const TranscriptText::Cue& cue : cues) {
        if (!(cue.start < cue.end) || trimWhitespaceAndNewlines(cue.text).empty()) continue;
        if (!records.empty() && cue.start - records.back().start < minCaptionRecordSeconds) {
            CaptionRecord& record = records.back();
            record.text += ' ';
            record.text += cue.text;
            record.end = std::max(record.end, cue.end);
            continue;
        }
        records.push_back({cue.start, cue.end, cue.text, {}});
    }
    return placeCaptionClips(editor, std::move(records), look, std::move(style), undoName, false);
}

int addCaptionClipsFromWords(ProjectEditor& editor, const std::vector<CaptionWord>& words,
                             const Clip& templateClip, std::int64_t wordsPerCaption,
                             std::string_view undoName) {
    const std::vector<CaptionGroup> groups =
        groupCaptionWords(words, wordsPerCaption, std::nullopt, true, false);
    const std::vector<Clip> clips = makeCaptionClips(groups, templateClip);
    insertCaptionClips(editor, clips, undoName, false);
    return static_cast<int>(clips.size());
}

void insertCaptionClips(ProjectEditor& editor, const std::vector<Clip>& clips,
                        std::string_view undoName, bool replace) {
    if (clips.empty()) return;
    const bool applied = editor.editProject(undoName, [&](Project& p) {
        auto& tracks = p.timeline.tracks;
        if (replace) {
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                const auto& held = tracks[i].clips;
                if (std::any_of(held.begin(), held.end(), isCaption))
                    tracks.mutableAt(i).clips.eraseIf(isCaption);
            }
        }
        auto into = std::find_if(tracks.begin(), tracks.end(), [&](const Track& track) {
            return track.kind == TrackKind::caption && !track.isMain && !overlapsAny(track, clips);
        });
        if (into != tracks.end()) {
            Track& track = tracks.mutableAt(static_cast<std::size_t>(into - tracks.begin()));
            for (const Clip& clip : clips) track.clips.push_back(clip);
            track.clips.stableSort([](const Clip& a, const Clip& b) { return a.start < b.start; });
        } else {
            Track track;
            track.kind = TrackKind::caption;
            for (const Clip& clip : clips) track.clips.push_back(clip);
            tracks.push_back(std::move(track));
        }
        if (replace)
            tracks.eraseIf([](const Track& track) {
                return track.kind == TrackKind::caption && !track.isMain && track.clips.empty();
            });
    });
    if (applied) editor.setSelectedClips({clips.front().id});
}

void addAutoCaptions(ProjectEditor& editor, const std::vector<Uuid>& clipIDs,
                     std::vector<TranscriptWord> words, std::optional<TextStyle> style,
                     CaptionPreset preset, std::optional<RGBA> activeColor,
                     std::int64_t wordsPerCaption) {
    std::vector<Clip> clips;
    for (const Uuid& id : clipIDs)
        if (std::optional<Clip> clip = editor.getProject().timeline.findClip(id))
            clips.push_back(*clip);
    std::erase_if(words, [](const TranscriptWord& word) {
        return !std::isfinite(word.start) || !std::isfinite(word.end);
    });
    std::stable_sort(
        words.begin(), words.end(),
        [](const TranscriptWord& a, const TranscriptWord& b) { return a.start < b.start; });

    std::vector<CaptionWord> captionWords;
    for (const Clip& clip : clips) {
        const double sourceStart = clip.trimIn;
        const double sourceEnd = sourceStart + withUsableSpeed(clip).computeSourceDuration();
        // The rate the clip's own timing plays its source at (a ramp's mean rate), as the
        // rough cut sizes pieces by: the plain speed would misplace every word of a ramped clip.
        const double speed = getMeanRate(clip);
        auto word = std::lower_bound(words.begin(), words.end(), sourceStart - windowSlack,
                                     [](const TranscriptWord& w, double t) { return w.start < t; });
        for (; word != words.end() && word->start < sourceEnd + windowSlack; ++word) {
            if (word->end > sourceEnd + windowSlack) continue;
            CaptionWord caption;
            caption.text = word->text;
            caption.start = clip.start + (word->start - sourceStart) / speed;
            caption.end = clip.start + (word->end - sourceStart) / speed;
            captionWords.push_back(std::move(caption));
        }
    }
    if (captionWords.empty()) return;

    const Size canvas = editor.getCanvasSize();
    const TextStyle chosenStyle =
        style ? *style : makeCaptionStyle(preset, canvas.width, canvas.height);
    Clip templateClip = makeCaptionTemplate(preset, chosenStyle, canvas.width, canvas.height,
                                            wordsPerCaption, std::string(autoTemplateName));
    templateClip.layer.content.getMutable<LayerContent::Caption>()->activeColor =
        activeColor.value_or(makeCaptionActiveColor(preset));
    addCaptionClipsFromWords(editor, captionWords, templateClip, wordsPerCaption,
                             CaptionNames::autoCaptions);
}

void addAutoCaptionsToClip(ProjectEditor& editor, const Uuid& clipID,
                           std::vector<TranscriptWord> words, std::optional<TextStyle> style,
                           CaptionPreset preset, std::optional<RGBA> activeColor,
                           std::int64_t wordsPerCaption) {
    addAutoCaptions(editor, {clipID}, std::move(words), std::move(style), preset, activeColor,
                    wordsPerCaption);
}

}  // namespace pelmora
