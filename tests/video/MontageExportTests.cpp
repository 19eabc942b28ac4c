// The montage's movie, GIF and sound exports end to end: a project built, composed, mixed,
// encoded and read back through libavformat and libavcodec.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "model/Asset.h"
#include "platform/ScratchFolder.h"
#include "platform/core/DataFolder.h"
#include "platform/imaging/RenderShortcuts.h"
#include "platform/media/EncoderPicture.h"
#include "render/CaptionRenderer.h"
#include "render/LayerRasterizer.h"
#include "sound/SoundProfiles.h"
#include "storage/AssetFiles.h"
#include "support/MediaReadback.h"
#include "video/BuilderFixtures.h"
#include "video/CompositionBuilder.h"
#include "video/MontageFixtures.h"
#include "video/CompositionPlayback.h"
#include "video/MontagePlayer.h"

// The HEVC encoder keeps a few blocks for the whole process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265\n";
}

namespace pelmora {
namespace {

using testing::ScratchFolder;

// Sounds made once per test program in the library's media folder:
// - "tone": 4 s of 440 Hz at half scale (-6 dBFS) in both channels;
// - "hush": 4 s of silence, the speech clip whose profile says speech lies in [1, 2];
// - "ramp": 2 s, 32 × 32 at 30 fps, frame i with the luma 4 i, and the tone.
struct ExportMedia {
    Asset tone;
    Asset hush;
    Asset ramp;

    // The media, registered again on every call: other fixtures of this program rebuild the
    // library's list.
    static const ExportMedia& get() {
        static const ExportMedia media;
        AssetFiles::shared().put({media.tone, media.hush, media.ramp});
        return media;
    }

private:
    ExportMedia() {
        const std::filesystem::path folder = testing::BuilderMedia::folder();
        const std::string sine =
            "-f lavfi -i \"aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t):s=48000:d=4\"";
        run(sine + " -c:a pcm_f32le '" + (folder / "export-tone.wav").string() + "'");
        run("-f lavfi -i anullsrc=r=48000:cl=stereo -t 4 -c:a pcm_s16le '" +
            (folder / "export-hush.wav").string() + "'");
        run("-f lavfi -i \"nullsrc=s=32x32:r=30:d=2,geq=lum='4*N':cb=128:cr=128\" " + sine +
            " -t 2 -c:v libx264 -preset ultrafast -qp 0 -pix_fmt yuv420p -c:a aac '" +
            (folder / "export-ramp.mp4").string() + "'");
        tone = Asset::make(AssetKind::audio, "tone", "export-tone.wav");
        hush = Asset::make(AssetKind::audio, "hush", "export-hush.wav");
        ramp = Asset::make(AssetKind::video, "ramp", "export-ramp.mp4");
        tone.hasAudio = hush.hasAudio = ramp.hasAudio = true;

        // The speech clip says it speaks in [1, 2]; the tone is music.
        SoundProfile speech;
        speech.duration = 4;
        speech.speech = {{1, 2}};
        speech.speechShare = 0.25;
        speech.loudness = -20;
        speech.speechLoudness = -18;
        speech.peak = -3;
        SoundProfiles::shared().storeProfile(speech, hush.id);
        SoundProfile music;
        music.duration = 4;
        music.musicShare = 1;
        music.loudness = -9;
        music.peak = -6;
        SoundProfiles::shared().storeProfile(music, tone.id);
    }

