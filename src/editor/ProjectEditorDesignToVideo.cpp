// Moving work between the montage and the design workspace: a clip's picture or page opens as
// a page, and a page goes back into the video as a clip that draws it live.

#include <algorithm>
#include <filesystem>
#include <utility>

#include "editor/ProjectEditor.h"
#include "model/Asset.h"
#include "render/AssetImageCache.h"
#include "render/ImageEncoders.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "video/CompositionStills.h"

namespace pelmora {

namespace {

bool showsPage(const Project& project, const Uuid& pageID) {
    for (const Track& track : project.timeline.tracks)
        for (const Clip& clip : track.clips) {
            const Uuid* shown = clip.layer.content.get<LayerContent::DesignRef>();
            if (shown && *shown == pageID) return true;
        }
    return false;
}

const Design* findPage(const Project& project, const Uuid& pageID) {
    for (const Design& page : project.designs)
        if (page.id == pageID) return &page;
    return nullptr;
}

// Longest side of a video frame opened in the design workspace.
constexpr double frameInDesignSide = 4096;
constexpr double framePageDuration = 5;

}  // namespace

void ProjectEditor::editInDesign(const Uuid& clipID, std::function<void()> done) {
    // Every branch but the video's is over before this returns.
    struct Finish {
        std::function<void()>* done;
        ~Finish() {
            if (*done) (*done)();
        }
    } finish{&done};
    const std::optional<Clip> clip = project_.timeline.findClip(clipID);
    if (!clip) return;

    if (const MediaContent* video = clip->layer.content.get<LayerContent::Video>()) {
        const std::optional<std::filesystem::path> file =
            AssetFiles::shared().lookupURL(video->assetID);
        if (!file) return;
        // The clip's frame nearest the playhead: before the clip its first frame, after it its
        // last (a time past its end reads past the used media, often past the file's end).
        const double lastFrame =
            clip->start + std::max(clip->duration - 1.0 / std::max(project_.timeline.fps, 1), 0.0);
        const double time = std::clamp(playhead_, clip->start, std::max(lastFrame, clip->start));
        const double sourceTime = CompositionBuilder::sourceTimeAt(*clip, time);
        runInBackground(
            [file = *file, sourceTime]() -> std::optional<std::string> {
                const std::optional<QImage> frame =
                    grabVideoFrame(file, sourceTime, frameInDesignSide);
                return frame ? encodePNG(*frame) : std::nullopt;
            },
            [this, name = clip->layer.name,
             done = std::exchange(done, {})](std::optional<std::string> png) {
                addFramePage(png, name);
                if (done) done();
            });
        return;
    }

    if (const Uuid* pageID = clip->layer.content.get<LayerContent::DesignRef>()) {
        // A clip whose page has gone has nothing to open.
        if (!findPage(project_, *pageID)) return;
        setReturnClipID(clipID);
        setCurrentDesignID(*pageID);
        setSelection({});
        setWorkspace(Workspace::design);
        return;
    }

    // Sound, titles and the rest open nothing.
    const ImageContent* picture = clip->layer.content.get<LayerContent::Image>();
    if (!picture) return;

    Size media = clip->layer.frame.size;
    if (const std::optional<Asset> asset = app_.getLibrary().findAsset(picture->assetID))
        media = {static_cast<double>(asset->pixelWidth), static_cast<double>(asset->pixelHeight)};

    // The page takes the clip's look; the clip then only frames the page.
    Layer layer = clip->layer;
    layer.id = Uuid::random();
    layer.frame = computeClipFrame(true, media.width, media.height);

    Design page;
    page.id = Uuid::random();
    page.name = clip->layer.name;
    page.size = project_.format.size;
    page.background = Fill::color(RGBA{0, 0, 0, 1});
    page.duration = clip->duration;
    page.layers.push_back(layer);

    const Uuid pageID = page.id;
    const Rect canvas{{0, 0}, project_.format.size};
    editProject("Edit in Design", [&](Project& p) {
        p.designs.push_back(std::move(page));
        const std::optional<ClipLocation> at = p.timeline.locateClip(clipID);
        if (!at) return;
        p.timeline.tracks.edit(at->trackIndex, [&](Track& track) {
            track.clips.edit(at->clipIndex, [&](Clip& shown) {
                shown.layer.content = LayerContent::design(pageID);
                shown.layer.frame = canvas;
                shown.layer.adjustments = Adjustments::makeDefault();
                shown.layer.filter.reset();
            });
        });
    });

    setReturnClipID(clipID);
    setCurrentDesignID(pageID);
    setSelection({layer.id});
    setWorkspace(Workspace::design);
}

void ProjectEditor::addFramePage(const std::optional<std::string>& png,
                                 const std::string& clipName) {
    // Every failure is silent: no page, no entry, no message.
    if (!png) return;
    const std::string name = "Frame of " + clipName;
    const std::optional<Asset> asset = app_.getLibrary().addData(
        *png, AssetKind::image, name, "png", AssetOrigin::edited("frame"), {});
    if (!asset) return;

    ImageContent picture;
    picture.assetID = asset->id;
    Layer layer;
    layer.name = asset->name;
    layer.content = LayerContent::image(picture);
    layer.frame = computeClipFrame(true, static_cast<double>(asset->pixelWidth),
                                   static_cast<double>(asset->pixelHeight));

    Design page;
    page.id = Uuid::random();
    page.name = name;
    page.size = project_.format.size;
    page.background = Fill::color(RGBA{0, 0, 0, 1});
    page.duration = framePageDuration;
    page.layers.push_back(layer);

    const Uuid pageID = page.id;
    editProject("Frame in Design", [&](Project& p) { p.designs.push_back(std::move(page)); });
    setCurrentDesignID(pageID);
    setSelection({layer.id});
    setWorkspace(Workspace::design);
    app_.showToast(std::string(frameCapturedMessage), Toast::Style::info);
}

void ProjectEditor::sendPageToVideo() {
    // The page shown, which is the first one when the current id names none.
    const Uuid pageID = getCurrentDesign().id;
    if (!showsPage(project_, pageID)) addDesignToVideo(pageID, false);
    setWorkspace(Workspace::montage);
    // The clip the page came from, even over the clip just added; an id whose clip has gone
    // since selects nothing that readers of the selection see.
    if (returnClipID_) setSelectedClips({*returnClipID_});
}

void ProjectEditor::addDesignToVideo(const Uuid& pageID, bool asOverlay) {
    const Design* page = findPage(project_, pageID);
    if (!page) return;

    Clip clip;
    clip.layer.name = page->name;
    clip.layer.content = LayerContent::design(page->id);
    clip.layer.frame = computeClipFrame(!asOverlay, page->size.width, page->size.height);
    clip.duration = page->duration;
    if (asOverlay) {
        clip.start = playhead_;
        insertClip(std::move(clip), TrackKind::overlay, "Add design");
    } else {
        // The page pushes the main track on; what is timed to it goes along.
        addClipToVideo(std::move(clip), playhead_);
    }
}

}  // namespace pelmora
