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

// A word heard this near the start of an old word is heard at its time.
constexpr double sameWordTime = 0.12;

// Touching ends do not count as an overlap: a clip lasting from 1 to 2 leaves room for one that
// starts at 2, so captions can sit end to end on one track.
bool overlapsAny(const Track& track, const std::vector<Clip>& clips) {
    for (const Clip& existing : track.clips)
        for (const Clip& added : clips)
            if (existing.start + existing.duration > added.start &&
                existing.start < added.start + added.duration)
                return true;
    return false;
}

// The clips join the first caption track (not the main track) where none of them overlaps a
// clip, else a new caption track at the end.
void joinCaptionTrack(Project& p, const std::vector<Clip>& clips) {
    auto& tracks = p.timeline.tracks;
    // One clash rules a track out for the whole batch: the clips are never spread over several
    // tracks.
    auto into = std::find_if(tracks.begin(), tracks.end(), [&](const Track& track) {
        return track.kind == TrackKind::caption && !track.isMain && !overlapsAny(track, clips);
    });
    if (into != tracks.end()) {
        Track& track = tracks.mutableAt(static_cast<std::size_t>(into - tracks.begin()));
        for (const Clip& clip : clips) track.clips.push_back(clip);
        // The new clips were appended behind the old ones, so they may lie before or between them
        // in time; the sort puts the track back in order of start.
        track.clips.stableSort([](const Clip& a, const Clip& b) { return a.start < b.start; });
    } else {
        Track track;
        track.kind = TrackKind::caption;
        for (const Clip& clip : clips) track.clips.push_back(clip);
        tracks.push_back(std::move(track));
    }
}

// The caption tracks (not the main one) that hold no clip go.
void dropEmptyCaptionTracks(Project& p) {
    p.timeline.tracks.eraseIf([](const Track& track) {
        return track.kind == TrackKind::caption && !track.isMain && track.clips.empty();
    });
}

}  // namespace

int placeCaptionClips(ProjectEditor& editor, std::vector<CaptionRecord> records,
                      std::optional<CaptionPreset> look, std::optional<TextStyle> style,
                      std::string_view undoName, bool replace) {
    // This has to come before the sort: a NaN compares false with every number, which breaks the
    // ordering std::stable_sort depends on.
    std::erase_if(records, [](const CaptionRecord& record) {
        return !std::isfinite(record.start) || !std::isfinite(record.end);
    });
    std::stable_sort(
        records.begin(), records.end(),
        [](const CaptionRecord& a, const CaptionRecord& b) { return a.start < b.start; });

    Clip templateClip;
    const std::vector<Clip> existing = editor.listCaptionClips();
    // The first clip of listCaptionClips is the earliest caption. On this path `style` plays no
    // part, as the new captions carry on the look of the old ones; a given look always leads to a
    // fresh template.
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
    // The pointer is dereferenced without a test, so the template must hold a caption.
    // listCaptionClips gives only such clips, and makeCaptionTemplate has to do the same.
    CaptionContent& content = *templateClip.layer.content.getMutable<LayerContent::Caption>();
    if (content.preset != CaptionPreset::slam) {
        content.wordsPerLine = 99;
        content.showsWhole = true;
    }
    // A template taken from the timeline can bring keyframes set for that one caption; they are
    // cleared so that it does not hand them on to the new clips.
    templateClip.keyframes = std::nullopt;

    const std::vector<Clip> clips = makeRecordClips(records, templateClip);
    insertCaptionClips(editor, clips, undoName, replace);
    return static_cast<int>(clips.size());
}

