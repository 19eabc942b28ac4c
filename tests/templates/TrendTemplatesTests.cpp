/*
 * Checks how a trend template turns a list of assets into a project, and how the store keeps the
 * user's own templates in a JSON file. The template tests take a built-in by id, call makeProject
 * with made-up pictures or real short videos, and inspect the main track at index 0 and the
 * caption track at index 1. The store tests write a file first, construct a TemplateStore on it,
 * and then compare what it loaded or wrote back. The file must be in place before the store is
 * constructed, because the list is expected to be there straight away.
 */
#include "templates/TrendTemplates.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "state/MediaLibrary.h"
#include "templates/TemplateStore.h"

namespace pelmora {
namespace {

// A misspelt id throws, so the test stops there instead of going on with the wrong template. The
// result refers into the collection that builtIns() gives and is not a copy; a test that changes a
// template copies it first.
const TrendTemplate& builtIn(std::string_view id) {
    for (const TrendTemplate& t : TrendTemplate::builtIns())
        if (t.id == id) return t;
    throw std::out_of_range(std::string(id));
}

// No file stands behind this asset. Kind, name and pixel size are enough for makeProject to place
// a picture, and a size of 0 by 0 stands for an unknown one.
Asset picture(std::int64_t width, std::int64_t height, std::string name = "Picture") {
    Asset asset;
    asset.kind = AssetKind::image;
    asset.name = std::move(name);
    asset.pixelWidth = width;
    asset.pixelHeight = height;
    return asset;
}

const Track& mainTrack(const Project& project) {
    return project.timeline.tracks[0];
}

// Binary mode keeps the bytes as they are on disk, which the exact comparison of the rewritten
// file needs. A file that can't be opened reads as an empty string.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& file, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is flushed before a
    // store opens the file.
    std::ofstream(file, std::ios::binary) << text;
}

TEST(TrendTemplate, BuiltInsInOrder) {
    std::vector<std::string> ids;
    for (const TrendTemplate& t : TrendTemplate::builtIns()) {
        ids.push_back(t.id);
        EXPECT_EQ(t.formatID, "tiktok");
        EXPECT_EQ(t.author, "Pelmora");
        EXPECT_FALSE(t.isMine);
        // This has to be fatal, since front() on an empty list is undefined. The first slot has no
        // clip before it, hence no transition.
        ASSERT_FALSE(t.slotList.empty());
        EXPECT_FALSE(t.slotList.front().transition) << t.id;
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"switch", "savais", "beforeafter", "three", "beat8",
                                             "pov", "dump", "tuto"}));
    EXPECT_DOUBLE_EQ(builtIn("switch").totalDuration(), 15);
    EXPECT_EQ(builtIn("beat8").slotList.size(), 9u);
    // Labels count from 1 while the index counts from 0, so index 7 is Shot 8.
    EXPECT_EQ(builtIn("beat8").slotList[7].label, "Shot 8");
    EXPECT_EQ(builtIn("dump").slotList[9].label, "Photo 10");
    EXPECT_EQ(builtIn("switch").musicHint, "A trending sound with a drop around 7 s");
}

TEST(TrendTemplate, PicturesFillTheSlotsInTurn) {
    const Asset a = picture(1080, 1920, "A"), b = picture(1080, 1920, "B");
    const Project beats = builtIn("beat8").makeProject({a, b});
    ASSERT_EQ(beats.timeline.tracks.size(), 1u);  // no captions: no text track
    const Track& main = mainTrack(beats);
    ASSERT_EQ(main.clips.size(), 9u);
    for (std::size_t i = 0; i < main.clips.size(); ++i) {
        const Clip& clip = main.clips[i];
        // Two pictures alternate over nine slots: A lands on the even indices, five times, and B
        // on the odd ones, four times.
        EXPECT_EQ(clip.layer.getImageContent()->assetID, (i % 2 == 0 ? a : b).id) << i;
        EXPECT_TRUE(clip.kenBurns);
        EXPECT_EQ(clip.transition.has_value(), i > 0) << i;
        if (clip.transition) {
            EXPECT_DOUBLE_EQ(clip.transition->duration, 0.3);
        }
    }
    EXPECT_EQ(beats.workspace, Workspace::montage);
    EXPECT_EQ(beats.name, "8 beats");

    // One picture more than the ten slots. The eleventh is left out, and the last clip shows the
    // tenth.
    std::vector<Asset> eleven;
    for (int i = 0; i < 11; ++i) eleven.push_back(picture(100, 100));
    const Project dump = builtIn("dump").makeProject(eleven);
    ASSERT_EQ(mainTrack(dump).clips.size(), 10u);
    EXPECT_EQ(mainTrack(dump).clips[9].layer.getImageContent()->assetID, eleven[9].id);

    // With no assets there is nothing to repeat, so the main track exists but stays empty.
    EXPECT_TRUE(mainTrack(builtIn("switch").makeProject({})).clips.empty());
}

