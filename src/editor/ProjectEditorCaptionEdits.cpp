// Editing captions already on the timeline: their look, the number of words a caption, their
// text, merging two, and their key words.

#include <algorithm>
#include <map>

#include "editor/ProjectEditorCaptions.h"

#include "editor/ProjectEditor.h"
#include "model/CaptionLooks.h"
#include "sound/CaptionKeyWords.h"

namespace pelmora {

namespace {

// Null when the clip shows something other than a caption, which callers use as the test. The
// pointer leads into the clip, so it must not outlive it.
const CaptionContent* captionOf(const Clip& clip) {
    return clip.layer.content.get<LayerContent::Caption>();
}

// A clip that is no caption gives an empty list instead of being skipped, so that lists built from
// several clips keep the clips' order and count.
std::vector<std::string> textsOf(const Clip& clip) {
    std::vector<std::string> texts;
    if (const CaptionContent* caption = captionOf(clip))
        for (const CaptionWord& word : caption->words) texts.push_back(word.text);
    return texts;
}

// Stable, so clips with the same start keep their order from the track.
void byStart(std::vector<Clip>& clips) {
    std::stable_sort(clips.begin(), clips.end(),
                     [](const Clip& a, const Clip& b) { return a.start < b.start; });
}

}  // namespace

// Returns copies in time order across all tracks, so the result stays usable after the project is
// edited. Ids found on no track are left out.
std::vector<Clip> listClipsByID(const ProjectEditor& editor, const std::set<Uuid>& ids) {
    std::vector<Clip> clips;
    for (const Track& track : editor.getProject().timeline.tracks)
        for (const Clip& clip : track.clips)
            if (ids.count(clip.id)) clips.push_back(clip);
    byStart(clips);
    return clips;
}

// The canvas size is read once, before the edit, and serves every target.
void setCaptionLook(ProjectEditor& editor, CaptionPreset look, const std::set<Uuid>& targets) {
    if (targets.empty()) return;
    const Size canvas = editor.getCanvasSize();
    editor.editClips(CaptionNames::captionLook, targets, [&](Clip& clip) {
        applyCaptionLook(look, clip, canvas.width, canvas.height);
    });
}

// Regroups the words of the whole track. The captions' words are pooled on timeline time, split
// again by the new count and made into new clips, with the earliest caption as template. A missing
// track or one without captions is left alone.
void setWordsPerCaption(ProjectEditor& editor, const Uuid& trackID, std::int64_t wordsPerCaption) {
    const auto& tracks = editor.getProject().timeline.tracks;
    const auto track =
        std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) { return t.id == trackID; });
    if (track == tracks.end()) return;
    std::vector<Clip> captions;
    for (const Clip& clip : track->clips)
        if (captionOf(clip)) captions.push_back(clip);
    if (captions.empty()) return;
    byStart(captions);

    Clip templateClip = captions.front();
    std::vector<CaptionWord> words;
    std::set<Uuid> old;
    for (const Clip& clip : captions) {
        old.insert(clip.id);
        for (CaptionWord word : captionOf(clip)->words) {
            // Word times count from the start of their clip, so they must be put on timeline time
            // before words of different clips are pooled: 0.5 in a clip starting at 10 becomes
            // 10.5.
            word.start += clip.start;
            word.end += clip.start;
            words.push_back(std::move(word));
        }
    }
    // `captions` holds only clips that passed captionOf, so this pointer is never null. The
    // template is a copy, so changing it does not touch the project.
    CaptionContent& content = *templateClip.layer.content.getMutable<LayerContent::Caption>();
    content.wordsPerLine = wordsPerCaption;
    content.showsWhole = std::nullopt;
    const std::vector<Clip> clips = makeCaptionClips(
        groupCaptionWords(words, wordsPerCaption, std::nullopt, true, false), templateClip);

    // The iterator belongs to the project as read before the edit; inside the edit the track is
    // reached by index instead.
    const std::size_t index = static_cast<std::size_t>(track - tracks.begin());
    const bool applied = editor.editProject(CaptionNames::wordsPerCaption, [&](Project& p) {
        Track& edited = p.timeline.tracks.mutableAt(index);
        // Only the pooled captions go, by id; other clips on the track stay. The new ones are
        // appended at the end, so the sort puts them back among the rest by start.
        edited.clips.eraseIf([&](const Clip& clip) { return old.count(clip.id) != 0; });
        for (const Clip& clip : clips) edited.clips.push_back(clip);
        edited.clips.stableSort([](const Clip& a, const Clip& b) { return a.start < b.start; });
    });
    // The old captions no longer exist, so a selection that named them is replaced by the first
    // new clip, or emptied when there is none.
    if (applied)
        editor.setSelectedClips(clips.empty() ? std::set<Uuid>{}
                                              : std::set<Uuid>{clips.front().id});
}

void editCaption(ProjectEditor& editor, const Uuid& clipID, const std::string& text) {
    const std::optional<Clip> clip = editor.getProject().timeline.findClip(clipID);
    if (!clip || !captionOf(*clip)) return;
    std::vector<CaptionWord> words = retimeWords(captionOf(*clip)->words, text, clip->duration);
    // Text that leaves no words removes the caption. deleteSelectedClips acts on the selection, so
    // the clip has to be selected first, which replaces the user's selection.
    if (words.empty()) {
        editor.setSelectedClips({clipID});
        editor.deleteSelectedClips();
        return;
    }
    editor.updateClip(clipID, CaptionNames::editCaption, [&](Clip& edited) {
        CaptionContent& caption = *edited.layer.content.getMutable<LayerContent::Caption>();
        caption.words = words;
        // The clip's name follows its words and must be set whenever they change.
        edited.layer.name = joinWords(caption);
    });
}

