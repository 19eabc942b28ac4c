// The demo content of the screenshot run: the test pictures, the synthetic rush (read back by
// ffprobe), the tone WAV, and the two seeded projects with their media.

#include <gtest/gtest.h>

#include <cstring>

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "appmodel/AppModelFixture.h"
#include "automation/LaunchContent.h"
#include "automation/RushMovie.h"
#include "automation/TestPicture.h"
#include "automation/ToneWav.h"
#include "model/LayerContent.h"
#include "state/MediaLibrary.h"
#include "support/CommandOutput.h"
#include "support/EventLoopWait.h"
#include "templates/DesignTemplates.h"

namespace pelmora {
namespace {

// Checks the demo pictures, tone and movies on their own, then the library and projects seeded
// from them. Media files are judged by what ffprobe reads back as JSON, through one helper shared
// by the tone and rush checks. The seeding tests start an asynchronous task on the app and run the
// event loop until its result arrives, and only then look at the library, the files on disk and
// the returned projects. Later tests take the temporary folder away, reuse a kept rush and lay out
// the launch template by itself.
nlohmann::json ffprobe(const std::filesystem::path& file, const QStringList& what) {
    QProcess probe;
    // The arguments go to the program as a list without a shell, so a path with spaces needs no
    // quoting.
    probe.start("ffprobe", QStringList{"-v", "error", "-of", "json"} + what +
                               QStringList{QString::fromStdString(file.string())});
    // A probe that does not start or does not end within 60 s gives a null value.
    if (!probe.waitForFinished(60000)) return {};
    // With exceptions off, output that is not JSON becomes a discarded value instead of a throw.
    return nlohmann::json::parse(probe.readAllStandardOutput().toStdString(), nullptr, false);
}

TEST(TestPicture, SameSizeAndPaletteGiveTheSamePixelsAndPalettesOneAndTwoDifferOnlyInStars) {
    const QImage first = Shots::drawTestPicture(320, 200, 1);
    EXPECT_EQ(first, Shots::drawTestPicture(320, 200, 1));
    const QImage second = Shots::drawTestPicture(320, 200, 2);
    ASSERT_EQ(first.size(), second.size());
    int differing = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            if (first.pixel(x, y) == second.pixel(x, y)) continue;
            ++differing;
            // Stars stand in the upper 55 % of the sky (a star may reach 2.6 px below).
            EXPECT_LT(y, 0.55 * first.height() + 3) << x << "," << y;
        }
    // Guards the loop above, which would also pass if the two palettes gave the same picture.
    EXPECT_GT(differing, 50);
    // Sunset and night differ in sky and disc, but share their ridges.
    const QImage sunset = Shots::drawTestPicture(320, 200, 0);
    // Row 5 lies in the sky and row 198 in the ridges at the bottom.
    EXPECT_NE(sunset.pixel(160, 5), first.pixel(160, 5));
    EXPECT_EQ(sunset.pixel(160, 198), first.pixel(160, 198));
    // A zero side gives a null picture.
    EXPECT_TRUE(Shots::drawTestPicture(0, 10, 0).isNull());
}

// A folder that cannot hold the movie: no movie and nothing left behind. (The seeded rushes are
// read back below.)
TEST(RushMovie, AMovieThatCannotBeWrittenIsNoMovie) {
    testing::ScratchFolder folder;
    // A plain file in the folder's place makes the write fail whatever rights the user running the
    // tests has.
    const auto blocker = folder.write("blocker", "a file where a folder should be");
    EXPECT_FALSE(Seed::writeRushMovie(blocker / "rush.mov", 1, 0.1));
    EXPECT_FALSE(std::filesystem::exists(blocker / "rush.mov"));
}

TEST(ToneWav, HeaderSizesAndSamplesAreThoseOfA16BitMonoFile) {
    // Zero seconds leave just the 44-byte header, which makes the size fields easy to check: the
    // RIFF size counts everything after its first 8 bytes, 44 − 8 = 36, and the data size is 0.
    const std::string silent = Seed::makeToneWAV(0);
    ASSERT_EQ(silent.size(), 44u);
    std::uint32_t riff = 0;
    // Starts at 1 so that the expected 0 has to come from the file.
    std::uint32_t data = 1;
    // memcpy reads the field without alignment trouble. The bytes are taken in the machine's own
    // order, which matches WAV on little-endian hosts.
    std::memcpy(&riff, silent.data() + 4, 4);
    std::memcpy(&data, silent.data() + 40, 4);
    EXPECT_EQ(riff, 36u);
    EXPECT_EQ(data, 0u);
    // The length is given because the text contains zero bytes, where a plain C string would stop.
    EXPECT_EQ(silent.substr(0, 16), std::string("RIFF\x24\0\0\0WAVEfmt ", 16));

    const std::string second = Seed::makeToneWAV(1);
    // 44 header bytes plus 44100 samples of 2 bytes each.
    ASSERT_EQ(second.size(), 88244u);
    int peak = 0;
    for (std::size_t i = 44; i + 1 < second.size(); i += 2) {
        std::int16_t sample = 0;
        std::memcpy(&sample, second.data() + i, 2);
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    // The upper bound keeps the tone under the 16-bit limit of 32767, the lower one shows that it
    // is not silence.
    EXPECT_LE(peak, 32000);
    EXPECT_GT(peak, 5000);

    testing::ScratchFolder folder;
    const auto file = folder.write("tone.wav", second);
    const nlohmann::json read =
        ffprobe(file, {"-show_entries", "stream=sample_rate,channels,sample_fmt,codec_name"});
    const auto& stream = read["streams"][0];
    // ffprobe writes the sample rate as a string but the channel count as a number, so the two are
    // compared differently.
    EXPECT_EQ(stream["sample_rate"], "44100");
    EXPECT_EQ(stream["channels"], 1);
    EXPECT_EQ(stream["sample_fmt"], "s16");
    EXPECT_EQ(stream["codec_name"], "pcm_s16le");

    // NaN compares false with every bound and slips through a simple range check. 1e9 s would need
    // about 8.8e13 bytes, far more than the 32-bit size fields can state.
    for (double bad : {-1.0, std::nan(""), 1e9}) EXPECT_THROW(Seed::makeToneWAV(bad), std::invalid_argument);
}

// A seeded rush as ffprobe reads it: a QuickTime movie of 90 portrait H.264 frames, the last
// at 89/30 s, without sound.
void expectRush(const std::filesystem::path& movie) {
    // `-count_frames` makes ffprobe read the frames through, so the 90 does not rest on a count
    // stored in the container.
    const nlohmann::json streams =
        ffprobe(movie, {"-count_frames", "-show_entries",
                        "stream=codec_type,codec_name,width,height,nb_read_frames"});
    ASSERT_EQ(streams["streams"].size(), 1u) << streams.dump();
    const auto& video = streams["streams"][0];
    EXPECT_EQ(video["codec_type"], "video");
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"], 720);
    EXPECT_EQ(video["height"], 1280);
    EXPECT_EQ(video["nb_read_frames"], "90");
    const nlohmann::json frames = ffprobe(movie, {"-show_entries", "frame=pts_time"});
    ASSERT_EQ(frames["frames"].size(), 90u);
    // The time arrives as decimal text, hence the small tolerance around 2.9667 s.
    EXPECT_NEAR(std::stod(frames["frames"][89]["pts_time"].get<std::string>()), 89.0 / 30, 1e-4);
    // ffprobe names this container by a comma-separated list of related formats, so the test
    // searches for "mov" in it.
    const nlohmann::json format = ffprobe(movie, {"-show_entries", "format=format_name"});
    EXPECT_NE(format["format"]["format_name"].get<std::string>().find("mov"), std::string::npos);
}

class LaunchContentTest : public testing::AppModelTest {
protected:
    // Turns the asynchronous seeding into a plain call by running events until the result is
    // there.
    Seed::Result seed() {
        std::optional<Seed::Result> result;
        startTask<Seed::Result>(Seed::makeLaunchContent(*app), [&](TaskResult<Seed::Result> done) {
            // This ASSERT leaves only the callback. `result` then stays empty, the wait below runs
            // to its limit and fails too, and the caller gets an empty Result.
            ASSERT_FALSE(done.failed());
            result = std::get<1>(std::move(done.outcome));
        });
        EXPECT_TRUE(testing::runEventsUntil([&] { return result.has_value(); }));
        return result.value_or(Seed::Result{});
    }
};

// Gives the first track of the kind, as a reference into `project`, which must outlive it. With
// nothing to refer to it throws, and the test fails there.
const Track& trackOfKind(const Project& project, TrackKind kind) {
    for (const Track& track : project.timeline.tracks)
        if (track.kind == kind) return track;
    throw std::runtime_error("no such track");
}

TEST_F(LaunchContentTest, SeedsFourMediaAndTwoSavedProjectsAsTheTablesSay) {
    const Seed::Result demo = seed();
    const auto& assets = app->getLibrary().assets();
    ASSERT_EQ(assets.size(), 4u);
    // Looking up a missing name adds a default Asset, so a wrong name shows as a failed comparison
    // and not as a crash.
    std::map<std::string, Asset> byName;
    for (const Asset& asset : assets) byName[asset.name] = asset;
    EXPECT_EQ(byName["Sunset"].kind, AssetKind::image);
    EXPECT_EQ(byName["Sunset"].origin, AssetOrigin::generated("Nano Banana 2", "sunset over purple mountains"));
    EXPECT_EQ(byName["Starry night"].pixelWidth, 1080);
    EXPECT_EQ(byName["Rush A"].kind, AssetKind::video);
    EXPECT_EQ(byName["Rush B"].kind, AssetKind::video);
    expectRush(root() / "Media" / byName["Rush A"].fileName);
    EXPECT_EQ(app->getProjects().getSummaries().size(), 2u);

    const Design& page = demo.designProject.designs[0];
    EXPECT_EQ(demo.designProject.name, "App launch");
    EXPECT_EQ(demo.designProject.workspace, Workspace::design);
    // The picture lies at index 0, below the five layers of the launch template, so the template's
    // first layer, "Sparkle", moves to index 1.
    ASSERT_EQ(page.layers.size(), 6u);
    EXPECT_EQ(page.layers[0].name, "Starry night");
    EXPECT_EQ(page.layers[0].frame, (Rect{{140, 1180}, {800, 520}}));
    EXPECT_EQ(page.layers[0].cornerRadius, 40);
    EXPECT_EQ(page.layers[1].name, "Sparkle");
    // The project's preview picture is stored under its id.
    EXPECT_TRUE(std::filesystem::exists(root() / "Projects" /
                                        (demo.designProject.id.toString() + ".jpg")));

    const Project& video = demo.videoProject;
    EXPECT_EQ(video.name, "Did you know… #1");
    EXPECT_EQ(video.workspace, Workspace::montage);
    const Track& main = video.timeline.tracks[video.timeline.findMainTrackIndex()];
    ASSERT_EQ(main.clips.size(), 3u);
    // Start and duration of each clip. They join without gaps: 0 to 3, 3 to 6 and 6 to 8 s.
    const double bounds[][2] = {{0, 3}, {3, 3}, {6, 2}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(main.clips[i].start, bounds[i][0]);
        EXPECT_DOUBLE_EQ(main.clips[i].duration, bounds[i][1]);
    }
    EXPECT_EQ(main.clips[2].layer.name, "Sunset");
    // 622.5 + 675 / 2 = 960, so the picture is centred in height on a 1920-high canvas and fills
    // the 1080 width.
    EXPECT_EQ(main.clips[2].layer.frame, (Rect{{0, 622.5}, {1080, 675}}));
    EXPECT_TRUE(main.clips[2].kenBurns);
    const Clip& hook = trackOfKind(video, TrackKind::text).clips[0];
    EXPECT_EQ(hook.layer.name, "Hook");
    EXPECT_EQ(hook.motionIn, MotionPreset::pop);
    EXPECT_GT(hook.layer.frame.size.height, 92);
    const Clip& captions = trackOfKind(video, TrackKind::caption).clips[0];
    // std::get throws if the layer holds anything but a caption.
    const auto& words = std::get<LayerContent::Caption>(captions.layer.content.value).payload.words;
    ASSERT_EQ(words.size(), 9u);
    EXPECT_EQ(words[0].text, "the");
    EXPECT_DOUBLE_EQ(words[0].start, 0.3);
    // First and last starts fit words 0.5 s apart: 0.3 + 8 × 0.5 = 4.3.
    EXPECT_DOUBLE_EQ(words[8].start, 4.3);
    EXPECT_NEAR(words[8].end - words[8].start, 0.45, 1e-12);
}

TEST_F(LaunchContentTest, WithoutRushesTheVideoStartsWithTheSunsetPicture) {
    // Has to be in place before seed() runs. The folder named does not exist, so the rushes cannot
    // be made there and seeding must carry on without them.
    testing::ScopedEnvironment noTemporaryFolder("TMPDIR", (scratch / "missing" / "tmp").string());
    const Seed::Result demo = seed();
    const Track& main =
        demo.videoProject.timeline.tracks[demo.videoProject.timeline.findMainTrackIndex()];
    ASSERT_EQ(main.clips.size(), 1u);
    EXPECT_EQ(main.clips[0].layer.name, "Sunset");
    // The picture keeps its 2 s but moves from 6 s to the start, as no rush stands before it.
    EXPECT_DOUBLE_EQ(main.clips[0].start, 0);
    EXPECT_DOUBLE_EQ(main.clips[0].duration, 2);
    // The two pictures remain in the library; both rushes are missing.
    EXPECT_EQ(app->getLibrary().assets().size(), 2u);
}

// A rush with a folder to keep it in: written and kept on the first call, then taken from the
// folder as it is there, and named by its length and hue.
TEST_F(LaunchContentTest, AKeptRushIsWrittenOnceAndThenCopiedFromTheFolder) {
    // A QPointer turns null if the library is destroyed, so a task still running does not hold a
    // dangling pointer.
    QPointer<MediaLibrary> library(&app->getLibrary());
    auto make = [&](std::string name) {
        // The outer optional tells that the task has ended, the inner one whether it gave a rush.
        // Without the outer one, a task that ended without a rush would look like one still
        // running.
        std::optional<std::optional<Asset>> made;
        startTask<std::optional<Asset>>(Seed::makeRush(library, std::move(name), 1, 0.3, scratch / "kept"),
                                        [&](TaskResult<std::optional<Asset>> done) {
                                            ASSERT_FALSE(done.failed());
                                            made = std::get<1>(std::move(done.outcome));
                                        });
        EXPECT_TRUE(testing::runEventsUntil([&] { return made.has_value(); }));
        return made.value_or(std::nullopt);
    };
    const std::optional<Asset> first = make("First");
    ASSERT_TRUE(first);
    EXPECT_EQ(Seed::keptRushName(1, 0.3), "rush-1s-0.300.mov");
    const std::filesystem::path kept = scratch / "kept" / "rush-1s-0.300.mov";
    std::vector<std::string> inFolder;
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "kept"))
        inFolder.push_back(entry.path().filename().string());
    // The whole listing is compared, so a leftover partial file in the folder would fail as well.
    EXPECT_EQ(inFolder, std::vector<std::string>{"rush-1s-0.300.mov"});
    // The library's copy and the kept file must match byte for byte.
    EXPECT_EQ(testing::readFile(root() / "Media" / first->fileName), testing::readFile(kept));

