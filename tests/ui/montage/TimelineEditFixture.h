/*
 * Fills a project with given tracks, turns track indices and times into viewport points for input,
 * and finds clips again by name to check the result. The widget accessors and clip lookups keep
 * nothing between calls: each asks the workspace or the editor's project anew, so it sees the
 * edits made so far.
 */
#pragma once
// The timeline of the montage on a real editor, with helpers to reach its strip and toolbar
// and to build montages of given tracks.

#include "support/ui/UiEvents.h"
#include "ui/montage/MontageUiFixture.h"
#include "ui/montage/TimelineToolbar.h"
#include "ui/montage/TimelineView.h"

namespace pelmora::testing {

inline Track makeTrack(TrackKind kind, bool isMain = false, std::vector<Clip> clips = {}) {
    Track track;
    track.kind = kind;
    track.isMain = isMain;
    for (Clip& clip : clips) track.clips.push_back(std::move(clip));
    return track;
}

// Starts from a grey 1080 by 1920 colour clip and swaps only its content, so timing, frame and
// name are set alike for any kind of layer.
inline Clip makeKindClip(LayerContent content, double start, double duration, const std::string& name) {
    Clip clip = makeColourClip(start, duration, {0.5, 0.5, 0.5, 1}, {{0, 0}, {1080, 1920}}, name);
    clip.layer.content = std::move(content);
    return clip;
}

class TimelineEditTest : public MontageUiTest {
protected:
    TimelineView& timeline() {
        auto* view = qobject_cast<TimelineView*>(workspace().timelineSlot()->content());
        EXPECT_TRUE(view);
        return *view;
    }
    TimelineTracksArea& tracks() { return *timeline().tracksArea(); }
    QWidget* strip() { return tracks().viewport(); }
    const TimelineGeometry& geometry() { return tracks().timelineGeometry(); }
    TimelineToolbar& toolbar() {
        auto* found = timeline().findChild<TimelineToolbar*>();
        EXPECT_TRUE(found);
        return *found;
    }

    ProjectEditor& openTracks(std::vector<Track> list) {
        ProjectEditor& editor = openMontage({1080, 1920}, 0);
        // Replaces whatever tracks openMontage left, outside the undo history, so a test's own
        // edits are the ones to undo.
        editor.applyWithoutUndo([&](Project& p) {
            p.timeline.tracks = {};
            for (Track& track : list) p.timeline.tracks.push_back(track);
        });
        mainWindow();
        settle();
        return editor;
    }

    // The strip's point at a time in the row of the track at `index` (its middle, or `dy` below
    // its top).
    QPointF inRow(std::size_t index, double time, std::optional<double> dy = std::nullopt) {
        const TimelineRow* row = geometry().rowOfTrack(index);
        EXPECT_TRUE(row);
        const double y = row->top + dy.value_or(row->height / 2);
        return tracks().toViewport(QPointF(time * geometry().pixelsPerSecond(), y));
    }
    // Returns a copy of the first match in track order, which later edits don't change.
    Clip clipNamed(const std::string& name) {
        for (const Track& track : app->getEditor()->getProject().timeline.tracks)
            for (const Clip& clip : track.clips)
                if (clip.layer.name == name) return clip;
        ADD_FAILURE() << "no clip " << name;
        return {};
    }
    std::size_t trackOf(const std::string& name) {
        const auto& tracks = app->getEditor()->getProject().timeline.tracks;
        for (std::size_t t = 0; t < tracks.size(); ++t)
            for (const Clip& clip : tracks[t].clips)
                if (clip.layer.name == name) return t;
        // An unknown name gives the track count, one past the last index, without recording a
        // failure.
        return tracks.size();
    }
};

}  // namespace pelmora::testing