    static void run(const std::string& arguments) {
        const std::string command = "timeout 60 ffmpeg -nostdin -v error -y " + arguments;
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "fixture failed: " << command;
    }
};

Clip soundClip(const Uuid& asset, double start, double duration) {
    Clip clip;
    clip.layer.content = LayerContent::audio(MediaContent{asset});
    clip.start = start;
    clip.duration = duration;
    return clip;
}

Clip rampClip(double start, double duration, const Rect& frame) {
    Clip clip;
    clip.layer.content = LayerContent::video(MediaContent{ExportMedia::get().ramp.id});
    clip.layer.frame = frame;
    clip.start = start;
    clip.duration = duration;
    return clip;
}

// A canvas with one grey colour clip lasting `duration` (none for 0).
Project colourProject(double w, double h, double duration, int fps = 30) {
    Project project = testing::canvas(w, h, fps);
    if (duration > 0) {
        project.timeline.tracks = {testing::track(
            TrackKind::video,
            {testing::colorClip({0.5, 0.5, 0.5, 1}, {{0, 0}, {w, h}}, 0, duration)}, true)};
    }
    return project;
}

ExportSettings settingsOf(ExportSettings::Resolution resolution,
                          std::optional<double> exact = std::nullopt,
                          ExportSettings::Codec codec = ExportSettings::Codec::h264) {
    ExportSettings settings;
    settings.resolution = resolution;
    settings.exactShortSide = exact;
    settings.codec = codec;
    return settings;
}

ExportSettings firstSeconds(ExportSettings settings, double seconds) {
    settings.maxLength = seconds;
    return settings;
}

std::size_t entries(const std::filesystem::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

template <typename F>
int exportErrorCode(F&& run, std::string* message = nullptr) {
    try {
        run();
    } catch (const ExportError& error) {
        if (message) *message = error.what();
        EXPECT_EQ(ExportError::domain, "Pelmora");
        return error.code;
    }
    return 0;
}

TEST(MovieExport, SizesCodecsFramesAndLength) {
    using R = ExportSettings::Resolution;
    const struct {
        const char* name;
        double w, h, d;
        ExportSettings settings;
        int width, height;  // as encoded (odd sides one larger)
        int frames;
        double length;
    } cases[] = {
        {"720p landscape", 1920, 1080, 0.2, settingsOf(R::p720), 1280, 720, 6, 0.2},
        {"odd side", 1001, 1000, 0.1, settingsOf(R::p720), 722, 720, 3, 0.1},
        {"exact 1000", 100, 100, 0.1, settingsOf(R::p720, 1000.0), 1000, 1000, 3, 0.1},
        {"exact 12 ignored", 100, 100, 0.1, settingsOf(R::p720, 12.0), 720, 720, 3, 0.1},
        {"empty timeline", 100, 100, 0, settingsOf(R::p720), 720, 720, 3, 0.1},
        {"2.55 s", 40, 40, 2.55, settingsOf(R::p720, 16.0), 16, 16, 77, 77 / 30.0},
        {"first 1.5 s of 2.55", 40, 40, 2.55, firstSeconds(settingsOf(R::p720, 16.0), 1.5), 16, 16, 45,
         1.5},
        {"first 5 s of 0.2", 40, 40, 0.2, firstSeconds(settingsOf(R::p720, 16.0), 5), 16, 16, 6, 0.2},
        {"first 0 s: whole", 40, 40, 0.2, firstSeconds(settingsOf(R::p720, 16.0), 0), 16, 16, 6, 0.2},
        {"HEVC", 100, 100, 0.1, settingsOf(R::p720, std::nullopt, ExportSettings::Codec::hevc), 720,
         720, 3, 0.1},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / (std::string(c.name) + ".mp4");
        MontagePlayer::exportMovie(colourProject(c.w, c.h, c.d), c.settings, path, {});
        const auto media = testing::readMedia(path);
        ASSERT_TRUE(media.opened);
        EXPECT_EQ(media.streams.size(), 1u);  // no sound without a sounding clip
        const auto* video = media.first(AVMEDIA_TYPE_VIDEO);
        ASSERT_NE(video, nullptr);
        const bool hevc = c.settings.codec == ExportSettings::Codec::hevc;
        EXPECT_EQ(video->codec, hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
        EXPECT_EQ(video->tag, hevc ? MKTAG('h', 'v', 'c', '1') : MKTAG('a', 'v', 'c', '1'));
        EXPECT_EQ(video->width, c.width);
        EXPECT_EQ(video->height, c.height);
        EXPECT_EQ(video->packets, c.frames);
        EXPECT_NEAR(video->duration, c.length, 1 / 30.0 + 1e-6);
        const auto boxes = testing::topLevelBoxes(path);
        const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
        EXPECT_LT(moov - boxes.begin(),
                  std::find(boxes.begin(), boxes.end(), "mdat") - boxes.begin());
    }
    EXPECT_EQ(entries(folder.path()), std::size(cases));
}

TEST(MovieExport, PicturesFollowTheVideoAndSoundIsAacOnlyWithSound) {
    Project project = testing::canvas(32, 32);
    project.timeline.tracks = {
        testing::track(TrackKind::video, {rampClip(0, 1, {{0, 0}, {32, 32}})}, true)};
    ScratchFolder folder;
    const auto path = folder / "ramp.mp4";
    MontagePlayer::exportMovie(project, settingsOf(ExportSettings::Resolution::p720, 32.0), path,
                               {});
    const auto readback = testing::readMedia(path);
    const auto* audio = readback.first(AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 2);
    const auto pictures = testing::decodePictures(path);
    ASSERT_EQ(pictures.size(), 30u);
    // Frame i of the source has the luma 4 i (limited range).
    for (int i : {0, 10, 29}) {
        const double expected = std::clamp((4 * i - 16) * 255.0 / 219.0, 0.0, 255.0);
        EXPECT_NEAR(pictures[i].pixel(16, 16)[1], expected, 4) << i;
    }
    const auto sound = testing::decodeSound(path);
    EXPECT_NEAR(sound.size() / 2 / 48000.0, 1.0, 0.03);
    EXPECT_NEAR(testing::zeroCrossingFrequency(sound, 0.2, 0.8), 440, 5);
    EXPECT_NEAR(testing::rmsLevel(sound, 0.2, 0.8), 0.5 / std::sqrt(2.0), 0.04);

    // The first half second only: its pictures and its sound.
    const auto first = folder / "first.mp4";
    MontagePlayer::exportMovie(project, firstSeconds(settingsOf(ExportSettings::Resolution::p720, 32.0), 0.5),
                               first, {});
    const auto firstPictures = testing::decodePictures(first);
    ASSERT_EQ(firstPictures.size(), 15u);
    EXPECT_NEAR(firstPictures[10].pixel(16, 16)[1], pictures[10].pixel(16, 16)[1], 2);
    EXPECT_NEAR(testing::decodeSound(first).size() / 2 / 48000.0, 0.5, 0.03);
}

TEST(MovieExport, ProgressOverwriteAndFailures) {
    ScratchFolder folder;
    // An earlier movie at the destination is replaced.
    ExportMedia::get();
    const auto path = folder / "out.mp4";
    std::filesystem::copy_file(testing::BuilderMedia::folder() / "export-ramp.mp4", path);
    std::vector<double> values;
    MontagePlayer::exportMovie(colourProject(100, 100, 1),
                               settingsOf(ExportSettings::Resolution::p720, 16.0), path,
                               [&](double p) { values.push_back(p); });
    ASSERT_GE(values.size(), 3u);
    EXPECT_EQ(values.back(), 1.0);
    EXPECT_EQ(std::count(values.begin(), values.end(), 1.0), 1);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_GT(values.front(), 0);
    EXPECT_TRUE(testing::readMedia(path).opened);
    EXPECT_NEAR(testing::readMedia(path).duration, 1.0, 0.1);  // the 2 s movie was replaced
    const std::string written = testing::readFile(path);

    // A missing media file fails the build: the old file stays, nothing else is left.
    Project missing = testing::canvas(32, 32);
    Clip clip = testing::videoClip({{0, 0}, {32, 32}}, 0, 1);
    const Asset gone = testing::BuilderMedia::missing();
    clip.layer.content = LayerContent::video(MediaContent{gone.id});
    missing.timeline.tracks = {testing::track(TrackKind::video, {clip}, true)};
    values.clear();
    EXPECT_THROW(
        MontagePlayer::exportMovie(missing, {}, path, [&](double p) { values.push_back(p); }),
        CompositionBuildError);
    EXPECT_EQ(std::count(values.begin(), values.end(), 1.0), 0);
    EXPECT_EQ(testing::readFile(path), written);
    EXPECT_EQ(entries(folder.path()), 1u);

    // Too large: a clear error before anything is built or written.
    std::string message;
    EXPECT_EQ(exportErrorCode(
                  [&] {
                      MontagePlayer::exportMovie(
                          colourProject(100, 100, 1),
                          settingsOf(ExportSettings::Resolution::p720, 9000.0), folder / "big.mp4",
                          {});
                  },
                  &message),
              6);
    EXPECT_NE(message.find("8192"), std::string::npos);
    EXPECT_EQ(exportErrorCode([&] {
                  MontagePlayer::exportMovie(colourProject(1080, 1920, 1),
                                             settingsOf(ExportSettings::Resolution::p720, 8000.0),
                                             folder / "tall.mp4", {});
              }),
              6);
    EXPECT_EQ(entries(folder.path()), 1u);

    // Cancelled part-way (here at its tenth step of progress): it stops at once, the earlier file stays and
    // its temporary file goes.
    Cancellation cancellation;
    int frames = 0;
    EXPECT_THROW(MontagePlayer::exportMovie(colourProject(100, 100, 60),
                                            settingsOf(ExportSettings::Resolution::p720, 16.0),
                                            path,
                                            [&](double) {
                                                if (++frames == 10) cancellation.cancel();
                                            },
                                            &cancellation),
                 ExportCancelled);
    EXPECT_EQ(frames, 10);  // not one frame more
    EXPECT_EQ(testing::readFile(path), written);
    EXPECT_EQ(entries(folder.path()), 1u);
}

// A command's standard output.
std::string outputOf(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// The pictures of a movie as the ffmpeg tool decodes them: YUV 4:2:0 frames of the size
// ffprobe reports.
struct DecodedFrames {
    int width = 0;
    int height = 0;
    std::vector<std::string> frames;
};

DecodedFrames decodedByFfmpeg(const std::filesystem::path& movie) {
    DecodedFrames decoded;
    const std::string size = outputOf(
        "ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
        movie.string() + "'");
    if (std::sscanf(size.c_str(), "%d,%d", &decoded.width, &decoded.height) != 2) return decoded;
    const std::string raw = outputOf("ffmpeg -nostdin -v error -i '" + movie.string() +
                                     "' -f rawvideo -pix_fmt yuv420p -");
    const std::size_t frameBytes =
        std::size_t(decoded.width) * decoded.height + 2 * std::size_t((decoded.width + 1) / 2) *
                                                          ((decoded.height + 1) / 2);
    for (std::size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes)
        decoded.frames.push_back(raw.substr(at, frameBytes));
    return decoded;
}

double psnr(const std::string& a, const std::string& b) {
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(std::uint8_t(a[i])) - double(std::uint8_t(b[i]));
        squares += d * d;
    }
    if (squares == 0) return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 / (squares / double(a.size())));
}

// The stages run side by side (decoding, composing, converting in bands, mixing, encoding)
// write the pictures and sound that running them one after another writes: a moving picture
// with its sound under a title.
TEST(MovieExport, StagesSideBySideWriteWhatTheyWriteInTurn) {
    Project project = testing::canvas(98, 74);
    TextContent title;
    title.text = "Side by side";
    title.style.size = 14;
    title.style.fill = Fill::color({1, 1, 0.2, 1});
    Clip text;
    text.layer.content = LayerContent::text(title);
    text.layer.frame = {{8, 10.4}, {82, 24}};
    text.duration = 1.5;
    project.timeline.tracks = {
        testing::track(TrackKind::video, {rampClip(0, 1.5, {{0, 0}, {98, 74}})}, true),
        testing::track(TrackKind::text, {text})};
    const ExportSettings settings = settingsOf(ExportSettings::Resolution::p720, 74.0);
    ScratchFolder folder;
    MontagePlayer::exportMovie(project, settings, folder / "serial.mp4", {}, nullptr,
                               ExportPipeline::serial());
    const DecodedFrames reference = decodedByFfmpeg(folder / "serial.mp4");
    ASSERT_EQ(reference.width, 98);
    ASSERT_EQ(reference.height, 74);
    ASSERT_EQ(reference.frames.size(), 45u);
    const std::vector<float> referenceSound = testing::decodeSound(folder / "serial.mp4");
    ASSERT_NEAR(referenceSound.size() / 2 / 48000.0, 1.5, 0.03);

    ExportPipeline sliced;
    sliced.conversionInBands = true;
    sliced.queueDepth = 1;
    sliced.composeIntoPictures = false;
    ExportPipeline converted;
    converted.composeIntoPictures = false;
    ExportPipeline straightShort;
    straightShort.queueDepth = 1;
    const struct {
        const char* name;
        ExportPipeline pipeline;
    } cases[] = {{"default", ExportPipeline{}},
                 {"composed straight, short queues", straightShort},
                 {"composed, then converted", converted},
                 {"conversion in bands, short queues", sliced}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / (std::string(c.name) + ".mp4");
        MontagePlayer::exportMovie(project, settings, path, {}, nullptr, c.pipeline);
        const DecodedFrames decoded = decodedByFfmpeg(path);
        EXPECT_EQ(decoded.width, reference.width);
        EXPECT_EQ(decoded.height, reference.height);
        ASSERT_EQ(decoded.frames.size(), reference.frames.size());
        for (std::size_t i = 0; i < decoded.frames.size(); ++i)
            EXPECT_GT(psnr(decoded.frames[i], reference.frames[i]), 50) << "frame " << i;
        const std::vector<float> sound = testing::decodeSound(path);
        ASSERT_EQ(sound.size(), referenceSound.size());
        double squares = 0;
        for (std::size_t i = 0; i < sound.size(); ++i)
            squares += double(sound[i] - referenceSound[i]) * (sound[i] - referenceSound[i]);
        EXPECT_LT(std::sqrt(squares / double(sound.size())), 1e-3);
    }
}

// The layers and caption pages an export draws at its own size go when it ends; what the
// editor had drawn before stays for the editor.
TEST(MovieExport, LetsGoOfWhatItDrewAndKeepsTheEditorsDrawings) {
    Project project = colourProject(320, 180, 1);
    TextContent title;
    title.text = "Kept apart";
    title.style.size = 40;
    title.style.fill = Fill::color({1, 1, 1, 1});
    Clip text;
    text.layer.content = LayerContent::text(title);
    text.layer.frame = {{20, 40}, {280, 60}};
    text.duration = 1;
    project.timeline.tracks.push_back(testing::track(TrackKind::text, {text}));

    LayerRasterizer::Cache& layers = LayerRasterizer::shared().cache();
    auto& captions = CaptionRenderer::cache();
    layers.put("the editor's layer", std::make_shared<const LayerRasterizer::Entry>(), 1);
    captions.put("the editor's caption", QImage(4, 4, QImage::Format_ARGB32_Premultiplied), 1);
    const std::size_t layersBefore = layers.count(), captionsBefore = captions.count();
    const std::uint64_t layerMark = layers.mark();

    ScratchFolder folder;
    MontagePlayer::exportMovie(project, settingsOf(ExportSettings::Resolution::p720, 180.0),
                               folder / "titled.mp4", {});
    EXPECT_GT(layers.mark(), layerMark);  // the title was drawn and stored
    EXPECT_TRUE(layers.contains("the editor's layer"));
    EXPECT_TRUE(captions.contains("the editor's caption"));
    EXPECT_EQ(layers.count(), layersBefore);
    EXPECT_EQ(captions.count(), captionsBefore);
}

// A one-second full-size clip filling a 1080 x 1920 canvas, a white title over its top.
Project storyUnderTitle(const Asset& clip) {
    Project project = testing::canvas(1080, 1920);
    Clip video;
    video.layer.content = LayerContent::video(MediaContent{clip.id});
    video.layer.frame = {{0, 0}, {1080, 1920}};
    video.duration = 1;
    TextContent title;
    title.text = "Three things";
    title.style.size = 72;
    title.style.fill = Fill::color({1, 1, 1, 1});
    Clip text;
    text.layer.content = LayerContent::text(title);
    text.layer.frame = {{90, 200}, {900, 116}};
    text.duration = 1;
    project.timeline.tracks = {testing::track(TrackKind::video, {video}, true),
                               testing::track(TrackKind::text, {text})};
    return project;
}

// A full-size story, a camera-like 1080 x 1920 clip with its sound under a title, exported with
// the renderer's exact shortcuts (no backdrop under the opaque clip, the clip's bytes copied
// where the title leaves it as it is) and through the straightforward path, one stage after
// another: the same pictures and the same sound.
TEST(MovieExport, ShortcutsWriteWhatTheStraightforwardPathWrites) {
    const std::filesystem::path media = testing::BuilderMedia::folder();
    const std::string command =
        "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i "
        "testsrc2=size=1080x1920:rate=30:duration=1 -f lavfi -i "
        "sine=frequency=440:sample_rate=48000:duration=1 -c:v libx264 -preset ultrafast -crf 20 "
        "-pix_fmt yuv420p -c:a aac '" +
        (media / "export-story.mp4").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Asset story = Asset::make(AssetKind::video, "story", "export-story.mp4");
    story.pixelWidth = 1080;
    story.pixelHeight = 1920;
    story.duration = 1;
    story.hasAudio = true;
    AssetFiles::shared().put({story});

    const Project project = storyUnderTitle(story);
    const ExportSettings settings = settingsOf(ExportSettings::Resolution::p720, 1080.0);

    ScratchFolder folder;
    setRenderShortcuts(false);
    MontagePlayer::exportMovie(project, settings, folder / "plain.mp4", {}, nullptr,
                               ExportPipeline::serial());
    setRenderShortcuts(true);
    // Every row converted as the straightforward path converts it: rows that take the decoded
    // samples instead are the concern of RowsBesideTheTitleTakeTheDecodedSamples.
    ExportPipeline converted;
    converted.decodedPlanes = false;
    MontagePlayer::exportMovie(project, settings, folder / "fast.mp4", {}, nullptr, converted);

    const DecodedFrames reference = decodedByFfmpeg(folder / "plain.mp4");
    const DecodedFrames decoded = decodedByFfmpeg(folder / "fast.mp4");
    ASSERT_EQ(reference.width, 1080);
    ASSERT_EQ(reference.height, 1920);
    ASSERT_EQ(reference.frames.size(), 30u);
    EXPECT_EQ(decoded.width, reference.width);
    EXPECT_EQ(decoded.height, reference.height);
    ASSERT_EQ(decoded.frames.size(), reference.frames.size());
    for (std::size_t i = 0; i < decoded.frames.size(); ++i)
        EXPECT_GT(psnr(decoded.frames[i], reference.frames[i]), 50) << "frame " << i;
    const std::vector<float> referenceSound = testing::decodeSound(folder / "plain.mp4");
    ASSERT_NEAR(referenceSound.size() / 2 / 48000.0, 1.0, 0.03);
    EXPECT_EQ(testing::decodeSound(folder / "fast.mp4"), referenceSound);
}

// The encoder's picture as ffmpeg's raw YUV 4:2:0 frames lay it out: the luma rows, then each
// colour difference's, packed.
std::string packedPlanes(const EncoderPicture& picture) {
    const AVFrame& f = *picture.frame();
    std::string bytes;
    const int widths[3] = {picture.width(), (picture.width() + 1) / 2, (picture.width() + 1) / 2};
    const int heights[3] = {picture.height(), (picture.height() + 1) / 2,
                            (picture.height() + 1) / 2};
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < heights[plane]; ++y)
            bytes.append(reinterpret_cast<const char*>(f.data[plane]) +
                             std::ptrdiff_t(y) * f.linesize[plane],
                         std::size_t(widths[plane]));
    return bytes;
}

// The pictures composed for the encoder from a full-size 1080 x 1920 clip under a title. Where
// the clip is decoded in the encoder's own colours (BT.709 or untagged high definition, limited
// range) and shows as it is, a row takes the decoded samples themselves; the rows the title
// touches are the full conversion's, byte for byte; every other row is within rounding of the
// full conversion. A clip in other colours is converted throughout, as before.
TEST(MovieExport, RowsBesideTheTitleTakeTheDecodedSamples) {
    // lumaSteps: the full conversion's mean distance from the decoded luma beside the title
    // (untagged: made with BT.601 weights and read as BT.709, some colours fall outside RGB and
    // the conversion clips them).
    const struct {
        const char* name;
        const char* colours;
        bool decodedSamples;
        double lumaSteps;
    } cases[] = {
        {"BT.709", "-vf scale=out_color_matrix=bt709:out_range=tv -colorspace bt709", true, 1},
        {"untagged", "-vf scale=out_range=tv", true, 4},
        {"BT.601", "-vf scale=out_color_matrix=bt601:out_range=tv -colorspace smpte170m", false,
         0},
        {"full range",
         "-vf scale=out_color_matrix=bt709:out_range=pc -colorspace bt709 -color_range pc", false,
         0},
    };
    constexpr int kWidth = 1080, kHeight = 1920;
    const std::size_t lumaBytes = std::size_t(kWidth) * kHeight;
    const std::size_t chromaBytes = std::size_t(kWidth / 2) * (kHeight / 2);
    const std::filesystem::path media = testing::BuilderMedia::folder();
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.name);
        const std::string file = "export-colours-" + std::to_string(k) + ".mp4";
        const std::string command =
            "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i "
            "testsrc2=size=1080x1920:rate=30:duration=1 " + std::string(c.colours) +
            " -c:v libx264 -preset ultrafast -crf 20 -pix_fmt yuv420p '" +
            (media / file).string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        Asset clip = Asset::make(AssetKind::video, c.name, file);
        clip.pixelWidth = kWidth;
        clip.pixelHeight = kHeight;
        clip.duration = 1;
        AssetFiles::shared().put({clip});
        const DecodedFrames decoded = decodedByFfmpeg(media / file);
        ASSERT_EQ(decoded.frames.size(), 30u);