// Joins the caption with the next clip in time on the same track, keeping the first one's id and
// look. If that next clip is no caption, nothing happens; the search does not go past it.
void mergeCaptions(ProjectEditor& editor, const Uuid& clipID) {
    const std::optional<ClipLocation> at = editor.getProject().timeline.locateClip(clipID);
    if (!at) return;
    const Track& track = editor.getProject().timeline.tracks[at->trackIndex];
    // A sorted copy, since the next clip in time need not be the next one stored. `a` and `b`
    // point into this copy, so the edit below cannot invalidate them.
    std::vector<Clip> clips(track.clips.begin(), track.clips.end());
    byStart(clips);
    const auto a =
        std::find_if(clips.begin(), clips.end(), [&](const Clip& c) { return c.id == clipID; });
    if (a == clips.end() || a + 1 == clips.end()) return;
    const Clip& b = *(a + 1);
    if (!captionOf(*a) || !captionOf(b)) return;

    CaptionContent merged = *captionOf(*a);
    // Moves the second caption's words onto the first one's clock: with starts at 2 and 5, a word
    // at 0.4 becomes 3.4.
    const double shift = b.start - a->start;
    for (CaptionWord word : captionOf(b)->words) {
        word.start += shift;
        word.end += shift;
        merged.words.push_back(std::move(word));
    }
    // Raised to the merged word count when that is larger, never lowered: a limit of 4 with 7
    // words becomes 7, a limit of 10 stays.
    merged.wordsPerLine =
        std::max(merged.wordsPerLine, static_cast<std::int64_t>(merged.words.size()));
    // A next caption lying inside this one must not cut it short.
    const double end = std::max(a->start + a->duration, b.start + b.duration);
    const Uuid removed = b.id;
    editor.editProject(CaptionNames::mergeCaptions, [&](Project& p) {
        Track& edited = p.timeline.tracks.mutableAt(at->trackIndex);
        // Erased before the search, because a removal shifts the indices after it.
        edited.clips.eraseIf([&](const Clip& clip) { return clip.id == removed; });
        for (std::size_t i = 0; i < edited.clips.size(); ++i) {
            if (edited.clips[i].id != clipID) continue;
            Clip& kept = edited.clips.mutableAt(i);
            // With captions at 2 to 6 and 3 to 4, `end` is 6 and the duration stays 4.
            kept.duration = end - kept.start;
            kept.layer.name = joinWords(merged);
            kept.layer.content = LayerContent::caption(merged);
            break;
        }
    });
}

// Returns how many captions were given a key word. `clips`, `texts` and `picks` are matched by
// index, so none of them may be filtered or sorted alone.
int markKeyWords(ProjectEditor& editor, const std::set<Uuid>& targets) {
    const std::vector<Clip> clips = listClipsByID(editor, targets);
    std::vector<std::vector<std::string>> texts;
    for (const Clip& clip : clips) texts.push_back(textsOf(clip));
    const std::vector<std::optional<std::size_t>> picks = chooseKeyWords(texts);
    std::map<Uuid, std::size_t> picked;
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (picks[i]) picked[clips[i].id] = *picks[i];
    // Where no word stands out nothing changes: the marks already set stay.
    if (!picked.empty())
        editor.editClips(CaptionNames::keyWords, targets, [&](Clip& clip) {
            CaptionContent* caption = clip.layer.content.getMutable<LayerContent::Caption>();
            if (!caption || caption->words.empty()) return;
            // Once any caption has a pick, the old marks go from every target, including captions
            // where no word was chosen.
            for (CaptionWord& word : caption->words) word.key = std::nullopt;
            if (auto pick = picked.find(clip.id);
                pick != picked.end() && pick->second < caption->words.size())
                caption->words[pick->second].key = true;
        });
    return static_cast<int>(picked.size());
}

// Both the list and the caption words are compared in normalized form; listed words that normalize
// to nothing are dropped, so they match nothing. Returns the number of matching words, counted
// before the edit, so a word said twice counts twice.
int markListedKeyWords(ProjectEditor& editor, const std::vector<std::string>& words,
                       const Uuid& clipID, bool wholeTrack) {
    std::set<std::string> listed;
    for (const std::string& word : words)
        if (std::string normal = normalizeKeyWord(word); !normal.empty())
            listed.insert(std::move(normal));
    const std::set<Uuid> targets = editor.resolveCaptionTargets(clipID, wholeTrack);
    int matched = 0;
    for (const Clip& clip : listClipsByID(editor, targets))
        for (const std::string& text : textsOf(clip))
            matched += listed.count(normalizeKeyWord(text)) ? 1 : 0;
    // Runs even when nothing matched, unlike markKeyWords: the list decides every mark, so an
    // empty list clears them all.
    if (!targets.empty())
        editor.editClips(CaptionNames::keyWords, targets, [&](Clip& clip) {
            CaptionContent* caption = clip.layer.content.getMutable<LayerContent::Caption>();
            if (!caption) return;
            for (CaptionWord& word : caption->words)
                word.key = listed.count(normalizeKeyWord(word.text)) ? std::optional<bool>(true)
                                                                     : std::nullopt;
        });
    return matched;
}

void setCaptionActiveColor(ProjectEditor& editor, const std::set<Uuid>& targets, const RGBA& color,
                           std::string_view undoName) {
    // The caller names the undo entry; targets that are no captions pass through unchanged.
    editor.editClips(undoName, targets, [&](Clip& clip) {
        if (auto* caption = clip.layer.content.getMutable<LayerContent::Caption>())
            caption->activeColor = color;
    });
}

}  // namespace pelmora
