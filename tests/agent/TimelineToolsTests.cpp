// The timeline and clip tools against a real editor.

#include "agent/CoreToolFixture.h"

namespace pelmora::testing {
namespace {

// Opens a known montage and reads the result back from the editor. The accessors need an open
// project, and the two track accessors also need that track to exist, as they index without a
// check.
class TimelineToolsTest : public CoreToolTest {
protected:
    // A 1080 x 1920 montage: three 2 s videos on the main track and two captions.
    void openMontage() {
        Project project = makeMontageProject();
        Track& main = project.timeline.tracks.mutableAt(0);
        // The videos start at 0, 2 and 4 and end at 6 without gaps; the captions cover 0 to 1 and
        // 1 to 2. The times and counts in the tests below rest on this layout.
        for (int i = 0; i < 3; ++i) main.clips.push_back(makeVideoClip(2.0 * i, 2));
        project.timeline.tracks.push_back(
            makeTrack(TrackKind::caption, {makeCaptionClip(0, 1), makeCaptionClip(1, 1)}));
        open(project);
    }
    const Track& mainTrack() { return editor().getProject().timeline.tracks[0]; }
    const Track& captionTrack() { return editor().getProject().timeline.tracks[1]; }
    // Returns a copy, which later edits leave as it was. The id must name a clip on the timeline,
    // since the result of the search is dereferenced unchecked.
    Clip clip(const Uuid& id) { return *editor().getProject().timeline.findClip(id); }
};

TEST_F(TimelineToolsTest, AddToTimelinePlacesALibraryAsset) {
    openMontage();
    Asset picture = Asset::make(AssetKind::image, "Logo", "logo.png");
    picture.pixelWidth = 200;
    picture.pixelHeight = 100;
    app->getLibrary().setAssets({picture});

    // Two different refusals: a well-formed id the library does not hold gets the tool's own
    // message, while a number in place of a text is named together with the value that was passed.
    EXPECT_EQ(call("add_to_timeline", {{"asset_id", Uuid::random().toString()}}).text,
              "unknown asset_id");
    EXPECT_EQ(call("add_to_timeline", {{"asset_id", 5}}).text,
              "add_to_timeline: asset_id must be a text, not 5.");

    const Json added =
        callJSON("add_to_timeline",
                 {{"asset_id", picture.id.toString()}, {"track", "overlay"}, {"start", 1.5}});
    ASSERT_EQ(added["clip_ids"].size(), 1u);
    const Uuid overlayID = *Uuid::parse(added["clip_ids"][0].get<std::string>());
    // The clip is looked up by the returned id rather than by a track index, so the test does not
    // depend on where the overlay track is inserted.
    const auto at = editor().getProject().timeline.locateClip(overlayID);
    ASSERT_TRUE(at);
    EXPECT_EQ(editor().getProject().timeline.tracks[at->trackIndex].kind, TrackKind::overlay);
    EXPECT_EQ(clip(overlayID).start, 1.5);

    // "audio" is not read: the picture goes into the main track as without a track.
    const Json main =
        callJSON("add_to_timeline",
                 {{"asset_id", picture.id.toString()}, {"track", "audio"}, {"start", 100}});
    // The three videos end at 6, so a picture asked for at 100 comes after them, at index 3.
    EXPECT_EQ(mainTrack().clips.size(), 4u);
    EXPECT_EQ(mainTrack().clips[3].id.toString(), main["clip_ids"][0]);
}

TEST_F(TimelineToolsTest, AddToTimelineGivesATimelineWithoutTracksItsMainTrack) {
    Project project = makeMontageProject();
    project.timeline.tracks.clear();
    open(project);
    Asset picture = Asset::make(AssetKind::image, "Logo", "logo.png");
    app->getLibrary().setAssets({picture});
    callJSON("add_to_timeline", {{"asset_id", picture.id.toString()}});
    // The project was opened with no tracks, so this has to stop the test before mainTrack()
    // indexes an empty list.
    ASSERT_EQ(editor().getProject().timeline.tracks.size(), 1u);
    EXPECT_TRUE(mainTrack().isMain);
    EXPECT_EQ(mainTrack().clips.size(), 1u);
}

TEST_F(TimelineToolsTest, AddTextClipSizesAndPlacesTheTitle) {
    // One call and what the title must look like after it. The centre and the size are in canvas
    // pixels, while the `size` argument is a share of the canvas height: 0.1 of 1920 is 192.
    struct Case {
        Json arguments;
        double centreY;
        double size;
        RGBA fill;
        MotionPreset entrance;
    };
    const RGBA white{1, 1, 1, 1};
    // Top, centre and bottom are 0.18, 0.5 and 0.8 of the height: 345.6, 960 and 1536. The last
    // case passes a position, a colour and an animation that are not recognised; they fall back to
    // the defaults instead of failing the call.
    const std::vector<Case> cases{
        {{{"text", "Hello"}}, 960, 96, white, MotionPreset::pop},
        {{{"text", "Top"}, {"position", "top"}, {"size", 0.1}},
         345.6,
         192,
         white,
         MotionPreset::pop},
        {{{"text", "Low"}, {"position", "bottom"}, {"color", "#FFD60A"}, {"animation", "fade"}},
         1536,
         96,
         *RGBA::parseHex("#FFD60A"),
         MotionPreset::fade},
        {{{"text", "Odd"}, {"position", "middle"}, {"color", "yellow"}, {"animation", "wobble"}},
         960,
         96,
         white,
         MotionPreset::pop},
    };
    for (const Case& c : cases) {
        openMontage();
        // No case passes a start or a duration, so the title begins at the playhead and lasts the
        // default 3 s.
        editor().setPlayhead(1);
        const Json answer = callJSON("add_text_clip", c.arguments);
        const Clip title = clip(*Uuid::parse(answer["clip_id"].get<std::string>()));
        const auto* content = title.layer.content.get<LayerContent::Text>();
        // `get` gives a null pointer when the layer holds another kind of content, so the test
        // must end here before the fields are read.
        ASSERT_TRUE(content);
        EXPECT_EQ(content->text, c.arguments["text"]);
        EXPECT_NEAR(title.layer.frame.midY(), c.centreY, 1e-9) << c.arguments;
        EXPECT_DOUBLE_EQ(content->style.size, c.size);
        EXPECT_EQ(content->style.fontName, "Avenir Next");
        EXPECT_EQ(content->style.weight, FontWeight::heavy);
        EXPECT_EQ(content->style.fill, Fill::color(c.fill));
        EXPECT_EQ(title.motionIn, c.entrance);
        EXPECT_EQ(title.start, 1);
        EXPECT_EQ(title.duration, 3);
        // One call leaves two history entries, the insertion and then the placing. Reopening the
        // montage for each case keeps the entries of earlier cases out of this list.
        EXPECT_EQ(history(), (std::vector<std::string>{"Add text", "Position"}));
        app->closeEditor();
    }
}

TEST_F(TimelineToolsTest, AddTextClipStartsAtTheGivenTime) {
    openMontage();
    // An empty text is accepted and still makes a clip. The given start also moves the playhead,
    // as the last check shows.
    const Json answer =
        callJSON("add_text_clip", {{"text", ""}, {"start", 4.5}, {"duration", 1.25}});
    const Clip title = clip(*Uuid::parse(answer["clip_id"].get<std::string>()));
    EXPECT_EQ(title.start, 4.5);
    EXPECT_EQ(title.duration, 1.25);
    EXPECT_EQ(title.layer.content.get<LayerContent::Text>()->text, "");
    EXPECT_EQ(editor().getPlayhead(), 4.5);
}

TEST_F(TimelineToolsTest, SplitAtCutsOneClipOrEveryClipUnderTheTime) {
    openMontage();
    const Uuid second = mainTrack().clips[1].id;
    // The second video covers 2 to 4, so a cut at 3 falls inside it and turns three clips into
    // four.
    Json timeline = callJSON("split_at", {{"time", 3}, {"clip_id", second.toString()}});
    EXPECT_EQ(mainTrack().clips.size(), 4u);
    // The answer is the whole timeline after the cut, in the same form get_project gives. Asking
    // for the project adds no history entry.
    EXPECT_EQ(timeline, callJSON("get_project")["timeline"]);
    EXPECT_EQ(history(), std::vector<std::string>{"Split"});

    // An id that names no clip cuts nothing and says so.
    EXPECT_EQ(call("split_at", {{"time", 0.5}, {"clip_id", Uuid::random().toString()}}).text
                  .substr(0, 26),
              "split_at: unknown clip_id ");
    EXPECT_EQ(history(), std::vector<std::string>{"Split"});
    // Not a UUID: every clip under the time is cut, the caption above too.
    callJSON("split_at", {{"time", 0.5}, {"clip_id", "first"}});
    // 0.5 falls in the first video and the first caption, so the main track goes from four clips
    // to five and the captions from two to three.
    EXPECT_EQ(mainTrack().clips.size(), 5u);
    EXPECT_EQ(captionTrack().clips.size(), 3u);
}

// Texts that are no ids and ids of no clip are skipped, and nothing going is still "Deleted.".
TEST_F(TimelineToolsTest, DeleteClipsSkipsMalformedIdsAndIdsOfNoClip) {
    openMontage();
    const Uuid first = mainTrack().clips[0].id;
    EXPECT_EQ(call("delete_clips", {{"clip_ids", Json::array({"nope", "first"})}}).text,
              "Deleted.");
    EXPECT_EQ(call("delete_clips", {{"clip_ids", Json::array()}}).text, "Deleted.");
    const std::string stray = Uuid::random().toString();
    EXPECT_EQ(call("delete_clips", {{"clip_ids", Json::array({"nope", stray})}}).text, "Deleted.");
    // A wrong entry within the list is skipped, but an argument that is no list at all is refused.
    EXPECT_EQ(call("delete_clips", {{"clip_ids", "nope"}}).text,
              "delete_clips: clip_ids must be a list, not \"nope\".");
    // None of the calls so far removed a clip, so none may leave an entry that undo would step
    // through without effect.
    EXPECT_TRUE(history().empty());
    EXPECT_EQ(mainTrack().clips.size(), 3u);

    // A malformed entry does not hold back the valid id next to it.
    EXPECT_EQ(call("delete_clips", {{"clip_ids", Json::array({"nope", first.toString()})}}).text,
              "Deleted.");
    EXPECT_EQ(history(), std::vector<std::string>{"Delete clip"});
    // Guards the index below. The clip now at the front is the one that started at 2.
    ASSERT_EQ(mainTrack().clips.size(), 2u);
    EXPECT_EQ(mainTrack().clips[0].start, 0);  // the gap closed
    EXPECT_TRUE(editor().getSelectedClips().empty());
}

TEST_F(TimelineToolsTest, UpdateClipAppliesItsFieldsWithTheirClamps) {
    // `check` looks at the clip after the call, and `entries` lists the expected history names in
    // order, which shows how one call is split into several edits.
    struct Case {
        Json arguments;
        std::function<void(const Clip&)> check;
        std::vector<std::string> entries;
    };
    const std::vector<Case> cases{
        {{{"duration", 0}}, [](const Clip& c) { EXPECT_EQ(c.duration, 0.1); }, {"Agent"}},
        {{{"trim_in", -3}, {"volume", -1}, {"fade_in", 0.5}, {"opacity", 1.5}},
         [](const Clip& c) {
             // Trim and volume stop at 0 from below, while an opacity of 1.5 is stored as given.
             EXPECT_EQ(c.trimIn, 0);
             EXPECT_EQ(c.volume, 0);
             EXPECT_EQ(c.fadeIn, 0.5);
             EXPECT_EQ(c.layer.opacity, 1.5);
         },
         {"Agent"}},
        {{{"speed", 20}},
         [](const Clip& c) {
             // 20 is held to 8, and the duration follows the speed: 2 s of footage at 8 times
             // lasts 0.25 s. The speed change has its own entry, ahead of "Agent".
             EXPECT_EQ(c.speed, 8);
             EXPECT_DOUBLE_EQ(c.duration, 0.25);
         },
         {"Speed", "Agent"}},
        {{{"transition", "glitch"}},
         [](const Clip& c) {
             // Only the kind is passed; the length comes from the kind, 0.35 here and 0.8 for the
             // light leak in the next case.
             EXPECT_EQ(c.transition, (Transition{TransitionKind::glitch, 0.35}));
         },
         {"Agent"}},
        {{{"transition", "lightLeak"}},
         [](const Clip& c) {
             EXPECT_EQ(c.transition, (Transition{TransitionKind::lightLeak, 0.8}));
         },
         {"Agent"}},
        {{{"transition", "crossfade"}},
         [](const Clip& c) { EXPECT_FALSE(c.transition); },
         {"Agent"}},
        {{{"filter", "noir"}, {"filter_intensity", 0.4}},
         [](const Clip& c) {
             // An intensity takes effect together with a filter; the next case passes it alone to
             // a clip without one, and no filter appears.
             EXPECT_EQ(c.layer.filter, (FilterPreset{"noir", 0.4}));
         },
         {"Agent"}},
        {{{"filter_intensity", 0.4}},
         [](const Clip& c) { EXPECT_FALSE(c.layer.filter); },
         {"Agent"}},
        {{{"animation_in", "pop"},
          {"animation_out", "blob"},
          {"animation_loop", "float"},
          {"animation_in_duration", 0.01}},
         [](const Clip& c) {
             // "blob" is no preset and ends as none, and the entrance length of 0.01 is raised to
             // 0.1. The animation fields share a second entry after "Agent".
             EXPECT_EQ(c.motionIn, MotionPreset::pop);
             EXPECT_EQ(c.motionOut, MotionPreset::none);
             EXPECT_EQ(c.motionLoop, LoopMotion::float_);
             EXPECT_EQ(c.motionInDuration, 0.1);
         },
         {"Agent", "Agent animation"}},
        {{{"speed", 2}, {"animation_out", "fade"}, {"behind_subject", true}},
         [](const Clip& c) {
             // The second "Agent" comes from `behind_subject`, which is applied last, after the
             // animations.
             EXPECT_EQ(c.speed, 2);
             EXPECT_EQ(c.motionOut, MotionPreset::fade);
             EXPECT_EQ(c.behindSubject, true);
         },
         {"Speed", "Agent", "Agent animation", "Agent"}},
    };
    for (const Case& c : cases) {
        openMontage();
        const Uuid id = mainTrack().clips[1].id;
        // A copy, because the case is const and the clip's id exists only once the montage is
        // open.
        Json arguments = c.arguments;
        arguments["clip_id"] = id.toString();
        const Json summary = callJSON("update_clip", arguments);
        c.check(clip(id));
        // The answer must describe the clip as stored, so the caller sees the clamped values and
        // not the ones it sent.
        EXPECT_EQ(summary, AgentTools::describeClip(clip(id))) << c.arguments;
        EXPECT_EQ(history(), c.entries) << c.arguments;
        app->closeEditor();
    }
}

TEST_F(TimelineToolsTest, UpdateClipRemovesLoopsAndBehindSubject) {
    openMontage();
    const Uuid id = mainTrack().clips[0].id;
    // Sets both fields first, so that their absence afterwards proves a removal.
    editor().updateClip(id, "Setup", [](Clip& c) {
        c.motionLoop = LoopMotion::pulse;
        c.behindSubject = true;
    });
    callJSON("update_clip",
             {{"clip_id", id.toString()}, {"animation_loop", "none"}, {"behind_subject", false}});
    EXPECT_FALSE(clip(id).motionLoop);
    // `false` clears the optional rather than storing false in it, hence has_value() and not a
    // comparison.
    EXPECT_FALSE(clip(id).behindSubject.has_value());
}

TEST_F(TimelineToolsTest, UpdateClipAnimatesEveryCaptionOfTheTrackInOneEntry) {
    openMontage();
    const Uuid first = captionTrack().clips[0].id;
    callJSON("update_clip",
             {{"clip_id", first.toString()}, {"all_captions", true}, {"animation_in", "pop"}});
    // Only the first caption was named in the call; the second must have changed with it, under
    // the same "Agent animation" entry.
    for (const Clip& caption : captionTrack().clips) EXPECT_EQ(caption.motionIn, MotionPreset::pop);
    EXPECT_EQ(history(), (std::vector<std::string>{"Agent", "Agent animation"}));
}

TEST_F(TimelineToolsTest, UpdateAndAdjustRejectUnknownClips) {
    openMontage();
    // update_clip gives the same message for a text that is no UUID and for a UUID of no clip;
    // adjust_clip refuses only the former.
    EXPECT_EQ(call("update_clip", {{"clip_id", "B"}}).text, "unknown clip_id");
    EXPECT_EQ(call("adjust_clip", {{"clip_id", "B"}, {"adjustments", Json::object()}}).text,
              "unknown clip_id");
    EXPECT_EQ(call("update_clip", {{"clip_id", Uuid::random().toString()}}).text,
              "unknown clip_id");
    // adjust_clip takes a well-formed id that names no clip without a word.
    EXPECT_EQ(call("adjust_clip",
                   {{"clip_id", Uuid::random().toString()}, {"adjustments", {{"exposure", 1}}}})
                  .text,
              "OK");
    EXPECT_TRUE(history().empty());
}

TEST_F(TimelineToolsTest, AdjustClipSetsKnownKeysWithNumbersOnly) {
    openMontage();
    const Uuid id = mainTrack().clips[0].id;
    // `exposure` and `hue` are stored unclamped. The unknown key and the number written as a text
    // are skipped without failing the call or holding back the others.
    EXPECT_EQ(call("adjust_clip",
                   {{"clip_id", id.toString()},
                    {"adjustments",
                     {{"exposure", 5}, {"sparkle", 1}, {"contrast", "0.5"}, {"hue", -40.5}}}})
                  .text,
              "OK");
    // clip() returns a temporary; binding a reference to a member of it keeps the whole copy alive
    // to the end of the test.
    const Adjustments& adjustments = clip(id).layer.adjustments;
    EXPECT_EQ(adjustments.exposure, 5);
    EXPECT_EQ(adjustments.hue, -40.5);
    // Compared with the default, since a text read as a number would have left 0.5 here.
    EXPECT_EQ(adjustments.contrast, Adjustments::makeDefault().contrast);
    EXPECT_EQ(history(), std::vector<std::string>{"Adjustments (agent)"});
}

}  // namespace
}  // namespace pelmora::testing
