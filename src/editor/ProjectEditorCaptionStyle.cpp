/*
 * Changes the look, height and words of captions through callbacks that the editor runs on the
 * chosen clips. Style and key mark edits pass over clips that are no captions, while the position
 * edit moves whatever it is given. The edits of a single word first check a copy of the clip, so
 * that a bad index or a missing clip starts no edit at all.
 */
#include "editor/ProjectEditorCaptionStyle.h"

#include "editor/ProjectEditor.h"
#include "model/CaptionLooks.h"

namespace pelmora {

namespace {

// Null for a clip that is no caption, so each callback has to test it before writing.
CaptionContent* captionStyleTarget(Clip& clip) {
    return clip.layer.content.getMutable<LayerContent::Caption>();
}

}  // namespace

void editCaptionStyle(ProjectEditor& editor, const std::set<Uuid>& targets,
                      const CaptionStyleChange& change, bool live) {
    if (targets.empty()) return;
    editor.updateClips(targets, CaptionStyleNames::captions, live, [&](Clip& clip) {
        CaptionContent* caption = captionStyleTarget(clip);
        if (!caption) return;
        if (change.fontName) caption->style.fontName = *change.fontName;
        if (change.uppercase) caption->style.uppercase = *change.uppercase;
        if (change.size) caption->style.size = *change.size;
        if (change.activeColor) caption->activeColor = *change.activeColor;
        if (change.plateColor) caption->style.highlight = *change.plateColor;
        if (change.textColor) caption->style.fill = Fill::color(*change.textColor);
        // A new count also clears `showsWhole`; the two are changed together here, as in
        // setWordsPerCaption.
        if (change.wordsPerLine) {
            caption->wordsPerLine = *change.wordsPerLine;
            caption->showsWhole = std::nullopt;
        }
    });
}

void setCaptionPosition(ProjectEditor& editor, const std::set<Uuid>& targets, double fraction,
                        bool live) {
    if (targets.empty()) return;
    const double height = editor.getProject().format.size.height;
    editor.updateClips(targets, CaptionStyleNames::position, live, [&](Clip& clip) {
        // Turns a centre into a top edge: 0.8 on a canvas 1000 high is 800, so a frame 100 high
        // starts at 750. The fraction is not clamped, and values outside 0 to 1 put the centre off
        // the canvas.
        clip.layer.frame.origin.y = fraction * height - clip.layer.frame.size.height / 2;
    });
}

// The reverse of setCaptionPosition: a top of 750 with height 100 on a canvas of 1000 gives 0.8. A
// missing clip or a canvas without height gives 0, which also avoids dividing by zero; callers
// cannot tell this from a centre at the top edge.
double captionPositionOf(const ProjectEditor& editor, const Uuid& clipID) {
    const std::optional<Clip> clip = editor.getProject().timeline.findClip(clipID);
    const double height = editor.getProject().format.size.height;
    if (!clip || height <= 0) return 0;
    return (clip->layer.frame.origin.y + clip->layer.frame.size.height / 2) / height;
}

void fixCaptionWord(ProjectEditor& editor, const Uuid& clipID, std::int64_t index,
                    const std::string& text) {
    const std::optional<Clip> clip = editor.getProject().timeline.findClip(clipID);
    if (!clip) return;
    const CaptionContent* caption = clip->layer.content.get<LayerContent::Caption>();
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (!caption || index < 0 || static_cast<std::size_t>(index) >= caption->words.size()) return;
    if (text.empty() && caption->words.size() == 1) {
        // A caption of no words would show nothing and could not be edited again.
        editor.setSelectedClips({clipID});
        editor.deleteSelectedClips();
        return;
    }
    editor.updateClip(clipID, CaptionStyleNames::fixWord, [&](Clip& edited) {
        CaptionContent* words = captionStyleTarget(edited);
        // Checked again on the clip actually being edited, because the checks above were made on a
        // copy.
        if (!words || static_cast<std::size_t>(index) >= words->words.size()) return;
        if (text.empty()) {
            // The remaining words keep their times, so the removed word leaves a gap and nothing
            // after it moves earlier.
            words->words.erase(words->words.begin() + index);
        } else {
            words->words[static_cast<std::size_t>(index)].text = text;
        }
        // Done after either change, so the name shows the words as they now stand.
        edited.layer.name = joinWords(*words);
    });
}

void toggleCaptionKeyWord(ProjectEditor& editor, const Uuid& clipID, std::int64_t index) {
    const std::optional<Clip> clip = editor.getProject().timeline.findClip(clipID);
    if (!clip) return;
    const CaptionContent* caption = clip->layer.content.get<LayerContent::Caption>();
    if (!caption || index < 0 || static_cast<std::size_t>(index) >= caption->words.size()) return;
    // The index was checked above, so an edit is only started for a word that exists.
    editor.updateClip(clipID, CaptionStyleNames::keyWord,
                      [index](Clip& edited) { toggleKeyWord(edited, index); });
}

void clearKeyWords(ProjectEditor& editor, std::string_view undoName, const std::set<Uuid>& targets) {
    if (targets.empty()) return;
    editor.editClips(undoName, targets, [](Clip& clip) {
        CaptionContent* caption = captionStyleTarget(clip);
        if (!caption) return;
        // Unset instead of false, the same stored form that markKeyWords uses for an unmarked
        // word.
        for (CaptionWord& word : caption->words) word.key = std::nullopt;
    });
}

}  // namespace pelmora