int addCaptions(ProjectEditor& editor, std::vector<TranscriptText::Cue> cues,
                std::optional<CaptionPreset> look, std::optional<TextStyle> style,
                std::string_view undoName) {
    // As in placeCaptionClips, times that are not finite go before the sort, which needs
    // comparable starts. The joining below in turn needs the cues in order, since it only looks at
    // the last record.
    std::erase_if(cues, [](const TranscriptText::Cue& cue) {
        return !std::isfinite(cue.start) || !std::isfinite(cue.end);
    });
    std::stable_sort(cues.begin(), cues.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
    std::vector<CaptionRecord> records;
    for (const TranscriptText::Cue& cue : cues) {
        // The negated test also drops a cue of no length, where start equals end. Text of nothing
        // but white space counts as empty.
        if (!(cue.start < cue.end) || trimWhitespaceAndNewlines(cue.text).empty()) continue;
        // The distance is measured from the start of the record, which does not move when a cue
        // joins it. With a limit of 0.2, cues at 1.00, 1.15 and 1.25 give two records: 1.15 joins
        // the first, but 1.25 is 0.25 after 1.00 and opens the next.
        if (!records.empty() && cue.start - records.back().start < minCaptionRecordSeconds) {
            CaptionRecord& record = records.back();
            record.text += ' ';
            record.text += cue.text;
            // A joined cue may end before the one it joins, so the later end is kept and the
            // record never gets shorter.
            record.end = std::max(record.end, cue.end);
            continue;
        }
        records.push_back({cue.start, cue.end, cue.text, {}});
    }
    return placeCaptionClips(editor, std::move(records), look, std::move(style), undoName, false);
}

// The template is used as the caller made it; the changes placeCaptionClips makes to line length
// and keyframes are not applied here.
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
    // This holds for `replace` too: when there is nothing to put in their place, the present
    // captions stay.
    if (clips.empty()) return;
    const bool applied = editor.editProject(undoName, [&](Project& p) {
        auto& tracks = p.timeline.tracks;
        // The old captions go before the new ones look for a track, so the room they took is free
        // and their track can be used again. The empty tracks are dropped last, as dropping them
        // first would take away the very track the new clips could join.
        if (replace) {
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                const auto& held = tracks[i].clips;
                // The clips are tested through a const reference first, so mutableAt is called
                // only for tracks that really lose a caption.
                if (std::any_of(held.begin(), held.end(), isCaption))
                    tracks.mutableAt(i).clips.eraseIf(isCaption);
            }
        }
        joinCaptionTrack(p, clips);
        if (replace) dropEmptyCaptionTracks(p);
    });
    // The selection is set after the edit, when the clip is on the timeline, and is left alone
    // when the edit was not applied.
    if (applied) editor.setSelectedClips({clips.front().id});
}

// The words pass through two time scales: they arrive in source time, are moved to timeline time
// clip by clip, and are then matched with the old captions, grouped and made into clips. All of
// this is worked out before editProject runs, so the early returns leave the project as it was.
// The ids should differ from one another, since a clip listed twice would add its words twice.
void addAutoCaptions(ProjectEditor& editor, const std::vector<Uuid>& clipIDs,
                     std::vector<TranscriptWord> words, std::optional<TextStyle> style,
                     CaptionPreset preset, std::optional<RGBA> activeColor,
                     std::int64_t wordsPerCaption, const std::set<Uuid>& kept) {
    std::vector<Clip> clips;
    for (const Uuid& id : clipIDs)
        if (std::optional<Clip> clip = editor.getProject().timeline.findClip(id))
            clips.push_back(*clip);
    std::erase_if(words, [](const TranscriptWord& word) {
        return !std::isfinite(word.start) || !std::isfinite(word.end);
    });
    // Both the binary search for a clip's first word and the loop that stops at its last one need
    // the words in order of start.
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
        // With a source window of 10 to 14, the search begins at the first word starting at 9.95
        // or later and the loop ends at the first one starting at 14.05 or later. A word starting
        // at 9.90 is left out even when it runs on into the window.
        auto word = std::lower_bound(words.begin(), words.end(), sourceStart - windowSlack,
                                     [](const TranscriptWord& w, double t) { return w.start < t; });
        for (; word != words.end() && word->start < sourceEnd + windowSlack; ++word) {
            // The loop goes on here instead of ending, because the words are sorted by start, not
            // by end: a later, shorter word may still fit.
            if (word->end > sourceEnd + windowSlack) continue;
            CaptionWord caption;
            caption.text = word->text;
            // For a clip at 20 on the timeline with trimIn 10 and a rate of 2, a word from 12 to
            // 13 lands at 21 to 21.5. A word taken in by the slack can start slightly before the
            // clip: 9.96 gives 19.98.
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

    // The captions the clips have already go in the same edit; the user's fixes stay.
    const Timeline& timeline = editor.getProject().timeline;
    std::set<Uuid> replaced;
    for (const Clip& clip : clips)
        for (const Uuid& id : findCaptionsOver(timeline, clip))
            if (!kept.contains(id)) replaced.insert(id);
    std::vector<CaptionWord> oldWords;
    for (const Clip& old : listClipsByID(editor, replaced)) {
        // A caption stores its words' times from its own start, while captionWords is in timeline
        // time. Adding the clip's start brings both to one scale, without which keepFixedWords
        // would compare unrelated times.
        for (CaptionWord word : old.layer.content.get<LayerContent::Caption>()->words) {
            word.start += old.start;
            word.end += old.start;
            oldWords.push_back(std::move(word));
        }
    }
    // The old texts are carried over before the grouping, because the grouping reads the text:
    // clause marks in a corrected word can end a phrase.
    keepFixedWords(captionWords, oldWords);

    const std::vector<Clip> made = makeCaptionClips(
        groupCaptionWords(captionWords, wordsPerCaption, std::nullopt, true, false), templateClip);
    // No clips made means no edit, so the captions in `replaced` are still there.
    if (made.empty()) return;
    const bool applied = editor.editProject(CaptionNames::autoCaptions, [&](Project& p) {
        // Same order as in insertCaptionClips: remove, join, then drop empty tracks. Without
        // anything to replace the last step is skipped, so a caption track that was already empty
        // stays.
        if (!replaced.empty()) {
            auto& tracks = p.timeline.tracks;
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                const auto& held = tracks[i].clips;
                const auto isReplaced = [&](const Clip& c) { return replaced.contains(c.id); };
                if (std::any_of(held.begin(), held.end(), isReplaced))
                    tracks.mutableAt(i).clips.eraseIf(isReplaced);
            }
        }
        joinCaptionTrack(p, made);
        if (!replaced.empty()) dropEmptyCaptionTracks(p);
    });
    if (applied) editor.setSelectedClips({made.front().id});
}