TEST(TrendTemplate, PicturesCoverTheCanvas) {
    // The picture is scaled until it covers the 1080 by 1920 canvas: 1920 / 1080 = 1.778, giving a
    // width of 3413.333. Centring it puts the left edge at (1080 - 3413.333) / 2 = -1166.667.
    const Project wide = builtIn("pov").makeProject({picture(1920, 1080)});
    const Rect frame = mainTrack(wide).clips[0].layer.frame;
    EXPECT_NEAR(frame.size.width, 3413.333, 1e-3);
    EXPECT_NEAR(frame.minX(), -1166.667, 1e-3);
    EXPECT_DOUBLE_EQ(frame.size.height, 1920);
    EXPECT_DOUBLE_EQ(frame.minY(), 0);

    // A size of 0 would mean dividing by zero in the scale, so the frame falls back to the whole
    // canvas.
    const Project unknown = builtIn("pov").makeProject({picture(0, 0)});
    EXPECT_EQ(mainTrack(unknown).clips[0].layer.frame, (Rect{{0, 0}, {1080, 1920}}));
}

// Videos made by ffmpeg and probed as the library probes them.
TEST(TrendTemplate, ShortVideosShortenTheirSlots) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto video = [&](const char* name, double seconds) {
        const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / name;
        // Needs ffmpeg with libx264 on the path. The single quotes keep a folder name with spaces
        // in one piece for the shell.
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=1080x1920:rate=30 -t " +
            std::to_string(seconds) +
            " -c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + file.string() + "'";
        // Not an ASSERT, because those return without a value and this lambda returns an Asset.
        EXPECT_EQ(std::system(command.c_str()), 0);
        Asset asset;
        asset.kind = AssetKind::video;
        asset.name = name;
        MediaLibrary::probe(asset, file);
        return asset;
    };
    const Asset longer = video("long.mp4", 1.5);
    const Asset shorter = video("short.mp4", 0.1);
    ASSERT_EQ(longer.pixelWidth, 1080);

    const Project cut = builtIn("switch").makeProject({longer, shorter});
    const Track& main = mainTrack(cut);
    ASSERT_EQ(main.clips.size(), 2u);
    // The video is shorter than its slot, so the clip takes the video's length. The tolerance
    // allows for the length the probe reads back from the file.
    EXPECT_NEAR(main.clips[0].duration, 1.5, 0.02);
    // The second clip starts where the shortened one ends, not where the template's slot would
    // have ended, so no gap is left.
    EXPECT_NEAR(main.clips[1].start, main.clips[0].duration, 1e-9);
    // A clip is not cut below 0.2 s, even though this video lasts about 0.1 s.
    EXPECT_DOUBLE_EQ(main.clips[1].duration, 0.2);
    EXPECT_TRUE(main.clips[0].layer.content.is<LayerContent::Video>());
    EXPECT_FALSE(main.clips[0].kenBurns);
    EXPECT_EQ(main.clips[1].transition, (Transition{TransitionKind::flash, 0.3}));
}

TEST(TrendTemplate, CaptionsMakeATextTrack) {
    const Project tuto = builtIn("tuto").makeProject({picture(100, 100)});
    ASSERT_EQ(tuto.timeline.tracks.size(), 2u);
    const Track& text = tuto.timeline.tracks[1];
    EXPECT_EQ(text.kind, TrackKind::text);
    EXPECT_FALSE(text.isMain);
    ASSERT_EQ(text.clips.size(), 3u);
    EXPECT_DOUBLE_EQ(text.clips[2].start, 8);
    EXPECT_EQ(text.clips[2].motionOut, MotionPreset::fade);

    const Project savais = builtIn("savais").makeProject({picture(100, 100)});
    const Track& captions = savais.timeline.tracks[1];
    const TextContent* big = captions.clips[0].layer.content.get<LayerContent::Text>();
    const TextContent* small = captions.clips[1].layer.content.get<LayerContent::Text>();
    // get gives a null pointer when the layer holds another kind of content, so both are checked
    // before they are read.
    ASSERT_TRUE(big && small);
    EXPECT_NEAR(big->style.size, 105.6, 1e-9);
    EXPECT_NEAR(small->style.size, 67.2, 1e-9);
    EXPECT_EQ(captions.clips[1].motionIn, MotionPreset::slideUp);
    const Rect frame = captions.clips[0].layer.frame;
    // The caption's position is the centre of its frame, not its top: 0.18 of 1920 puts that
    // centre at 345.6. The width is 0.86 of 1080, or 928.8.
    EXPECT_NEAR(frame.minY() + frame.size.height / 2, 0.18 * 1920, 1e-9);
    EXPECT_NEAR(frame.size.width, 0.86 * 1080, 1e-9);
}

