// The study's record and its JSON, and the steps that work on measures alone: cuts, fades and
// flashes from frame measures, the camera and colours of a shot, shots with beat offsets, and
// the rhythm summary.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/Json.h"
#include "study/VideoStudier.h"
#include "study/VideoStudy.h"
#include "support/JsonRoundTrip.h"

namespace pelmora {
namespace {

using VideoStudier::Frame;
using VideoStudier::Motion;

// Checks study results against inputs small enough to work out by hand, with no video read. The
// JSON tests write one filled-in study out, read it back and then damage it one place at a time.
// The later tests build their input in layers: a grey level becomes a flat thumbnail,
// measureThumbnail turns that into a frame, and rows of such frames go to findCuts,
// describeCamera, findColors and makeShots. The rhythm tests skip frames and start from bare shot
// times. The tests share only these builders and no state, so they can run in any order.
VideoStudy sampleStudy() {
    VideoStudy study;
    study.source = "reference.mp4";
    study.duration = 4.004;
    study.width = 1080;
    study.height = 1920;
    // Widening the float keeps its rounding error, so the stored value is 29.969999313354492 and
    // not 29.97. The JSON test looks for exactly those digits.
    study.fps = double(29.97f);
    VideoStudy::Shot first;
    first.index = 0;
    first.start = 0;
    first.end = 1.5;
    first.boundary = "start";
    first.camera = "push in + pan left";
    first.zoom = 1.105;
    first.pan = {-0.12, 0.003};
    first.rotation = 0.5;
    first.shake = 0.004;
    first.brightness = 0.41;
    first.colors = {"#7F7F7F", "#000000"};
    first.elements = {{0.1, 0.2, 0.3, 0.4}};
    first.beatOffset = 0.02;
    // The copy keeps the camera, colours and elements of the first shot, so only the fields set
    // below differ. One shot has a beat offset and the other has none, which puts both forms of
    // the optional into one round trip.
    VideoStudy::Shot second = first;
    second.index = 1;
    second.start = 1.5;
    second.end = 4.004;
    second.boundary = "flash";
    second.beatOffset = std::nullopt;
    study.shots = {first, second};
    study.flashes = {1.5};
    study.bpm = 120;
    study.beats = {0.5, 1, 1.5};
    study.energy = {0.2, 1, 0.5};
    study.texts = {{"HELLO", 0.5, 1.25, {0.1, 0.1, 0.5, 0.1}, 0.1, "slam"}};
    study.rhythm.bpm = 120;
    study.rhythm.cutsOnBeat = 1;
    study.rhythm.medianShotBeats = 2.5;
    // The count of 0 for "1.5" is deliberate test data: an entry with nothing counted must survive
    // the round trip too.
    study.rhythm.shotBeats = {{"3", 1}, {"5", 1}, {"1.5", 0}};
    study.rhythm.accents = {1.5};
    study.rhythm.drops = {};
    study.rhythm.cutsOnAccents = 0.5;
    study.rhythm.summary = "2 shots";
    return study;
}

TEST(VideoStudyJson, RoundTripsWithTheNamedKeysAndTheWidenedRate) {
    const VideoStudy study = sampleStudy();
    // This comparison covers just the fields that the study's equality looks at, so a new field
    // needs to be part of that equality and have a telling value in sampleStudy.
    EXPECT_EQ(testing::throughText(study), study);
    const std::string text = json::dump(Json(study));
    EXPECT_NE(text.find("\"fps\":29.969999313354492"), std::string::npos) << text;
    const Json j = study;
    for (const char* key : {"source", "duration", "width", "height", "fps", "shots", "flashes",
                            "bpm", "beats", "energy", "texts", "rhythm"})
        EXPECT_TRUE(j.contains(key)) << key;
    // Width and index must be written as JSON integers. A value such as 1080.0 would compare equal
    // as a number but fail this check.
    EXPECT_TRUE(j["width"].is_number_integer());
    EXPECT_TRUE(j["shots"][0]["index"].is_number_integer());
    EXPECT_EQ(j["rhythm"]["shotBeats"], Json::parse(R"({"1.5":0,"3":1,"5":1})"));
    // The shot without an offset is written without the key and read back without one.
    EXPECT_EQ(j["shots"][0]["beatOffset"], 0.02);
    EXPECT_FALSE(j["shots"][1].contains("beatOffset"));
    // An explicit null must read the same as a missing key, so the first shot, which had 0.02,
    // comes back without an offset.
    Json nulled = j;
    nulled["shots"][0]["beatOffset"] = nullptr;
    EXPECT_EQ(json::decode<VideoStudy>(nulled).shots[0].beatOffset, std::nullopt);
}

// Each case damages one place in a fresh copy of a valid study, so a failure to decode can only
// come from that place.
TEST(VideoStudyJson, AMissingKeyOrAWrongKindFailsWhole) {
    const Json j = sampleStudy();
    struct Case {
        std::vector<std::string> path;
        Json replacement;  // null: the key is removed
        // An empty message means that decoding must fail but the wording is not checked; the
        // missing-key cases pin the exact text.
        const char* message;
    };
    // The first two cases remove a required key, one at the top and one nested. The others keep
    // the key but give it the wrong kind: a fraction for an integer, an array for an object, text
    // for a count, an object for an array.
    const std::vector<Case> cases{
        {{"fps"}, nullptr, "No value associated with key \"fps\"."},
        {{"rhythm", "shotBeats"}, nullptr, "No value associated with key \"shotBeats\"."},
        {{"width"}, 1.5, ""},
        {{"rhythm", "shotBeats"}, Json::array(), ""},
        {{"rhythm", "shotBeats", "3"}, "one", ""},
        {{"shots"}, Json::object(), ""},
    };
    for (const Case& c : cases) {
        Json changed = j;
        Json* at = &changed;
        // Stops one key short of the end, because erasing or replacing is done on the parent. For
        // rhythm, shotBeats, 3 the pointer ends on the shotBeats object. Writing i + 1 on the left
        // avoids subtracting from an unsigned size.
        for (std::size_t i = 0; i + 1 < c.path.size(); ++i) at = &(*at)[c.path[i]];
        if (c.replacement.is_null()) at->erase(c.path.back());
        else (*at)[c.path.back()] = c.replacement;
        const std::string error = testing::decodeError<VideoStudy>(changed);
        EXPECT_NE(error, "no error") << c.path.back();
        if (*c.message) {
            EXPECT_EQ(error, c.message);
        }
    }
}

// 1.2345 is halfway between 1.234 and 1.235 and goes up, while its negative goes down to -1.235,
// so the sign does not change the size of the result. 0.0004 is under half a millisecond and
// becomes 0.
TEST(VideoStudyJson, RoundingIsHalvesAwayFromZeroToMilliseconds) {
    EXPECT_EQ(roundStudyValue(1.2345), 1.235);
    EXPECT_EQ(roundStudyValue(-1.2345), -1.235);
    EXPECT_EQ(roundStudyValue(0.0004), 0);
    EXPECT_EQ(roundStudyValue(2), 2);
}

// --- frame measures ------------------------------------------------------------------------

std::vector<std::uint8_t> flatThumbnail(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::vector<std::uint8_t> bgra;
    // The bytes go in as blue, green, red, alpha, the reverse of the parameter order. Swapping
    // them would still pass for greys, and only the pure red check below would notice.
    for (int i = 0; i < VideoStudier::thumbnailPixels; ++i) bgra.insert(bgra.end(), {blue, green, red, 255});
    return bgra;
}

// The expected bins follow from three steps per channel, with red weighing 9, green 3 and blue 1.
// Level 128 falls in the middle step of each, so 9 + 3 + 1 = 13; level 255 gives 18 + 6 + 2 = 26;
// pure red gives 18.
TEST(VideoStudierMeasures, FlatThumbnailsFillOneBin) {
    struct Case {
        std::uint8_t level;
        std::size_t bin;
        double brightness;
    };
    for (const Case& c : {Case{128, 13, 128 / 255.0}, Case{0, 0, 0}, Case{255, 26, 1}}) {
        Frame frame;
        const auto pixels = flatThumbnail(c.level, c.level, c.level);
        VideoStudier::measureThumbnail(pixels.data(), frame);
        // The cast makes a failure print the level as a number; a bare uint8_t would be printed as
        // a character.
        EXPECT_FLOAT_EQ(frame.hist[c.bin], 1) << int(c.level);
        EXPECT_NEAR(frame.brightness, c.brightness, 1e-9);
        EXPECT_NEAR(frame.luma[500], c.brightness, 1e-6);
    }
    Frame red;
    const auto pixels = flatThumbnail(255, 0, 0);
    VideoStudier::measureThumbnail(pixels.data(), red);
    EXPECT_FLOAT_EQ(red.hist[18], 1);
    // Pure red shows the weight of one channel alone: 0.2126 is the red share of Rec. 709 luma. A
    // plain average would give 0.333.
    EXPECT_NEAR(red.brightness, 0.2126, 1e-9);
    EXPECT_EQ(red.mean, (std::array<double, 3>{1, 0, 0}));
}

// A flow field of w x h vectors made by `at(x, y)`.
template <class F>
std::vector<float> flowField(int w, int h, F at) {
    // Vectors are stored row by row with x and y side by side, so a row takes 2 * w floats. That
    // is the row length the calls below pass as the last argument.
    std::vector<float> field(std::size_t(w * h * 2));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto [fx, fy] = at(double(x), double(y));
            field[std::size_t((y * w + x) * 2)] = float(fx);
            field[std::size_t((y * w + x) * 2 + 1)] = float(fy);
        }
    return field;
}

TEST(VideoStudierMeasures, MotionFromAFlowField) {
    const int w = 144, h = 81;
    // Movement comes back as a share of the frame's size, each axis by its own side: -2.88 / 144 =
    // -0.02 and 1.62 / 81 = 0.02.
    const auto drift = flowField(w, h, [](double, double) { return std::pair{-2.88, 1.62}; });
    const std::optional<Motion> moved = VideoStudier::motionFromFlow(drift.data(), w, h, 2 * w);
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->dx, -0.02, 1e-6);
    EXPECT_NEAR(moved->dy, 0.02, 1e-6);
    EXPECT_NEAR(moved->zoom, 0, 1e-3);  // the grid is not quite centred