        const CompositionBuilder::Output output =
            CompositionBuilder::build(storyUnderTitle(clip), nullptr, 1.0);
        ASSERT_EQ(output.videoComposition->width, kWidth);
        ASSERT_EQ(output.videoComposition->height, kHeight);
        CompositionFrameSource source(output.composition, output.videoComposition);
        PictureConverter converter(kWidth, kHeight);
        EncoderPicture taken(kWidth, kHeight), converted(kWidth, kHeight);
        for (const int n : {0, 17}) {
            SCOPED_TRACE("frame " + std::to_string(n));
            const std::optional<Image> recipe = source.recipeAt(n / 30.0);
            ASSERT_TRUE(recipe);
            ASSERT_TRUE(converter.compose(*recipe, taken, true));
            ASSERT_TRUE(converter.compose(*recipe, converted, false));
            const std::string ours = packedPlanes(taken);
            const std::string full = packedPlanes(converted);
            const std::string& clipSamples = decoded.frames[std::size_t(n)];
            ASSERT_EQ(ours.size(), clipSamples.size());
            if (!c.decodedSamples) {
                EXPECT_TRUE(ours == full) << "a row took samples in other colours";
                continue;
            }
            // Luma row y, or chroma row y / 2 of plane 1 or 2, in each picture.
            const auto row = [&](const std::string& bytes, int plane, int y) {
                if (plane == 0) return bytes.substr(std::size_t(y) * kWidth, kWidth);
                const std::size_t at = lumaBytes + std::size_t(plane - 1) * chromaBytes +
                                       std::size_t(y / 2) * (kWidth / 2);
                return bytes.substr(at, kWidth / 2);
            };
            int takenRows = 0;
            double lumaDifference = 0;
            int lumaCompared = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int plane = 0; plane < 3; ++plane) {
                    if (plane > 0 && y % 2 != 0) continue;
                    const std::string mine = row(ours, plane, y);
                    const bool fromClip = mine == row(clipSamples, plane, y);
                    const bool fromConversion = mine == row(full, plane, y);
                    ASSERT_TRUE(fromClip || fromConversion) << "plane " << plane << " row " << y;
                    // The title's rows are drawn and converted; rows well away are the clip's.
                    if (y >= 200 && y < 316) EXPECT_TRUE(fromConversion) << "row " << y;
                    if (y < 136 || y >= 380)
                        EXPECT_TRUE(fromClip) << "plane " << plane << " row " << y;
                    if (plane == 0 && fromClip) ++takenRows;
                    if (plane == 0 && !(y >= 136 && y < 380)) {
                        const std::string other = row(full, 0, y);
                        for (int x = 0; x < kWidth; ++x)
                            lumaDifference += std::abs(int(std::uint8_t(mine[std::size_t(x)])) -
                                                       int(std::uint8_t(other[std::size_t(x)])));
                        lumaCompared += kWidth;
                    }
                }
            }
            EXPECT_GE(takenRows, kHeight - 256);
            EXPECT_LT(lumaDifference / lumaCompared, c.lumaSteps);
        }
    }
}