TEST(TrendTemplate, UnknownFormatIsTikTok) {
    TrendTemplate t = builtIn("pov");
    // An id that matches no format falls back to TikTok instead of failing, so the template can
    // still make a project.
    t.formatID = "nothing";
    EXPECT_EQ(t.format().name, "TikTok video");
    t.formatID = "youtube";
    EXPECT_EQ(t.makeProject({picture(10, 10)}).format.size, (Size{1920, 1080}));
}

// A new fixture is built for each test, so each one starts with its own empty folder, which is
// removed afterwards.
class TemplateStoreTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    std::filesystem::path file() const {
        return std::filesystem::path(folder.path().toStdString()) / "templates.json";
    }
    // Splices its arguments in unescaped, so slotList and captions must be JSON text themselves.
    // The entry has no musicHint key, and the default slot no transition key, which the round-trip
    // test relies on.
    std::string mineEntry(const std::string& id, const std::string& slotList = R"([{"duration":1,"label":"One"}])",
                          const std::string& captions = "[]") const {
        return R"({"id":")" + id + R"(","name":"Mine","blurb":"b","symbol":"s","formatID":"tiktok","slots":)" +
               slotList + R"(,"captions":)" + captions + R"(,"author":"Me","isMine":true})";
    }
};

TEST_F(TemplateStoreTest, RoundTripKeepsAbsentKeysAbsent) {
    writeFile(file(), "[" + mineEntry("a") + "," + mineEntry("b") + "]");
    TemplateStore store(file());
    ASSERT_EQ(store.getMine().size(), 2u);
    EXPECT_FALSE(store.getMine()[0].musicHint);
    EXPECT_FALSE(store.getMine()[0].slotList[0].transition);
    store.remove("a");
    // Read while the store is still alive: remove has to write at once, not on destruction. The
    // optional keys must be missing from the output, not written as null.
    const Json written = json::parse(readFile(file()));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0]["id"], "b");
    EXPECT_FALSE(written[0].contains("musicHint"));
    EXPECT_FALSE(written[0]["slots"][0].contains("transition"));
    // Eight built-ins and the one entry left.
    EXPECT_EQ(store.listAll().size(), 9u);
}

TEST_F(TemplateStoreTest, RemovingAnUnknownIdRewritesTheFile) {
    // The extra spaces inside the brackets are what make a rewrite visible: the store writes
    // compact JSON, so the old text could not pass the comparison below.
    writeFile(file(), "[ " + mineEntry("a") + " ]");
    TemplateStore store(file());
    QSignalSpy changed(&store, &TemplateStore::mineChanged);
    store.remove("nothing");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(readFile(file()), "[" + toJson(store.getMine()[0]).dump() + "]");
    EXPECT_EQ(decodeTrendTemplate(toJson(store.getMine()[0])), store.getMine()[0]);
}

TEST_F(TemplateStoreTest, OneBadEntryEmptiesTheList) {
    const std::string good = mineEntry("good");
    // The entries fail in different ways: a missing isMine key, a transition spelt with a capital,
    // durations of 0, below 0 or too large for a double, a caption lasting 0, an unknown motion,
    // and text that is not JSON.
    const std::string bad[] = {
        R"({"id":"x","name":"n","blurb":"b","symbol":"s","formatID":"tiktok","slots":[],"captions":[],"author":"a"})",
        mineEntry("x", R"([{"duration":1,"label":"L","transition":"Flash"}])"),
        mineEntry("x", R"([{"duration":0,"label":"L"}])"),
        mineEntry("x", R"([{"duration":-2,"label":"L"}])"),
        mineEntry("x", R"([{"duration":1e400,"label":"L"}])"),
        mineEntry("x", "[]", R"([{"text":"t","start":0,"duration":0,"position":0.5,"big":true,"motion":"pop"}])"),
        mineEntry("x", "[]", R"([{"text":"t","start":0,"duration":1,"position":0.5,"big":true,"motion":"zap"}])"),
        "not json",
    };
    for (const std::string& entry : bad) {
        // The good entry comes first, so an empty result shows that entries already decoded are
        // dropped as well.
        writeFile(file(), "[" + good + "," + entry + "]");
        TemplateStore store(file());
        EXPECT_TRUE(store.getMine().empty()) << entry;
    }
    // The good entry loads on its own, so the empty lists above are due to the bad entries. A
    // missing file also gives an empty list and does not throw.
    writeFile(file(), "[" + good + "]");
    EXPECT_EQ(TemplateStore(file()).getMine().size(), 1u);
    std::filesystem::remove(file());
    EXPECT_TRUE(TemplateStore(file()).getMine().empty());
}

}  // namespace
}  // namespace pelmora