    // Content spreading out from the centre by 5 %: zoom 0.05; turning by 0.01 radians: rot.
    const auto spread = flowField(w, h, [&](double x, double y) {
        // The vectors grow with the distance from the centre: at x = 82, ten pixels right of 72,
        // the horizontal part is 0.5 pixels, which is 5 % of the distance.
        return std::pair{0.05 * (x - w / 2.0), 0.05 * (y - h / 2.0)};
    });
    EXPECT_NEAR(VideoStudier::motionFromFlow(spread.data(), w, h, 2 * w)->zoom, 0.05, 1e-6);
    const auto turn = flowField(w, h, [&](double x, double y) {
        // Each vector stands at a right angle to the line from the centre: ten pixels to the right
        // of it the content moves 0.1 pixels down, which is a turn of 0.01 radians.
        return std::pair{-0.01 * (y - h / 2.0), 0.01 * (x - w / 2.0)};
    });
    EXPECT_NEAR(VideoStudier::motionFromFlow(turn.data(), w, h, 2 * w)->rot, 0.01, 1e-6);

    // Too small a field, too few finite samples: no motion.
    EXPECT_FALSE(VideoStudier::motionFromFlow(drift.data(), 8, 40, 2 * w));
    // Only the 8 by 5 corner holds usable vectors, 40 of 11664. One NaN component is enough to
    // spoil a vector, even though its other component is 0.
    const auto holes = flowField(w, h, [&](double x, double y) {
        return x < 8 && y < 5 ? std::pair{1.0, 1.0} : std::pair{std::nan(""), 0.0};
    });
    EXPECT_FALSE(VideoStudier::motionFromFlow(holes.data(), w, h, 2 * w));
}

