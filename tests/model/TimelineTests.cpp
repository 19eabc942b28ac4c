/*
 * Pins down how timelines, tracks and clips are written to and read from JSON, what counts as
 * equal, and what the lookups answer on empty, unflagged or duplicated input. Small builders make
 * the input, and fullClip sets a clip's optional parts so that key counts and equality can be
 * checked with them present as well as absent. The record tests encode and decode, partly through
 * text, then compare values, hashes and text. The lookup tests call the timeline's own methods and
 * also check that a copy taken beforehand stays unchanged.
 */
#include <gtest/gtest.h>

#include "model/Json.h"
#include "model/Timeline.h"
#include "support/JsonRoundTrip.h"

namespace pelmora {
namespace {

using testing::decodeError;

// The media id is random, so two calls with the same arguments give unequal clips; a test that
// needs an equal clip has to copy one.
Clip timelineClip(double start, double duration) {
    Clip c;
    c.layer.name = "Shot";
    c.layer.content = LayerContent::video(MediaContent{Uuid::random()});
    c.layer.frame = {{0, 0}, {1080, 1920}};
    c.start = start;
    c.duration = duration;
    return c;
}

Track timelineTrack(TrackKind kind, std::vector<Clip> clips, bool isMain = false) {
    Track t;
    t.kind = kind;
    t.clips = std::move(clips);
    t.isMain = isMain;
    return t;
}

// Goes through text so that later checks see what a reader would see, not the Json object the
// encoder built.
Json timelineRoundTrip(const Json& j) {
    return json::parse(json::dump(j));
}

// Sets twelve optional parts on top of the twelve plain keys, which gives the 24 in the key count
// test. Two of them are present yet look empty: behindSubject is false and motionOutOptions has
// nothing set. Both must stay distinct from absent.
Clip fullClip() {
    Clip c = timelineClip(1.5, 4);
    c.trimIn = 0.25;
    c.speed = 2;
    c.volume = 0.5;
    c.fadeIn = 0.1;
    c.fadeOut = 0.2;
    c.transition = Transition{TransitionKind::zoomThrough, 0.4};
    c.motionIn = MotionPreset::pop;
    c.motionOut = MotionPreset::slideDown;
    c.kenBurns = true;
    c.keyframes = std::vector<ClipKeyframe>{{Uuid::random(), 1, {5, 6}, 2, 30, 0.5, Curve::hold()}};
    c.motionLoop = LoopMotion::float_;
    c.motionInDuration = 0.3;
    c.motionOutDuration = 0.45;
    c.motionInOptions =
        MotionOptions{Curve::spring(0.6), 1.2, TextUnit::word, TextOrder::random, 0.3};
    c.motionOutOptions = MotionOptions{};
    c.speedRamp = SpeedRamp::makePreset("punch", 0.4);
    c.echo = Echo{3, 0.08, 0.6};
    c.duck = Duck{-12};
    c.behindSubject = false;
    c.voice = VoiceClean{0.7};
    return c;
}

TEST(TimelineRecord, DefaultTimelineAndItsJson) {
    Timeline t = Timeline::makeDefault();
    ASSERT_EQ(t.tracks.size(), 1u);
    const Track& main = t.tracks[0];
    EXPECT_EQ(main.kind, TrackKind::video);
    EXPECT_TRUE(main.isMain);
    EXPECT_FALSE(main.isMuted || main.isHidden || main.isLocked);
    EXPECT_TRUE(main.clips.empty());
    EXPECT_EQ(t.fps, 30);
    EXPECT_FALSE(t.motionBlur);
    EXPECT_FALSE(t.canvas);
    EXPECT_TRUE(t.markers.empty());
    // Track ids are fresh per call, so the expected JSON below has to be built from this
    // timeline's own id.
    EXPECT_NE(Timeline::makeDefault().tracks[0].id, main.id);

    EXPECT_EQ(
        json::dump(json::encode(t)),
        R"({"fps":30,"markers":[],"tracks":[{"clips":[],"id":")" + main.id.toString() +
            R"(","isHidden":false,"isLocked":false,"isMain":true,"isMuted":false,"kind":"video"}]})");
}

