#pragma once
// Montage projects, assets and clips of each kind for the timeline operations' tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/EditorFixture.h"
#include "model/Asset.h"

namespace pelmora::testing {

// A project on a canvas of the given size, with its one empty main video track.
inline Project makeMontageProject(double width = 1080, double height = 1920) {
    CanvasFormat format{"story", "Story", {width, height}, "rectangle.portrait", true};
    return Project::create(format, "Montage");
}

inline Asset makeAsset(AssetKind kind, const std::string& name, std::int64_t width,
                       std::int64_t height, double duration = 0) {
    Asset asset = Asset::make(kind, name, name + ".bin");
    asset.pixelWidth = width;
    asset.pixelHeight = height;
    asset.duration = duration;
    return asset;
}

inline Clip makeContentClip(LayerContent content, double start, double duration,
                            const std::string& name = "Clip") {
    Clip clip = makeClip(start, duration);
    clip.layer.name = name;
    clip.layer.content = std::move(content);
    return clip;
}

inline Clip makeVideoClip(double start, double duration, const std::string& name = "Beach") {
    return makeContentClip(LayerContent::video(MediaContent{Uuid::random(), {{0, 0}, {1, 1}}}),
                           start, duration, name);
}

inline Clip makeTitleClip(double start, double duration, const std::string& text = "Hello") {
    return makeContentClip(LayerContent::text(TextContent{text, TextStyle{}}), start, duration,
                           text);
}

inline Clip makeCaptionClip(double start, double duration, std::vector<CaptionWord> words = {}) {
    CaptionContent caption;
    caption.words = std::move(words);
    return makeContentClip(LayerContent::caption(caption), start, duration, "Subtitles");
}

inline Track makeTrack(TrackKind kind, std::vector<Clip> clips = {}, bool isMain = false) {
    Track track;
    track.kind = kind;
    track.clips = std::move(clips);
    track.isMain = isMain;
    return track;
}

// The ids of a track's clips in list order.
inline std::vector<Uuid> idsOf(const Track& track) {
    std::vector<Uuid> ids;
    for (const Clip& clip : track.clips) ids.push_back(clip.id);
    return ids;
}

// The starts of a track's clips in list order.
inline std::vector<double> startsOf(const Track& track) {
    std::vector<double> starts;
    for (const Clip& clip : track.clips) starts.push_back(clip.start);
    return starts;
}

// The last operation made exactly one undo entry named `name`; undo gives back `before`
// exactly and redo the result.
inline void expectOneEntry(ProjectEditor& editor, const Project& before, const std::string& name) {
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{name});
    const Project after = editor.getProject();
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
    editor.redo();
    EXPECT_EQ(editor.getProject(), after);
}

}  // namespace pelmora::testing