// --- cuts ----------------------------------------------------------------------------------

Frame flatFrame(double time, double level) {
    Frame frame;
    // Levels are rounded to whole bytes, so a measured brightness can differ from the level asked
    // for by up to 0.5 / 255, about 0.002. Level 0.5, for instance, becomes byte 128 and measures
    // 0.502.
    const auto byte = std::uint8_t(std::lround(level * 255));
    const auto pixels = flatThumbnail(byte, byte, byte);
    VideoStudier::measureThumbnail(pixels.data(), frame);
    frame.time = time;
    return frame;
}

// Frames at 30 a second with the grey levels given.
std::vector<Frame> framesOf(const std::vector<double>& levels) {
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < levels.size(); ++i) frames.push_back(flatFrame(double(i) / 30, levels[i]));
    return frames;
}

std::vector<double> repeated(std::initializer_list<std::pair<double, int>> runs) {
    std::vector<double> levels;
    for (const auto& [level, count] : runs) levels.insert(levels.end(), std::size_t(count), level);
    return levels;
}

// A bound names the first frame of the new shot, so twenty frames of one level followed by another
// put it at 20. Changing a run length moves the expected index with it.
TEST(VideoStudierCuts, CutsFadesAndFlashes) {
    struct Case {
        const char* name;
        std::vector<double> levels;
        std::vector<VideoStudier::Bound> bounds;
        std::size_t flashes;
    };
    // Several cases come in pairs that differ in one respect. A single white frame between two
    // levels is a flash, but white that stays is an ordinary cut. A second change at frame 22, two
    // frames after the first, adds no bound. A step of 0.05 is too small, and two frames are too
    // few to cut at all.
    const std::vector<Case> cases{
        {"two frames", {0.2, 0.9}, {{0, "start"}}, 0},
        {"one change", repeated({{0.2, 20}, {0.6, 20}}), {{0, "start"}, {20, "cut"}}, 0},
        {"two changes two frames apart", repeated({{0.2, 20}, {0.6, 2}, {0.3, 20}}),
         {{0, "start"}, {20, "cut"}}, 0},
        {"a white frame", repeated({{0.3, 20}, {1.0, 1}, {0.5, 20}}),
         {{0, "start"}, {20, "flash"}}, 1},
        {"a bright shot", repeated({{0.3, 20}, {1.0, 20}}), {{0, "start"}, {20, "cut"}}, 0},
        {"into black", repeated({{0.5, 20}, {0, 20}}), {{0, "start"}, {20, "fade"}}, 0},
        {"out of black", repeated({{0, 20}, {0.5, 20}}), {{0, "start"}, {20, "fade"}}, 0},
        {"too small a change", repeated({{0.4, 20}, {0.45, 20}}), {{0, "start"}}, 0},
    };
    for (const Case& c : cases) {
        const std::vector<Frame> frames = framesOf(c.levels);
        const VideoStudier::Cuts cuts = VideoStudier::findCuts(frames);
        EXPECT_EQ(cuts.bounds, c.bounds) << c.name;
        EXPECT_EQ(cuts.flashes.size(), c.flashes) << c.name;
        // Flashes are given in seconds while bounds are frame indexes: the white frame 20 at 30 a
        // second is at 0.667.
        if (c.flashes == 1) EXPECT_DOUBLE_EQ(cuts.flashes[0], 20.0 / 30) << c.name;
    }
}