TEST(TimelineRecord, FullTimelineRoundTripsThroughText) {
    Timeline t = Timeline::makeDefault();
    t.tracks.edit(0, [](Track& tr) { tr.clips = {timelineClip(0, 2), fullClip()}; });
    t.tracks.push_back(timelineTrack(TrackKind::caption, {timelineClip(1, 1)}));
    Track audio = timelineTrack(TrackKind::audio, {});
    audio.isMuted = audio.isHidden = audio.isLocked = true;
    t.tracks.push_back(audio);
    t.fps = 60;
    t.motionBlur = false;
    // Out of time order and with one empty name, so sorting or dropping markers while reading
    // would show up as a difference.
    t.markers = {{Uuid::random(), 2.5, "Drop"}, {Uuid::random(), 0, ""}};

    for (CanvasFill fill :
         {CanvasFill::black(), CanvasFill::blur(), CanvasFill::color({0.1, 0.2, 0.3, 0.4})}) {
        t.canvas = fill;
        const std::string text = json::dump(json::encode(t));
        const Timeline back = json::decode<Timeline>(json::parse(text));
        EXPECT_EQ(back, t);
        EXPECT_EQ(hashValue(back), hashValue(t));
        // Encoding the decoded value again must give the same text, so saving an unchanged
        // timeline does not alter it.
        EXPECT_EQ(json::dump(json::encode(back)), text);
    }
    // A fill is an object with its case as the key; the colour sits under "_0", and a case without
    // a payload keeps an empty object.
    EXPECT_EQ(json::dump(json::encode(CanvasFill::color({0, 0, 0, 1}))),
              R"({"color":{"_0":{"a":1,"b":0,"g":0,"r":0}}})");
    EXPECT_EQ(json::dump(json::encode(CanvasFill::black())), R"({"black":{}})");
}