    // Another movie in its place: the next rush is that movie, not one written anew.
    testing::commandOutput("ffmpeg -v error -y -f lavfi -i testsrc=s=64x48:r=30:d=1 -c:v libx264 -f mov " +
                           testing::shellQuoted(kept));
    const std::string other = testing::readFile(kept);
    // If the replacement equalled the first movie, the last check could not tell a reused file
    // from a newly written one.
    ASSERT_NE(other, testing::readFile(root() / "Media" / first->fileName));
    // Same length and hue as before, so the same kept name is looked up; only the asset's name
    // differs.
    const std::optional<Asset> second = make("Second");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind, AssetKind::video);
    EXPECT_EQ(testing::readFile(root() / "Media" / second->fileName), other);
}

TEST(DesignTemplates, TheLaunchPageScalesWithTheCanvas) {
    const auto launch = DesignTemplate::find("launch");
    ASSERT_TRUE(launch);
    const Design page = launch->layout({1080, 1920});
    EXPECT_EQ(page.name, "Launch");
    ASSERT_EQ(page.layers.size(), 5u);
    EXPECT_EQ(page.layers[0].name, "Sparkle");
    // A 0.16m square centred on (0.5w, 0.28h).
    EXPECT_NEAR(page.layers[0].frame.origin.x + page.layers[0].frame.size.width / 2, 540, 1e-9);
    // On this canvas the smaller side is 1080, which gives a square of 172.8.
    EXPECT_NEAR(page.layers[0].frame.size.width, 0.16 * 1080, 1e-9);
    EXPECT_EQ(page.layers[4].name, "Button text");
    // Each layout gives its page a new id, so two pages made from one template are not taken for
    // the same page.
    EXPECT_NE(page.id, launch->layout({1080, 1920}).id);
}

}  // namespace
}  // namespace pelmora