TEST(VideoStudierCuts, ABusyStretchRaisesTheThreshold) {
    // Alternating levels change every frame by 0.3 (a luma distance of 0.48); a change of the
    // same size stands out nowhere, and nothing is cut.
    std::vector<double> levels;
    for (int i = 0; i < 60; ++i) levels.push_back(i % 2 == 0 ? 0.3 : 0.35);
    EXPECT_EQ(VideoStudier::findCuts(framesOf(levels)).bounds.size(), 1u);
}

// --- shots ---------------------------------------------------------------------------------

std::vector<Frame> movingFrames(std::vector<Motion> motions) {
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < motions.size(); ++i) {
        // The picture stays the same grey and frames are 1/15 s apart, so the result can depend
        // only on the motions and the times.
        Frame frame = flatFrame(double(i) / 15, 0.5);
        frame.motion = motions[i];
        frames.push_back(frame);
    }
    return frames;
}

// Motions describe the content and labels describe the camera, so the signs turn round: content
// drifting right, a positive dx, is a pan left, and content drifting down is a tilt up. A single
// frame is static however large its motion. The shake case adds up to no drift at all, so it has
// to be recognised from the jumps between frames.
TEST(VideoStudierShots, CameraLabelsAndFigures) {
    struct Case {
        const char* name;
        std::vector<Motion> motions;
        const char* label;
    };
    const Motion still{0, 0, 0, 0};
    const std::vector<Case> cases{
        {"one motion", {{0.5, 0, 0.5, 0}}, "static"},
        {"still", {still, still, still}, "static"},
        {"push in", std::vector<Motion>(10, {0, 0, 0.01, 0}), "push in"},
        {"pull out", std::vector<Motion>(10, {0, 0, -0.01, 0}), "pull out"},
        {"push in and pan left", std::vector<Motion>(10, {0.01, 0.002, 0.01, 0}),
         "push in + pan left"},
        {"pan right", std::vector<Motion>(10, {-0.01, 0, 0, 0}), "pan right"},
        {"equal totals tilt", std::vector<Motion>(10, {0.01, 0.01, 0, 0}), "tilt up"},
        {"tilt down", std::vector<Motion>(10, {0, -0.01, 0, 0}), "tilt down"},
        {"rotate", std::vector<Motion>(10, {0, 0, 0, 0.02}), "rotate"},
        {"shake", {{0.03, 0, 0, 0}, {-0.03, 0, 0, 0}, {0.03, 0, 0, 0}, {-0.03, 0, 0, 0}},
         "shake"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoStudier::describeCamera(movingFrames(c.motions)).label, c.label) << c.name;

    const auto push = VideoStudier::describeCamera(movingFrames(std::vector<Motion>(10, {0.01, 0, 0.01, 0})));
    // Zooms per frame are added and then raised as an exponent: ten times 0.01 is 0.1, and
    // exp(0.1) is about 1.105, the factor for the whole shot.
    EXPECT_NEAR(push.zoom, std::exp(0.1), 1e-12);
    // Ten frames 1/15 s apart: 0.6 s; the drift of 0.1 is -1/6 per second (the camera's way).
    EXPECT_NEAR(push.pan[0], -0.1 / 0.6, 1e-12);
    const auto none = VideoStudier::describeCamera({});
    EXPECT_EQ(none.label, "static");
    // Zoom is a factor, so no change is 1 and not 0, also when there are no frames.
    EXPECT_EQ(none.zoom, 1);
}

TEST(VideoStudierShots, DominantColours) {
    // Builds four equal frames, each with half its pixels in either bin, so the share over the
    // whole shot is the same as in one frame. The two bins must differ, or the total would be only
    // a half.
    auto split = [](int first, int second) {
        std::vector<Frame> frames(4);
        frames[0].hist[std::size_t(first)] = 0.5f;
        frames[0].hist[std::size_t(second)] = 0.5f;
        for (std::size_t i = 1; i < frames.size(); ++i) frames[i] = frames[0];
        return frames;
    };
    // Colours come from the bin and not from the pixels: steps 0, 1 and 2 of a channel are written
    // 00, 7F and FE. White therefore appears as #FEFEFE.
    EXPECT_EQ(VideoStudier::findColors(framesOf({0, 0, 0})), std::vector<std::string>{"#000000"});
    EXPECT_EQ(VideoStudier::findColors(split(26, 13)),
              (std::vector<std::string>{"#7F7F7F", "#FEFEFE"}));  // equal: the lower bin first
    std::vector<Frame> small = split(26, 5);
    for (Frame& frame : small) {
        frame.hist[26] = 0.96f;
        frame.hist[5] = 0.04f;
    }
    // A colour covering 4 % of the shot is left out of the list.
    EXPECT_EQ(VideoStudier::findColors(small), std::vector<std::string>{"#FEFEFE"});
}

TEST(VideoStudierShots, ShotsFromBoundsWithBeatOffsets) {
    const std::vector<Frame> frames = framesOf(repeated({{0.2, 30}, {0.8, 30}}));
    // Index 60 is one past the last of the sixty frames, so that bound starts no shot and two
    // shots are expected from three bounds.
    const std::vector<VideoStudier::Bound> bounds{{0, "start"}, {30, "cut"}, {60, "cut"}};
    const std::vector<double> beats{0.25, 0.75, 1.25};
    const auto shots = VideoStudier::makeShots(frames, bounds, 2.0021, beats);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].index, 0);
    EXPECT_EQ(shots[0].boundary, "start");
    EXPECT_EQ(shots[0].end, 1);
    EXPECT_EQ(shots[1].start, 1);
    // The last shot ends at the duration passed in, rounded from 2.0021 to milliseconds, and not
    // at the time of the last frame.
    EXPECT_EQ(shots[1].end, 2.002);
    EXPECT_EQ(shots[1].boundary, "cut");
    // 1.0 lies between 0.75 and 1.25: the earlier beat, a positive offset.
    EXPECT_EQ(shots[1].beatOffset, 0.25);
    // The offset is the shot's start minus the nearest beat, so it is negative when the shot comes
    // early: 0 - 0.25 = -0.25.
    EXPECT_EQ(shots[0].beatOffset, -0.25);
    EXPECT_NEAR(shots[1].brightness, 0.8, 0.002);
    EXPECT_EQ(shots[1].camera, "static");
    EXPECT_TRUE(shots[1].elements.empty());
    // Without beats the offset is absent, not 0, since 0 would mean a shot exactly on a beat.
    EXPECT_FALSE(VideoStudier::makeShots(frames, bounds, 2, {})[0].beatOffset);
}