TEST(TimelineRecord, PlainClipWritesTwelveKeys) {
    Clip c = timelineClip(0, 3);
    Json j = json::encode(c);
    EXPECT_EQ(j.size(), 12u);
    for (const char* key : {"id", "layer", "start", "duration", "trimIn", "speed", "volume",
                            "fadeIn", "fadeOut", "motionIn", "motionOut", "kenBurns"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_EQ(j["motionIn"], "none");
    EXPECT_EQ(json::decode<Clip>(timelineRoundTrip(j)), c);

    // One optional set moves the count from 12 to 13; inside it, the unset name is left out in the
    // same way.
    c.speedRamp = SpeedRamp{{{0, 1}, {1, 2}}, std::nullopt};
    j = json::encode(c);
    EXPECT_EQ(j.size(), 13u);
    EXPECT_EQ(json::dump(j["speedRamp"]), R"({"points":[{"at":0,"speed":1},{"at":1,"speed":2}]})");

    Json full = timelineRoundTrip(json::encode(fullClip()));
    EXPECT_EQ(full.size(), 24u);
    EXPECT_EQ(full["motionLoop"], "float");
    // Options with nothing set still write an object. Leaving it out would decode as no options at
    // all, which compares unequal.
    EXPECT_EQ(json::dump(full["motionOutOptions"]), "{}");

    // JSON has no number for infinity, so encoding throws instead of writing something a reader
    // could not take back.
    Clip notFinite = timelineClip(0, 3);
    notFinite.duration = std::numeric_limits<double>::infinity();
    EXPECT_THROW(json::encode(notFinite), JsonEncodeError);
}

TEST(TimelineRecord, OptionalAndRequiredKeys) {
    const Clip c = timelineClip(0, 3);
    const Json clip = json::encode(c);
    Json noBehind = clip;
    // behindSubject is an optional bool, so EXPECT_FALSE asks whether it holds no value; a stored
    // false would fail here.
    noBehind["behindSubject"] = nullptr;
    EXPECT_FALSE(json::decode<Clip>(noBehind).behindSubject);
    Json extra = clip;
    extra["unknown"] = 1;
    EXPECT_EQ(json::decode<Clip>(extra), c);

    for (const char* key : {"kenBurns", "id", "layer", "motionOut"}) {
        Json missing = clip;
        missing.erase(key);
        EXPECT_THROW(json::decode<Clip>(missing), JsonDecodeError) << key;
    }
    Json badEnum = clip;
    badEnum["motionIn"] = "Fade";
    EXPECT_THROW(json::decode<Clip>(badEnum), JsonDecodeError);

    const Json timeline = json::parse(R"({"fps":24,"markers":[],"tracks":[]})");
    Timeline t = json::decode<Timeline>(timeline);
    EXPECT_FALSE(t.canvas);
    EXPECT_FALSE(t.motionBlur);
    EXPECT_EQ(t.fps, 24);
    Json noMarkers = timeline;
    noMarkers.erase("markers");
    EXPECT_THROW(json::decode<Timeline>(noMarkers), JsonDecodeError);
    // fps is a whole number: 29.97 must not turn into 29, nor 0.5 into 0.
    for (double fps : {29.97, 0.5}) {
        Json fractional = timeline;
        fractional["fps"] = fps;
        EXPECT_THROW(json::decode<Timeline>(fractional), JsonDecodeError) << fps;
    }
    Json echo = json::parse(R"({"count":2.5,"delay":0.1,"decay":0.5})");
    EXPECT_THROW(json::decode<Echo>(echo), JsonDecodeError);
    // The other keys are valid, so the unknown kind is what makes this fail.
    EXPECT_THROW(
        json::decode<Track>(json::parse(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
                                        R"("kind":"music","clips":[],"isMuted":false,)"
                                        R"("isHidden":false,"isLocked":false,"isMain":true})")),
        JsonDecodeError);
    EXPECT_TRUE(json::decode<MotionOptions>(json::parse("{}")).isDefault());
}

TEST(TimelineRecord, CanvasFillKeyedForm) {
    struct Case {
        const char* text;
        std::optional<CanvasFill> fill;  // none: fails with the keyed-enum message
    };
    // Only known case keys are counted. {"black":{},"other":1} has one and reads as black; black
    // with blur has two, while {} and gradient have none, so those fail with the count message.
    const Case cases[] = {
        {R"({"blur":{}})", CanvasFill::blur()},
        {R"({"black":{},"other":1})", CanvasFill::black()},
        {R"({"color":{"_0":{"r":1,"g":0.5,"b":0,"a":1}}})", CanvasFill::color({1, 0.5, 0, 1})},
        {R"({"black":{},"blur":{}})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"gradient":{}})", std::nullopt},
    };
    for (const Case& c : cases) {
        Json j = json::parse(c.text);
        if (c.fill)
            EXPECT_EQ(json::decode<CanvasFill>(j), *c.fill) << c.text;
        else
            EXPECT_EQ(decodeError<CanvasFill>(j), "Invalid number of keys found, expected one.")
                << c.text;
    }
    // One case key is found here, so the failure comes from the absent "_0" rather than the key
    // count.
    EXPECT_THROW(json::decode<CanvasFill>(json::parse(R"({"color":{}})")), JsonDecodeError);
    // canvas may be left out, but a malformed one fails the whole timeline instead of being read
    // as unset.
    Json t = json::parse(R"({"fps":30,"markers":[],"tracks":[],"canvas":{"black":{},"blur":{}}})");
    EXPECT_THROW(json::decode<Timeline>(t), JsonDecodeError);
}

TEST(TimelineRecord, EqualityAndHashCoverEveryMember) {
    // Starts from fullClip because several changes reach through optionals with ->, which needs
    // them set. Each new value must also differ from fullClip's, as echo count 4 does from 3.
    const Clip base = fullClip();
    std::vector<std::function<void(Clip&)>> changes = {
        [](Clip& c) { c.layer.name = "Other"; },
        [](Clip& c) { c.start += 1; },
        [](Clip& c) { c.volume = 1; },
        [](Clip& c) { c.transition->kind = TransitionKind::fade; },
        [](Clip& c) { c.keyframes->front().curve.reset(); },
        [](Clip& c) { c.motionOutOptions.reset(); },  // absent differs from all-absent options
        [](Clip& c) { c.speedRamp->name.reset(); },
        [](Clip& c) { c.echo->count = 4; },
        [](Clip& c) { c.behindSubject.reset(); },  // absent differs from false
        [](Clip& c) { c.voice->amount = 0.2; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        Clip changed = base;
        changes[i](changed);
        EXPECT_FALSE(changed.isEqual(base)) << i;
        EXPECT_NE(hashValue(changed), hashValue(base)) << i;
    }
    EXPECT_TRUE(Clip(base).isEqual(base));
    EXPECT_NE(CanvasFill::black(), CanvasFill::color({0, 0, 0, 1}));
    EXPECT_NE(hashValue(CanvasFill::black()), hashValue(CanvasFill::blur()));
    // -0.0 == 0.0 although their bits differ, so equal colours must hash alike; hashing the raw
    // bits would break this.
    EXPECT_EQ(hashValue(CanvasFill::color({-0.0, 0, 0, 1})),
              hashValue(CanvasFill::color({0, 0, 0, 1})));
    Clip anotherID = base;
    anotherID.id = Uuid::random();
    EXPECT_NE(anotherID, base);
}

TEST(TimelineRecord, TrackKindTable) {
    struct Case {
        TrackKind kind;
        const char* raw;
        const char* title;
        const char* symbol;
        bool visual;
    };
    // The title is not always the capitalised raw value: caption reads "Captions", and the plural
    // is rejected as a raw value below.
    const Case cases[] = {
        {TrackKind::video, "video", "Video", "film", true},
        {TrackKind::overlay, "overlay", "Overlay", "square.on.square", true},
        {TrackKind::text, "text", "Text", "textformat", true},
        {TrackKind::audio, "audio", "Audio", "waveform", false},
        {TrackKind::caption, "caption", "Captions", "captions.bubble", true},
        {TrackKind::camera, "camera", "Camera", "camera.viewfinder", false},
    };
    ASSERT_EQ(allCases<TrackKind>().size(), std::size(cases));
    for (const Case& c : cases) {
        EXPECT_EQ(getRawValue(c.kind), c.raw);
        EXPECT_EQ(parseRawValue<TrackKind>(c.raw), c.kind);
        EXPECT_EQ(getTitle(c.kind), c.title);
        EXPECT_EQ(getSymbol(c.kind), c.symbol);
        EXPECT_EQ(isVisual(c.kind), c.visual);
    }
    EXPECT_FALSE(parseRawValue<TrackKind>("Video"));
    EXPECT_FALSE(parseRawValue<TrackKind>("captions"));
}

TEST(TimelineLookups, LocateFindAndMainTrack) {
    Timeline t;
    // Index 0 comes back even with no tracks, so a caller has to check that tracks is not empty
    // before indexing with it.
    EXPECT_EQ(t.findMainTrackIndex(), 0u);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_FALSE(t.locateClip(Uuid::random()));
    t.clearBehindSubject(Uuid::random());
    t.packMainTrack();  // no tracks: nothing to pack, nothing indexed
    EXPECT_TRUE(t.tracks.empty());

    EXPECT_TRUE(Timeline::makeDefault().isEmpty());
    Clip target = timelineClip(0, 1);
    target.behindSubject = true;
    // The main flag sits on the overlay in second place, so finding it shows that the flag
    // decides, not the kind or the position. target appears twice in the third track, giving two
    // clips with one id; the lookup answers with the first, track 2, clip 1.
    t.tracks = {timelineTrack(TrackKind::video, {}),
                timelineTrack(TrackKind::overlay, {timelineClip(0, 1)}, true),
                timelineTrack(TrackKind::text, {timelineClip(0, 1), target, target})};
    EXPECT_EQ(t.findMainTrackIndex(), 1u);
    EXPECT_FALSE(t.isEmpty());
    EXPECT_EQ(t.locateClip(target.id), (ClipLocation{2, 1}));
    EXPECT_EQ(t.findClip(target.id), target);
    EXPECT_FALSE(t.findClip(Uuid::random()));

    const Timeline before = t;
    t.clearBehindSubject(target.id);
    // Only the first match is cleared. These checks ask whether the optional holds a value, so
    // clearing means resetting it, not storing false.
    EXPECT_FALSE(t.tracks[2].clips[1].behindSubject);
    EXPECT_TRUE(t.tracks[2].clips[2].behindSubject);
    EXPECT_TRUE(before.tracks[2].clips[1].behindSubject);  // the copy is untouched
    // Copies of a timeline share their tracks, and a change detaches just the track it touches:
    // track 2 differs now, while track 1 is still shared by both.
    EXPECT_TRUE(t.tracks.sharesElement(before.tracks, 1));

    // Without a flagged track the answer falls back to index 0.
    t.tracks.edit(1, [](Track& tr) { tr.isMain = false; });
    EXPECT_EQ(t.findMainTrackIndex(), 0u);
    Timeline onlyEmptyMain;
    onlyEmptyMain.tracks = {timelineTrack(TrackKind::audio, {}),
                            timelineTrack(TrackKind::video, {timelineClip(0, 1)})};
    EXPECT_FALSE(onlyEmptyMain.isEmpty());  // a clip on a track that is not main counts
}

TEST(TimelineLookups, EnsureMainTrackGivesATimelineWithoutTracksOne) {
    Timeline bare;
    EXPECT_EQ(bare.ensureMainTrack(), 0u);
    ASSERT_EQ(bare.tracks.size(), 1u);
    EXPECT_TRUE(bare.tracks[0].isMain);
    EXPECT_EQ(bare.tracks[0].kind, TrackKind::video);
    EXPECT_TRUE(bare.tracks[0].clips.empty());

    // Tracks that exist are left as they are, with or without a main one.
    Timeline marked;
    marked.tracks = {timelineTrack(TrackKind::audio, {}),
                     timelineTrack(TrackKind::video, {}, true)};
    Timeline unmarked;
    unmarked.tracks = {timelineTrack(TrackKind::overlay, {timelineClip(0, 1)})};
    // auto copies each pair, so ensureMainTrack may change timeline freely. For unmarked it
    // returns 0 and leaves isMain unset, so the result is an index to use, not proof that the
    // track carries the flag.
    for (auto [timeline, index] : {std::pair{marked, 1u}, std::pair{unmarked, 0u}}) {
        const Timeline before = timeline;
        EXPECT_EQ(timeline.ensureMainTrack(), index);
        EXPECT_EQ(timeline, before);
    }
}

}  // namespace
}  // namespace pelmora
