/*
 * Builds the demo media and the two projects that use them, then saves both projects. The media
 * come first, because the project builders refer to them by asset id; the builders themselves
 * touch neither the library nor the store. makeLaunchContent drives the whole sequence and is
 * suspended while the rushes are made, so it checks that the application still exists before it
 * goes on. A missing picture stops everything with SeedError, while missing rushes just give a
 * shorter video.
 */
#include "automation/LaunchContent.h"

#include <QPointer>

#include "appmodel/AppModel.h"
#include "automation/DemoFilms.h"
#include "automation/RushMovie.h"
#include "automation/TestPicture.h"
#include "model/LayerContent.h"
#include "model/Timeline.h"
#include "render/ImageEncoders.h"
#include "render/RenderScope.h"
#include "render/TextLayout.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "templates/DesignTemplates.h"

namespace pelmora {

namespace Seed {

namespace {

constexpr double kPageWidth = 1080;
constexpr double kPageHeight = 1920;

// An encoding failure and a library failure both leave `asset` empty, so one throw covers the two.
// `name` is passed on as a copy because the message still needs it.
Asset storePicture(MediaLibrary& library, int width, int height, int palette, std::string name,
                   const AssetOrigin& origin) {
    const QImage picture = Shots::drawTestPicture(width, height, palette);
    const std::optional<std::string> png = encodePNG(picture);
    std::optional<Asset> asset;
    if (png) asset = library.addData(*png, AssetKind::image, name, "png", origin, {});
    if (!asset) throw SeedError("the picture \"" + name + "\" could not be stored");
    return *asset;
}

Track newTrack(TrackKind kind, Clip clip) {
    Track track;
    track.kind = kind;
    track.clips.push_back(std::move(clip));
    return track;
}

}  // namespace

CanvasFormat launchFormat() {
    return CanvasFormat{"tiktok", "TikTok video", {kPageWidth, kPageHeight}, "iphone", true};
}

TextStyle hookStyle() {
    TextStyle style;
    style.fontName = "Avenir Next";
    style.weight = FontWeight::heavy;
    style.size = 92;
    style.strokeColor = RGBA{0, 0, 0, 1};
    style.strokeWidth = 0.08;
    return style;
}

// Starts from the hook style, so a change of font, weight or stroke there reaches the captions
// too; size (78 instead of 92) and capitals are set apart.
TextStyle captionStyle() {
    TextStyle style = hookStyle();
    style.size = 78;
    style.uppercase = true;
    return style;
}

Project makeLaunchDesignProject(const Uuid& starryNight) {
    Project project = Project::create(launchFormat(), "App launch");
    project.workspace = Workspace::design;
    const Size size = project.designs[0].size;
    Design page = makeLaunchDesign(size);
    // The text frames are fitted on the template's own layers, before the picture joins them.
    // `page` is a separate value: nothing reaches the project until the set call below.
    page = page.fitTextFrames(QtTextMeasurer());
    Layer picture;
    picture.name = "Starry night";
    picture.content = LayerContent::image(ImageContent{starryNight});
    // Centred across the 1080 wide page: 140 + 800 + 140.
    picture.frame = Rect{{140, 1180}, {800, 520}};
    picture.cornerRadius = 40;
    page.layers.insert(0, std::move(picture));
    project.designs.set(0, std::move(page));
    return project;
}

Project makeLaunchVideoProject(const std::vector<Asset>& rushes, const Uuid& sunset) {
    Project project = Project::create(launchFormat(), "Did you know… #1");
    Timeline& timeline = project.timeline;
    const std::size_t main = timeline.findMainTrackIndex();
    const Rect page{{0, 0}, {kPageWidth, kPageHeight}};
    timeline.tracks.edit(main, [&](Track& track) {
        // Anything but exactly two rushes leaves the track's clips as Project::create made them.
        // With two, they replace those clips and run 0 to 3 s and 3 to 6 s; the second alone gets
        // the slide, as it has a clip before it.
        if (rushes.size() == 2) {
            CowVector<Clip> clips;
            for (std::size_t i = 0; i < 2; ++i) {
                Layer layer;
                layer.name = rushes[i].name;
                layer.content = LayerContent::video(MediaContent{rushes[i].id});
                layer.frame = page;
                Clip clip = makePlainClip(std::move(layer), 3.0 * static_cast<double>(i), 3);
                if (i == 1) clip.transition = Transition{TransitionKind::slideLeft, 0.5};
                clips.push_back(std::move(clip));
            }
            track.clips = std::move(clips);
        }
        // The 1600 × 1000 picture fitted inside the page, centred.
        const double scale = std::min(kPageWidth / 1600, kPageHeight / 1000);
        const Size fitted{1600 * scale, 1000 * scale};
        Layer picture;
        picture.name = "Sunset";
        picture.content = LayerContent::image(ImageContent{sunset});
        picture.frame =
            Rect{{kPageWidth / 2 - fitted.width / 2, kPageHeight / 2 - fitted.height / 2}, fitted};
        Clip clip = makePlainClip(std::move(picture), 6, 2);
        clip.transition = Transition{TransitionKind::dissolve, 0.4};
        clip.kenBurns = true;
        track.clips.push_back(std::move(clip));
    });
    // The picture is placed at 6 s whether or not the rushes are there; packing closes the gap
    // that their absence would leave in front of it.
    timeline.packMainTrack();

    TextContent hook{"Did you know…", hookStyle()};
    // Measured at 900, the width of the frame below; change the two together, or the height no
    // longer fits the wrapped text. It must also happen before `hook` is moved into the layer.
    const double hookHeight = measureHeight(hook, 900).height;
    Layer title;
    title.name = "Hook";
    title.content = LayerContent::text(std::move(hook));
    title.frame = Rect{{90, 300}, {900, hookHeight}};
    Clip titleClip = makePlainClip(std::move(title), 0, 4);
    titleClip.motionIn = MotionPreset::pop;
    timeline.tracks.push_back(newTrack(TrackKind::text, std::move(titleClip)));

    CaptionContent captions;
    const char* words[] = {"the", "stars", "you", "see", "might", "not", "exist", "anymore", "now"};
    // A word starts every 0.5 s and lasts 0.45 s: the first from 0.3 to 0.75, the ninth from 4.3
    // to 4.75, inside the 5 s caption clip. The bound 9 must match the length of `words`.
    for (int i = 0; i < 9; ++i) {
        const double start = 0.3 + 0.5 * i;
        captions.words.push_back(CaptionWord{words[i], start, start + 0.45, std::nullopt});
    }
    captions.style = captionStyle();
    captions.preset = CaptionPreset::karaoke;
    captions.activeColor = RGBA{1, 214.0 / 255, 10.0 / 255, 1};
    captions.wordsPerLine = 3;
    Layer captionLayer;
    captionLayer.name = "Captions";
    captionLayer.content = LayerContent::caption(std::move(captions));
    captionLayer.frame = Rect{{60, 1300}, {960, 260}};
    timeline.tracks.push_back(
        newTrack(TrackKind::caption, makePlainClip(std::move(captionLayer), 0, 5)));
    project.workspace = Workspace::montage;
    return project;
}

Task<Result> makeLaunchContent(AppModel& app, std::optional<std::filesystem::path> keptRushes) {
    // The application may be destroyed while this coroutine is suspended; a QPointer then turns
    // null, which a reference could not show. For the same reason `app` and `library` are not used
    // after the first co_await.
    QPointer<AppModel> model(&app);
    MediaLibrary& library = app.getLibrary();
    const Asset sunset =
        storePicture(library, 1600, 1000, 0, "Sunset",
                     AssetOrigin::generated("Nano Banana 2", "sunset over purple mountains"));
    const Asset starry =
        storePicture(library, 1080, 1440, 1, "Starry night", AssetOrigin::imported());
    QPointer<MediaLibrary> libraryHandle(&library);
    std::vector<Asset> rushes;
    // Named tasks: GCC 12 destroys temporaries of a co_await expression twice.
    auto makingA = makeRush(libraryHandle, "Rush A", 3, 0.6, keptRushes);
    std::optional<Asset> rushA = co_await makingA;
    auto makingB = makeRush(libraryHandle, "Rush B", 3, 0.1, keptRushes);
    std::optional<Asset> rushB = co_await makingB;
    // Checked after the last suspension and before the project store is reached; no co_await
    // follows, so one check is enough.
    if (!model) throw SeedError("the application closed");
    // Both rushes or none: a single one would be ignored by makeLaunchVideoProject anyway.
    if (rushA && rushB) rushes = {*rushA, *rushB};

    Result result;
    result.designProject = makeLaunchDesignProject(starry.id);
    const RenderScope scope = RenderScope::init(result.designProject.designs, {});
    const std::optional<QImage> thumbnail =
        RenderScope::renderDesign(result.designProject.designs[0], scope, 480);
    ProjectStore& store = model->getProjects();
    store.save(result.designProject, thumbnail);

    result.videoProject = makeLaunchVideoProject(rushes, sunset.id);
    store.save(result.videoProject);
    // One reload after the two saves brings both projects into the list.
    store.reload();
    co_return result;
}

}  // namespace Seed

}  // namespace pelmora