// --- rhythm --------------------------------------------------------------------------------

std::vector<VideoStudy::Shot> shotsAt(std::vector<double> starts, double end) {
    std::vector<VideoStudy::Shot> shots;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        VideoStudy::Shot shot;
        shot.index = std::int64_t(i);
        shot.start = starts[i];
        // Each shot ends where the next begins, which leaves no gaps, and the last one takes the
        // given end. The starts must be in rising order.
        shot.end = i + 1 < starts.size() ? starts[i + 1] : end;
        shots.push_back(shot);
    }
    return shots;
}

TEST(VideoStudierRhythm, FiguresAndSummary) {
    // At 120 BPM: 1.0 s is 2 beats, 1.1 s 2.25 beats, 0.6 s 1.25 beats.
    const auto shots = shotsAt({0, 1, 2.1, 2.7}, 3.7);
    const std::vector<double> beats{0, 0.5, 1.07, 1.5, 2.171, 2.5, 3};
    const std::vector<double> accents{1.0};
    const std::vector<double> flashes{2.7};
    const VideoStudy::Rhythm rhythm =
        VideoStudier::summarizeRhythm(shots, flashes, beats, accents, {}, 120, 3.7);
    // Lengths are counted to the nearest quarter beat: 1.1 s is 2.2 beats and goes under "2.25",
    // 0.6 s is 1.2 and goes under "1.25". The two shots of 1 s share the key "2".
    EXPECT_EQ(rhythm.shotBeats, (std::map<std::string, std::int64_t>{{"2", 2}, {"2.25", 1},
                                                                     {"1.25", 1}}));
    EXPECT_EQ(rhythm.medianShotBeats, 2);
    // 1 is 0.07 from a beat (on it); 2.1 is 0.071 away (not); 2.7 is 0.2 away.
    EXPECT_EQ(rhythm.cutsOnBeat, 0.333);
    EXPECT_EQ(rhythm.cutsOnAccents, 0.25);
    EXPECT_EQ(rhythm.summary,
              "4 shots in 3.7 s (one every 0.93 s), music at 120 BPM; a shot lasts 2 beats "
              "typically; 33 % of cuts land on a beat; 1 white flash between shots");
}