// A command's output with its last line break dropped.
std::string lineOf(const std::string& command) {
    std::string text = outputOf(command);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Luma rows [first, end) of a 1080-wide frame.
std::string lumaRows(const std::string& frame, int first, int end) {
    return frame.substr(std::size_t(first) * 1080, std::size_t(end - first) * 1080);
}

// A BT.709 1080 x 1920 clip under a title exported to a movie, and the same through the full
// conversion of every row: beside the title the movie is the clip's own pictures re-encoded, at
// least as close to them as the full conversion's; over the title it is the full conversion's
// within the encoder's loss; the stream is tagged BT.709 in limited range.
TEST(MovieExport, AStoryUnderATitleKeepsTheClipsOwnSamples) {
    const std::filesystem::path media = testing::BuilderMedia::folder();
    const std::string command =
        "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i "
        "testsrc2=size=1080x1920:rate=30:duration=1 -vf "
        "scale=out_color_matrix=bt709:out_range=tv -colorspace bt709 -c:v libx264 -preset "
        "ultrafast -crf 20 -pix_fmt yuv420p '" +
        (media / "export-bt709.mp4").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Asset clip = Asset::make(AssetKind::video, "bt709", "export-bt709.mp4");
    clip.pixelWidth = 1080;
    clip.pixelHeight = 1920;
    clip.duration = 1;
    AssetFiles::shared().put({clip});
    const DecodedFrames source = decodedByFfmpeg(media / "export-bt709.mp4");
    ASSERT_EQ(source.frames.size(), 30u);

    const Project project = storyUnderTitle(clip);
    const ExportSettings settings =
        firstSeconds(settingsOf(ExportSettings::Resolution::p720, 1080.0), 0.2);
    ScratchFolder folder;
    MontagePlayer::exportMovie(project, settings, folder / "taken.mp4", {});
    ExportPipeline everyRow;
    everyRow.decodedPlanes = false;
    MontagePlayer::exportMovie(project, settings, folder / "converted.mp4", {}, nullptr, everyRow);

    EXPECT_EQ(lineOf("ffprobe -v error -select_streams v:0 -show_entries "
                     "stream=codec_name,width,height,pix_fmt,color_range,color_space "
                     "-of csv=p=0 '" +
                     (folder / "taken.mp4").string() + "'"),
              "h264,1080,1920,yuv420p,tv,bt709");
    const DecodedFrames taken = decodedByFfmpeg(folder / "taken.mp4");
    const DecodedFrames converted = decodedByFfmpeg(folder / "converted.mp4");
    ASSERT_EQ(taken.frames.size(), 6u);
    ASSERT_EQ(converted.frames.size(), 6u);
    for (std::size_t n = 0; n < taken.frames.size(); ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        const std::string& mine = taken.frames[n];
        const std::string& full = converted.frames[n];
        const std::string& clipFrame = source.frames[n];
        for (const auto& [first, end] : {std::pair{0, 136}, std::pair{380, 1920}}) {
            const double ours = psnr(lumaRows(mine, first, end), lumaRows(clipFrame, first, end));
            const double before =
                psnr(lumaRows(full, first, end), lumaRows(clipFrame, first, end));
            EXPECT_GT(ours, 45) << "rows " << first << " to " << end;
            EXPECT_GT(ours, before) << "rows " << first << " to " << end;
        }
        EXPECT_GT(psnr(lumaRows(mine, 200, 316), lumaRows(full, 200, 316)), 45);
    }
}

// A full-size story: a 1080 x 1920 H.264 clip whose frame n is all one grey (luma 16 + 6 n),
// with its sound, under a title. The movie has the clip's length, its 30 frames at full size
// and an AAC track, and frame n shows grey n above, below and beside the title: a picture or
// decoded frame handed on before it was drawn, or drawn over while encoded (an older frame, a
// mix of two), fails.
TEST(MovieExport, AFullSizeStoryShowsEachFrameInTurn) {
    const std::filesystem::path media = testing::BuilderMedia::folder();
    const std::string command =
        "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i "
        "\"nullsrc=s=36x64:r=30:d=1,geq=lum='16+6*N':cb=128:cr=128,"
        "scale=1080:1920:flags=neighbor\" -f lavfi -i "
        "sine=frequency=440:sample_rate=48000:duration=1 -t 1 -c:v libx264 -preset ultrafast "
        "-qp 0 -pix_fmt yuv420p -c:a aac '" +
        (media / "export-greys.mp4").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Asset greys = Asset::make(AssetKind::video, "greys", "export-greys.mp4");
    greys.pixelWidth = 1080;
    greys.pixelHeight = 1920;
    greys.duration = 1;
    greys.hasAudio = true;
    AssetFiles::shared().put({greys});

    const Project project = storyUnderTitle(greys);
    ScratchFolder folder;
    const auto path = folder / "story.mp4";
    MontagePlayer::exportMovie(project, settingsOf(ExportSettings::Resolution::p720, 1080.0), path,
                               {});

    const std::string probe = "ffprobe -v error ";
    EXPECT_EQ(lineOf(probe + "-select_streams v:0 -count_frames -show_entries "
                             "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
                     path.string() + "'"),
              "h264,1080,1920,30");
    EXPECT_EQ(lineOf(probe + "-select_streams a:0 -show_entries stream=codec_name,sample_rate "
                             "-of csv=p=0 '" +
                     path.string() + "'"),
              "aac,48000");
    const std::string duration =
        lineOf(probe + "-show_entries format=duration -of csv=p=0 '" + path.string() + "'");
    EXPECT_NEAR(std::strtod(duration.c_str(), nullptr), 1.0, 0.05) << duration;

    const DecodedFrames decoded = decodedByFfmpeg(path);
    ASSERT_EQ(decoded.width, 1080);
    ASSERT_EQ(decoded.height, 1920);
    ASSERT_EQ(decoded.frames.size(), 30u);
    const std::size_t lumaBytes = std::size_t(1080) * 1920;
    // Points well away from the title (rows 200 to 316): top, middle, bottom, both sides.
    const struct {
        int x, y;
    } points[] = {{540, 60}, {20, 960}, {1060, 961}, {540, 1000}, {300, 1900}};
    for (std::size_t n = 0; n < decoded.frames.size(); ++n) {
        const std::string& frame = decoded.frames[n];
        const int want = 16 + 6 * int(n);
        for (const auto& p : points) {
            const int luma = std::uint8_t(frame[std::size_t(p.y) * 1080 + std::size_t(p.x)]);
            EXPECT_NEAR(luma, want, 2) << "frame " << n << " at " << p.x << ", " << p.y;
            const std::size_t chroma = std::size_t(p.y / 2) * 540 + std::size_t(p.x / 2);
            EXPECT_NEAR(std::uint8_t(frame[lumaBytes + chroma]), 128, 2) << "frame " << n;
        }
        // The title is drawn on every frame: light pixels where it stands.
        int lightest = 0;
        for (int y = 200; y < 316; ++y)
            for (int x = 90; x < 990; ++x)
                lightest = std::max(lightest, int(std::uint8_t(frame[std::size_t(y) * 1080 + x])));
        EXPECT_GT(lightest, 200) << "frame " << n;
    }
}

// The mixed sound of a project, exported as M4A and decoded.
std::vector<float> exportedSound(const Project& project, const ScratchFolder& folder,
                                 const char* name) {
    const auto path = folder / name;
    MontagePlayer::exportSound(project, path, {});
    return testing::decodeSound(path);
}

double decibels(double ratio) {
    return 20 * std::log10(ratio);
}

TEST(SoundExport, LevelsFollowVolumesFadesMutingAndDucking) {
    const ExportMedia& media = ExportMedia::get();
    ScratchFolder folder;
    const double full = 0.5 / std::sqrt(2.0);

    // Volume 0.5 with a 1 s fade in and out over 3 s.
    {
        Project project = testing::canvas(32, 32);
        Clip tone = soundClip(media.tone.id, 0, 3);
        tone.volume = 0.5;
        tone.fadeIn = 1;
        tone.fadeOut = 1;
        project.timeline.tracks = {testing::track(TrackKind::audio, {tone})};
        const auto sound = exportedSound(project, folder, "fades.m4a");
        EXPECT_NEAR(sound.size() / 2 / 48000.0, 3.0, 0.03);
        EXPECT_NEAR(testing::rmsLevel(sound, 1.2, 1.8), full * 0.5, 0.02);
        EXPECT_LT(testing::rmsLevel(sound, 0.0, 0.1), full * 0.5 * 0.2);
        EXPECT_NEAR(testing::rmsLevel(sound, 0.45, 0.55), full * 0.5 * 0.5, 0.03);
        EXPECT_LT(testing::rmsLevel(sound, 2.9, 3.0), full * 0.5 * 0.2);
    }
    // A muted track is silent; the timeline's length still counts.
    {
        Project project = testing::canvas(32, 32);
        Track muted = testing::track(TrackKind::audio, {soundClip(media.tone.id, 0, 1)});
        muted.isMuted = true;
        project.timeline.tracks = {
            muted, testing::track(TrackKind::audio, {soundClip(media.tone.id, 0, 0.5)})};
        const auto sound = exportedSound(project, folder, "muted.m4a");
        EXPECT_NEAR(sound.size() / 2 / 48000.0, 1.0, 0.03);
        EXPECT_NEAR(testing::rmsLevel(sound, 0.1, 0.4), full, 0.03);
        EXPECT_LT(testing::rmsLevel(sound, 0.6, 0.95), 0.005);
    }
    // Music ducked by 12 dB under the speech of another clip.
    {
        Project project = testing::canvas(32, 32);
        Clip music = soundClip(media.tone.id, 0, 3);
        music.duck = Duck{-12};
        project.timeline.tracks = {
            testing::track(TrackKind::audio, {music}),
            testing::track(TrackKind::audio, {soundClip(media.hush.id, 0, 3)})};
        const auto sound = exportedSound(project, folder, "ducked.m4a");
        const double open = testing::rmsLevel(sound, 0.1, 0.4);
        const double ducked = testing::rmsLevel(sound, 1.4, 1.6);
        EXPECT_NEAR(open, full, 0.03);
        EXPECT_NEAR(decibels(ducked / open), -12, 1.5);
    }
    // Speed 2 keeps the pitch.
    {
        Project project = testing::canvas(32, 32);
        Clip fast = soundClip(media.tone.id, 0, 1.5);
        fast.speed = 2;
        project.timeline.tracks = {testing::track(TrackKind::audio, {fast})};
        const auto sound = exportedSound(project, folder, "fast.m4a");
        EXPECT_NEAR(testing::zeroCrossingFrequency(sound, 0.2, 1.2), 440, 8);
    }
}

TEST(SoundExport, CodesProgressAndLength) {
    const ExportMedia& media = ExportMedia::get();
    ScratchFolder folder;
    // No sounding clip: code 3, nothing written, not even a progress.
    std::vector<double> values;
    std::string message;
    EXPECT_EQ(exportErrorCode(
                  [&] {
                      MontagePlayer::exportSound(colourProject(32, 32, 1), folder / "none.m4a",
                                                 [&](double p) { values.push_back(p); });
                  },
                  &message),
              3);
    EXPECT_EQ(message, "This video has no sound to export");
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(entries(folder.path()), 0u);

    // The length is the timeline's, also when the sound ends earlier.
    Project project = colourProject(32, 32, 2);
    project.timeline.tracks.push_back(
        testing::track(TrackKind::audio, {soundClip(media.tone.id, 0, 1)}));
    // An earlier sound at the destination is replaced.
    const auto path = folder / "sound.m4a";
    MontagePlayer::exportSound(project, path);
    MontagePlayer::exportSound(project, path, [&](double p) { values.push_back(p); });
    EXPECT_EQ(values, (std::vector<double>{0.1, 1.0}));
    const auto readback = testing::readMedia(path);
    ASSERT_EQ(readback.streams.size(), 1u);
    EXPECT_EQ(readback.streams[0].codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(readback.streams[0].sampleRate, 48000);
    EXPECT_EQ(readback.streams[0].channels, 2);
    EXPECT_NEAR(readback.duration, 2.0, 0.03);
    EXPECT_EQ(entries(folder.path()), 1u);
}

TEST(GifExport, FrameCountsDelaysLoopAndSize) {
    ScratchFolder folder;
    const struct {
        const char* name;
        double w, h, d, maxSide, fps, maxDuration;
        int width, height, frames, totalCentiseconds;
    } cases[] = {
        {"45 s at the sheet's values", 108, 192, 45, 54, 12, 20, 30, 54, 240, 2000},
        {"5 s", 108, 192, 5, 54, 12, 20, 30, 54, 60, 500},
        {"empty", 108, 192, 0, 54, 12, 20, 30, 54, 1, 8},
        {"2.55 s", 108, 192, 2.55, 54, 12, 20, 30, 54, 30, 250},
        {"1080 x 1920 at 540", 1080, 1920, 0.1, 540, 12, 20, 304, 540, 1, 8},
        {"never enlarged", 400, 300, 0.1, 540, 12, 20, 400, 300, 1, 8},
        {"7 fps", 40, 40, 1, 40, 7, 20, 40, 40, 7, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / (std::string(c.name) + ".gif");
        std::vector<double> values;
        MontagePlayer::exportGIF(colourProject(c.w, c.h, c.d), path, c.maxSide, c.fps,
                                 c.maxDuration, [&](double p) { values.push_back(p); });
        const auto media = testing::readMedia(path);
        const auto* video = media.first(AVMEDIA_TYPE_VIDEO);
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->codec, AV_CODEC_ID_GIF);
        EXPECT_EQ(video->width, c.width);
        EXPECT_EQ(video->height, c.height);
        EXPECT_TRUE(testing::gifLoopsForever(path));
        const auto delays = testing::gifDelays(path);
        EXPECT_EQ(static_cast<int>(delays.size()), c.frames);
        EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), 0), c.totalCentiseconds);
        for (int delay : delays) EXPECT_NEAR(delay, 100 / c.fps, 1);
        ASSERT_EQ(static_cast<int>(values.size()), c.frames + 1);
        EXPECT_DOUBLE_EQ(values[values.size() - 2], 0.95);
        EXPECT_EQ(values.back(), 1.0);
    }
}