// The middle decides so that a caption lying across a cut belongs to one clip only. With clips at
// 0 to 4 and 4 to 8, a caption from 3 to 5 has its middle at 4 and goes to the second, as a span
// includes its start but not its end.
std::set<Uuid> findCaptionsOver(const Timeline& timeline, const Clip& clip) {
    std::set<Uuid> found;
    const std::size_t main = timeline.findMainTrackIndex();
    for (std::size_t i = 0; i < timeline.tracks.size(); ++i) {
        if (i == main) continue;
        for (const Clip& caption : timeline.tracks[i].clips) {
            // The clip may itself be a caption on one of these tracks, and its middle lies in its
            // own span, so it has to be left out by id.
            if (!isCaption(caption) || caption.id == clip.id) continue;
            const double middle = caption.start + caption.duration * 0.5;
            if (middle >= clip.start && middle < clip.start + clip.duration) found.insert(caption.id);
        }
    }
    return found;
}

// The fresh words are matched in their given order, each taking the nearest old word still free,
// so an earlier word can claim one that a later word is closer to. Text and key are replaced; the
// timing stays that of the new hearing.
void keepFixedWords(std::vector<CaptionWord>& fresh, const std::vector<CaptionWord>& old) {
    std::vector<bool> used(old.size(), false);
    for (CaptionWord& word : fresh) {
        std::size_t best = old.size();
        // The limit doubles as the best distance so far and shrinks with each match. At equal
        // distances the later old word wins, since only a greater distance is refused.
        double nearest = sameWordTime;
        for (std::size_t i = 0; i < old.size(); ++i) {
            if (used[i]) continue;
            // For a fresh word from 1.05 to 1.35, an old word from 1.00 to 1.04 is near enough but
            // over before it starts, so it is passed by; one from 1.10 to 1.40 is 0.05 away,
            // overlaps and is taken.
            const double apart = std::abs(old[i].start - word.start);
            // Heard at the same time: starts close, and the two stretches overlap.
            if (apart > nearest || old[i].end <= word.start || word.end <= old[i].start) continue;
            nearest = apart;
            best = i;
        }
        // The size of `old` is no valid index and stands for no match; such a word keeps the text
        // it was heard with.
        if (best == old.size()) continue;
        used[best] = true;
        word.text = old[best].text;
        word.key = old[best].key;
    }
}

void addAutoCaptionsToClip(ProjectEditor& editor, const Uuid& clipID,
                           std::vector<TranscriptWord> words, std::optional<TextStyle> style,
                           CaptionPreset preset, std::optional<RGBA> activeColor,
                           std::int64_t wordsPerCaption, const std::set<Uuid>& kept) {
    addAutoCaptions(editor, {clipID}, std::move(words), std::move(style), preset, activeColor,
                    wordsPerCaption, kept);
}

}  // namespace pelmora