TEST(VideoStudierRhythm, SummariesOfOneShotNoMusicAndSeveralFlashes) {
    const auto one = shotsAt({0}, 2);
    const std::vector<double> twoBeats{0.5, 1}, accent{0.5};
    const auto single = VideoStudier::summarizeRhythm(one, {}, twoBeats, accent, {}, 120, 2);
    // One shot has no cuts, so the share must come out as 0 instead of a division by zero.
    EXPECT_EQ(single.cutsOnBeat, 0);
    EXPECT_EQ(single.cutsOnAccents, 0);
    // Finding the text at position 0 means the summary begins with it. The plural stays even for
    // one shot.
    EXPECT_EQ(single.summary.rfind("1 shots in ", 0), 0u) << single.summary;
    EXPECT_NE(single.summary.find("lasts 4 beats"), std::string::npos) << single.summary;

    const std::vector<double> flashes{0.5, 1.5};
    // A tempo of 0 stands for no music: lengths in beats cannot be worked out, so the map stays
    // empty, the median is 0 and the summary drops the music and beat parts.
    const auto silent = VideoStudier::summarizeRhythm(shotsAt({0, 1}, 2), flashes, {}, {}, {}, 0, 2);
    EXPECT_TRUE(silent.shotBeats.empty());
    EXPECT_EQ(silent.medianShotBeats, 0);
    EXPECT_EQ(silent.summary, "2 shots in 2.0 s (one every 1.00 s); 2 white flashes between shots");

    const std::vector<double> beats{0, 0.5, 1};
    // Each shot lasts 0.5 s, one beat at 120 BPM, and both cuts fall on beats. This checks the
    // singular "1 beat" and the full 100 %.
    const auto beat = VideoStudier::summarizeRhythm(shotsAt({0, 0.5, 1}, 1.5), {}, beats, {}, {}, 120, 1.5);
    EXPECT_EQ(beat.medianShotBeats, 1);
    EXPECT_NE(beat.summary.find("a shot lasts 1 beat typically; 100 % of cuts"),
              std::string::npos)
        << beat.summary;
    const auto none = VideoStudier::summarizeRhythm({}, {}, {}, {}, {}, 0, 3);
    // With no shots the average is still printed, as if there were one: 3.0 s over 1 and not over
    // 0.
    EXPECT_EQ(none.summary, "0 shots in 3.0 s (one every 3.00 s)");
}

}  // namespace
}  // namespace pelmora