TEST(GifExport, BadRatesAndDestinationsFailClearly) {
    ScratchFolder folder;
    const Project project = colourProject(40, 40, 1);
    std::string message;
    for (double fps : {0.0, -12.0, std::nan(""), double(INFINITY)}) {
        EXPECT_EQ(exportErrorCode(
                      [&] { MontagePlayer::exportGIF(project, folder / "a.gif", 40, fps, 20); },
                      &message),
                  4)
            << fps;
        EXPECT_NE(message.find("The GIF couldn't be created"), std::string::npos);
    }
    for (double side : {0.0, -40.0, std::nan("")}) {
        EXPECT_EQ(exportErrorCode(
                      [&] { MontagePlayer::exportGIF(project, folder / "a.gif", side, 12, 20); },
                      &message),
                  4)
            << side;
    }
    EXPECT_EQ(
        exportErrorCode(
            [&] { MontagePlayer::exportGIF(project, folder / "missing" / "a.gif", 40, 12, 20); },
            &message),
        4);
    EXPECT_EQ(message, "The GIF couldn't be created");
    EXPECT_EQ(entries(folder.path()), 0u);
    // An earlier GIF is replaced.
    const auto path = folder / "a.gif";
    MontagePlayer::exportGIF(project, path, 40, 6, 20);
    ASSERT_EQ(testing::gifDelays(path).size(), 6u);
    MontagePlayer::exportGIF(project, path, 40, 12, 20);
    EXPECT_EQ(testing::gifDelays(path).size(), 12u);
}

}  // namespace
}  // namespace pelmora
