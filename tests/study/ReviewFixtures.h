/*
 * Builds small projects in memory and real media files on disk for the review's tests. The clip
 * helpers return plain values, trackOf gathers them into a track, and putOnMain or addTrack moves
 * them into a project's timeline. Times and frames pass through unchecked, so a test can place
 * overlapping or even invalid clips on purpose. madeAsset writes below the folder that
 * reviewDataFolder fixes, so that function has to run before other code in the process settles the
 * data folder.
 */
#pragma once
// Tiny montages for the review's checks: a canvas of a given size, colour pictures, texts and
// captions placed by hand, and the kinds a review answered.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "model/Asset.h"
#include "model/Project.h"
#include "platform/ScratchFolder.h"
#include "platform/core/DataFolder.h"
#include "storage/AssetFiles.h"
#include "study/VideoCheck.h"

namespace pelmora::testing {

// The whole of a 1080 x 1920 frame.
inline const Rect fullFrame{{0, 0}, {1080, 1920}};

// The project comes with its main track already at index 0, which putOnMain relies on.
inline Project reviewMontage(double width, double height) {
    Project project = Project::create(CanvasFormat{"test", "Test", {width, height}, "rectangle", true});
    return project;
}

// Frame coordinates are in canvas units, so fullFrame covers the canvas only for a 1080 x 1920
// montage.
inline Clip pictureClip(const RGBA& colour, const Rect& frame, double start, double duration) {
    Clip clip;
    clip.layer.name = "Picture";
    clip.layer.content = LayerContent::color(Fill::color(colour));
    clip.layer.frame = frame;
    clip.start = start;
    clip.duration = duration;
    return clip;
}

inline Clip wordsClip(const std::string& text, const Rect& frame, double start, double duration,
                      double size = 96, const RGBA& colour = RGBA{1, 1, 1, 1}) {
    Clip clip;
    clip.layer.name = "Title";
    TextContent content{text, TextStyle{}};
    content.style.size = size;
    content.style.fill = Fill::color(colour);
    clip.layer.content = LayerContent::text(content);
    clip.layer.frame = frame;
    clip.start = start;
    clip.duration = duration;
    return clip;
}

inline Clip captionClip(const std::vector<std::string>& words, const Rect& frame, double start,
                        double duration, double size) {
    Clip clip;
    clip.layer.name = "Captions";
    CaptionContent caption;
    // Word times count from the clip's own start, not the montage's: three words run 0 to 0.3, 0.3
    // to 0.6 and 0.6 to 0.9 whatever `start` is. They are not fitted to `duration`, and an empty
    // list gives a caption without words.
    double at = 0;
    for (const std::string& word : words) {
        caption.words.push_back({word, at, at + 0.3, std::nullopt});
        at += 0.3;
    }
    caption.style.size = size;
    caption.preset = CaptionPreset::clean;
    clip.layer.content = LayerContent::caption(caption);
    clip.layer.frame = frame;
    clip.start = start;
    clip.duration = duration;
    return clip;
}

inline Track trackOf(TrackKind kind, std::vector<Clip> clips) {
    Track track;
    track.kind = kind;
    for (Clip& clip : clips) track.clips.push_back(std::move(clip));
    return track;
}

// The montage's main track filled with the clips.
inline void putOnMain(Project& project, std::vector<Clip> clips) {
    // Appends after clips already there, in the order given and without sorting by start.
    for (Clip& clip : clips) project.timeline.tracks.mutableAt(0).clips.push_back(std::move(clip));
}

inline void addTrack(Project& project, TrackKind kind, std::vector<Clip> clips) {
    // Adds a new track on each call, even when one of the same kind exists.
    project.timeline.tracks.push_back(trackOf(kind, std::move(clips)));
}

// The data folder is fixed for the process: a temporary one, set before first use.
inline const std::filesystem::path& reviewDataFolder() {
    static ScratchFolder folder;
    // Runs once, on the first call. The variable must be set before fixedDataFolder reads it, and
    // the static folder above keeps the directory in place until the process ends.
    static const std::filesystem::path& root = []() -> const std::filesystem::path& {
        ::setenv("PELMORA_HOME", folder.path().c_str(), 1);
        return fixedDataFolder();
    }();
    return root;
}

// A library asset whose file the ffmpeg tool makes from `arguments` (its inputs and filters;
// the output file is added), none when the tool fails.
inline std::optional<Asset> madeAsset(AssetKind kind, const std::string& arguments,
                                      const std::string& extension, bool hasAudio, double duration,
                                      std::int64_t width = 0, std::int64_t height = 0) {
    Asset asset;
    asset.kind = kind;
    asset.name = "made";
    // Named by id, since assets made here share the name "made" and would otherwise overwrite each
    // other's files.
    asset.fileName = asset.id.toString() + extension;
    // Audio, duration and pixel size are the caller's word; the finished file is not probed, so
    // they must match `arguments`.
    asset.hasAudio = hasAudio;
    asset.duration = duration;
    asset.pixelWidth = width;
    asset.pixelHeight = height;
    const std::filesystem::path file = reviewDataFolder() / "Media" / asset.fileName;
    std::filesystem::create_directories(file.parent_path());
    const std::string command = "ffmpeg -v error -y " + arguments + " '" + file.string() + "'";
    // The asset is registered only after the file is known to exist, so a failed run leaves no
    // entry behind.
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(file)) return std::nullopt;
    AssetFiles::shared().put({asset});
    return asset;
}

// Keeps the findings' order and duplicates, so a test can compare the whole list.
inline std::vector<VideoCheck::Kind> kindsOf(const std::vector<VideoCheck>& findings) {
    std::vector<VideoCheck::Kind> kinds;
    for (const VideoCheck& check : findings) kinds.push_back(check.kind);
    return kinds;
}

inline std::vector<VideoCheck> ofKind(const std::vector<VideoCheck>& findings,
                                      VideoCheck::Kind kind) {
    std::vector<VideoCheck> chosen;
    for (const VideoCheck& check : findings)
        if (check.kind == kind) chosen.push_back(check);
    return chosen;
}

}  // namespace pelmora::testing
