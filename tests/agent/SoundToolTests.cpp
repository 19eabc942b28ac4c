// mix_audio through the checked call on a real editor: a spoken clip made by the local voices
// and a tone made by the ffmpeg tool, measured by the sound profile cache; clip settings on
// sounds whose profiles the test writes for exact values.

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "agent/CoreToolFixture.h"
#include "agent/SoundTools.h"
#include "sound/LocalVoices.h"
#include "sound/SoundProfiles.h"

namespace pelmora::testing {
namespace {

// Overall loudness is kept 2 below the speech loudness, so a result shows which of the two it came
// from: with -22 the report gives -24, while levelling works from -22. The speech ranges add up to
// 6 s of 30, which is the 0.2 share.
SoundProfile voiceProfile(double speechLoudness, double peak) {
    SoundProfile profile;
    profile.duration = 30;
    profile.speech = {{1, 4}, {6, 9}};
    profile.speechShare = 0.2;
    profile.loudness = speechLoudness - 2;
    profile.speechLoudness = speechLoudness;
    profile.peak = peak;
    return profile;
}

// The loudness has a second decimal so that rounding to tenths is visible: -14.04 is reported as
// -14.0.
SoundProfile musicProfile() {
    SoundProfile profile;
    profile.duration = 200;
    profile.musicShare = 0.8;
    profile.loudness = -14.04;
    profile.peak = -1;
    return profile;
}

// Installs the cache's analysis as the editors' sound loader for one test.
class LoaderScope {
public:
    LoaderScope() {
        ProjectEditor::setSoundLoader(
            [](const Uuid& asset) { return SoundProfiles::shared().loadProfile(asset); });
    }
    // The loader is set on the class, not on one editor, so it would outlast the test unless an
    // empty one replaced it here.
    ~LoaderScope() { ProjectEditor::setSoundLoader({}); }
};

// Sounds reach the tool in two ways. addSound writes a ready profile, so expected numbers are
// exact and no listening is needed; importMade and importFile bring in real audio, which has to be
// measured through a LoaderScope. openWith then puts clips of either kind on a timeline.
class SoundToolTest : public CoreToolTest {
protected:
    // A library sound without a file, its profile written as a version-2 cache file.
    Asset addSound(const SoundProfile& profile) {
        // The asset's length comes from the profile, so the two agree.
        Asset asset = makeAsset(AssetKind::audio, "sound", 0, 0, profile.duration);
        asset.hasAudio = true;
        // setAssets takes the complete list, so the present assets are copied and extended;
        // passing the new one alone would lose sounds added earlier in the test.
        std::vector<Asset> assets = app->getLibrary().assets();
        assets.push_back(asset);
        app->getLibrary().setAssets(assets);
        std::filesystem::create_directories(SoundProfiles::cacheFolder());
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before a tool call reads it.
        std::ofstream(SoundProfiles::profileURL(asset.id)) << Json(profile).dump();
        return asset;
    }
    // A file made by the ffmpeg tool, imported into the library.
    Asset importMade(const std::string& name, const std::string& source) {
        const std::filesystem::path file = scratch / name;
        // source stays unquoted because the shell has to split it into separate ffmpeg arguments,
        // while the path is quoted as one. -nostdin and the 60-second limit keep a stuck ffmpeg
        // from hanging the test run.
        const std::string command = "timeout 60 ffmpeg -nostdin -v error -y " + source + " '" +
                                    file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return importFile(file);
    }
    Asset importFile(const std::filesystem::path& file) {
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({file}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        // EXPECT_EQ records a failure but carries on, so an empty result still has to be handled
        // before front().
        return assets.empty() ? Asset{} : assets.front();
    }
    static Clip soundClip(const Asset& asset, double start, double duration,
                          const std::string& name = "Sound") {
        Clip clip = makeClip(start, duration);
        clip.layer.name = name;
        clip.layer.content = LayerContent::audio(MediaContent{asset.id, {{0, 0}, {1, 1}}});
        return clip;
    }
    ProjectEditor& openWith(std::vector<Clip> audio, std::vector<Clip> main = {}) {
        Project project = makeProject();
        // Main clips go on track 0, which makeProject has to supply; audio clips get a new track
        // added after it.
        for (Clip& clip : main) project.timeline.tracks.mutableAt(0).clips.push_back(clip);
        project.timeline.tracks.push_back(makeTrack(TrackKind::audio, std::move(audio)));
        return open(project);
    }
    // The id must be on the timeline, since the lookup is dereferenced unchecked. The clip comes
    // back as a copy, so later edits don't alter it.
    Clip clipNamed(const Uuid& id) { return *editor().getProject().timeline.findClip(id); }
    // The pointer leads into answer, which must outlive it. Null means the clip isn't in the
    // report, so callers assert on it before reading.
    static const Json* reportOf(const Json& answer, const Uuid& id) {
        for (const Json& clip : answer["clips"])
            if (clip["clip_id"] == id.toString()) return &clip;
        return nullptr;
    }
};

TEST_F(SoundToolTest, TheFamilyHoldsMixAudioAtItsPlace) {
    const std::vector<AgentTool> family = SoundTools::makeTools();
    ASSERT_EQ(family.size(), 1u);
    EXPECT_EQ(family[0].name, "mix_audio");
    // No argument may be required, because the automatic mix is the call without arguments.
    EXPECT_TRUE(family[0].required.empty());
    // The literal is split before 16 because a hex escape takes in as many hex digits as follow
    // it; joined, the 1 and 6 would become part of the last escape.
    EXPECT_TRUE(family[0].description.starts_with(
        "Balances the sound of the open project on this computer (free). With no argument: "
        "listens to every sound, brings each voice to the loudness talking videos are mastered "
        "at (\xE2\x88\x92" "16 LUFS)"));
    EXPECT_TRUE(family[0].description.ends_with(
        "whether it gives way, and where on the timeline voices are heard."));
    const Json schema = AgentTools::inputSchema(family[0]);
    EXPECT_EQ(schema["properties"]["clip_id"]["type"], "string");
    EXPECT_EQ(schema["properties"]["depth_db"]["type"], "number");
    EXPECT_EQ(schema["properties"]["volume"]["type"], "number");
    EXPECT_EQ(schema["properties"]["clean_voice"]["type"], "boolean");
    EXPECT_EQ(schema["properties"]["lower_under_voices"]["type"], "boolean");
    // After the carousel family's slot, before the block family's.
    const auto& tools = AgentTools::allTools().tools();
    const auto at = std::find_if(tools.begin(), tools.end(),
                                 [](const AgentTool& t) { return t.name == "mix_audio"; });
    // The order matters: at + 1 may be formed only once at is known not to be the end, and read
    // only once it isn't the end either.
    ASSERT_NE(at, tools.end());
    ASSERT_NE(at + 1, tools.end());
    EXPECT_EQ((at + 1)->name, "add_block");
}

TEST_F(SoundToolTest, AutomaticMixOfASpokenClipAndATone) {
    // This has to come before openWith, while no project is open.
    EXPECT_EQ(call("mix_audio").text, AgentTools::noProjectMessage);

    const std::optional<std::filesystem::path> spoken = LocalVoices::synthesize(
        "Hello, and welcome to the show. Today we walk along the river and talk about the "
        "weather, the birds and the boats that pass by.",
        "", LocalVoices::defaultRate);
    ASSERT_TRUE(spoken);
    const Asset voice = importFile(*spoken);
    // The spoken file goes before the mix runs, so the listening has to work from what the library
    // holds.
    std::filesystem::remove(*spoken);
    const Asset tone =
        importMade("tone.wav", "-f lavfi -i sine=frequency=330:sample_rate=48000:duration=12");
    const Clip talk = soundClip(voice, 0, voice.duration, "Talk");
    const Clip bed = soundClip(tone, 0, 12, "Bed");
    openWith({talk}, {});
    // The bed arrives as an edit of its own, which may add to the history; the entries are
    // therefore counted after it, and the difference below belongs to the mix alone.
    editor().editProject("Bed", [&](Project& p) {
        p.timeline.tracks.push_back(makeTrack(TrackKind::audio, {bed}));
    });
    const std::size_t entries = history().size();
    // Neither file has a written profile, so the loader must be in place before the call that
    // listens to them.
    LoaderScope loader;

    // clip_id as a number is no clip: the whole project is balanced.
    const Json answer = callJSON("mix_audio", {{"clip_id", 42}});
    ASSERT_TRUE(answer.contains("done")) << answer;
    EXPECT_TRUE(answer["done"].get<std::string>().starts_with("The voice is at broadcast level"))
        << answer;
    const Json* talkReport = reportOf(answer, talk.id);
    const Json* bedReport = reportOf(answer, bed.id);
    ASSERT_TRUE(talkReport && bedReport) << answer;
    EXPECT_EQ((*talkReport)["is"], "voice");
    EXPECT_EQ((*talkReport)["name"], "Talk");
    EXPECT_FALSE((*talkReport)["lower_under_voices"].get<bool>());
    ASSERT_TRUE(talkReport->contains("loudness_lufs"));
    const double loudness = (*talkReport)["loudness_lufs"].get<double>();
    // Rounding a value already in tenths leaves it as it is: -16.0 passes, -16.04 would not.
    EXPECT_DOUBLE_EQ(loudness, std::round(loudness * 10) / 10);
    // The voice was levelled: its report shows the volume the mix gave it, in hundredths.
    const double volume = clipNamed(talk.id).volume;
    EXPECT_NE(volume, 1);
    EXPECT_DOUBLE_EQ((*talkReport)["volume"].get<double>(), std::round(volume * 100) / 100);
    // A steady tone is music or other to the classifier; music is lowered under the voice.
    if ((*bedReport)["is"] == "music") {
        EXPECT_EQ((*bedReport)["depth_db"], 12);
        EXPECT_FALSE(answer["voices_heard"].empty());
    } else {
        EXPECT_EQ((*bedReport)["is"], "other");
        EXPECT_TRUE(answer["voices_heard"].empty());
    }
    // However many clips the mix touches, it makes one history entry, so a single undo takes it
    // back.
    EXPECT_EQ(history().size(), entries + 1);
    EXPECT_EQ(history().back(), "Auto mix");
}

// Runs each row as call, check, undo against the same opened project, then reads one complete
// report.
TEST_F(SoundToolTest, ClipSettingsInTheirOrder) {
    const Asset music = addSound(musicProfile());
    const Asset talk = addSound(voiceProfile(-22, -9));
    const Clip bed = soundClip(music, 0, 20, "Bed");
    Clip cleaned = soundClip(talk, 0, 10, "Talk");
    cleaned.voice = VoiceClean{0.5};
    // A volume other than 1 tells the two cleaning rows apart: cleaning an already cleaned clip
    // keeps 0.7, while switching cleaning off replaces it with the levelled volume.
    cleaned.volume = 0.7;
    // The title has no sound; the report of two clips further down shows that it is left out.
    const Clip title = makeTitleClip(0, 2);
    openWith({bed, cleaned}, {title});

    // Each row starts from the clip as opened; each call is one "Sound" entry.
    struct Case {
        const char* label;
        Uuid clip;
        Json arguments;
        double volume;
        std::optional<double> depth;  // the stored depth, negative
        bool cleaned;
    };
    // The depth's sign is dropped and its size held to 3 to 24: 40 is stored as -24, 1 as -3, and
    // -6 stays -6. Without a depth, lowering uses 12. Volume is held to 0 to 4, so 9 becomes 4 and
    // -1 becomes 0. In the last row the gain is the least of 6, 7.5 and 12 dB, a factor of about
    // 1.995, which the report rounds to 2.
    const Case cases[] = {
        {"depth 40", bed.id, {{"depth_db", 40}}, 1, -24, false},
        {"depth -6", bed.id, {{"depth_db", -6}}, 1, -6, false},
        {"depth 1", bed.id, {{"depth_db", 1}, {"lower_under_voices", true}}, 1, -3, false},
        {"lower without depth", bed.id, {{"lower_under_voices", true}}, 1, -12, false},
        {"lower false ignores depth", bed.id, {{"lower_under_voices", false}, {"depth_db", 9}}, 1,
         std::nullopt, false},
        {"volume 9", bed.id, {{"volume", 9}}, 4, std::nullopt, false},
        {"volume -1", bed.id, {{"volume", -1}}, 0, std::nullopt, false},
        {"clean with volume", bed.id, {{"clean_voice", true}, {"volume", 0.5}}, 0.5, std::nullopt,
         true},
        {"clean on a cleaned clip", cleaned.id, {{"clean_voice", true}}, 0.7, std::nullopt, true},
        // gain = min(-16 + 22, -1.5 + 9, 12) = 6 dB
        {"clean off levels", cleaned.id, {{"clean_voice", false}}, std::pow(10.0, 6.0 / 20),
         std::nullopt, false},
    };
    const Project opened = editor().getProject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The rows are const and carry no clip_id, so each call gets its own copy with the id
        // added.
        Json arguments = c.arguments;
        arguments["clip_id"] = c.clip.toString();
        const Json answer = callJSON("mix_audio", arguments);
        // Exactly one entry is expected in each row, because the previous row's entry was undone.
        EXPECT_EQ(history(), std::vector<std::string>{"Sound"});
        const Clip clip = clipNamed(c.clip);
        EXPECT_NEAR(clip.volume, c.volume, 1e-9);
        // Comparing optionals checks presence and value together: a clip that isn't lowered must
        // match nullopt, not a depth of 0.
        EXPECT_EQ(clip.duck ? std::optional(clip.duck->depth) : std::nullopt, c.depth);
        EXPECT_EQ(clip.voice.has_value(), c.cleaned);
        // The done sentence belongs to the automatic mix; a call for one clip answers with the
        // report alone.
        EXPECT_FALSE(answer.contains("done"));
        const Json* report = reportOf(answer, c.clip);
        ASSERT_TRUE(report) << answer;
        EXPECT_DOUBLE_EQ((*report)["volume"].get<double>(), std::round(c.volume * 100) / 100);
        EXPECT_EQ((*report)["lower_under_voices"], c.depth.has_value());
        EXPECT_EQ((*report)["clean_voice"], c.cleaned);
        // Depth is stored negative and reported positive, so -24 on the clip reads 24 here. The
        // key is absent, not zero, when the clip isn't lowered.
        if (c.depth)
            EXPECT_EQ((*report)["depth_db"], -*c.depth);
        else
            EXPECT_FALSE(report->contains("depth_db"));
        editor().undo();
        // Undo must restore the project exactly, or the next row would start from changed clips.
        EXPECT_EQ(editor().getProject(), opened);
    }

    // The whole report: music and voice by their profiles, loudness in tenths.
    const Json answer = callJSON("mix_audio", {{"clip_id", bed.id.toString()}, {"depth_db", 12}});
    ASSERT_EQ(answer["clips"].size(), 2u);
    // The comparison is on the whole object, so an extra or missing key fails it as well as a
    // wrong value.
    EXPECT_EQ(answer["clips"][0], (Json{{"clip_id", bed.id.toString()},
                                        {"name", "Bed"},
                                        {"is", "music"},
                                        {"volume", 1},
                                        {"lower_under_voices", true},
                                        {"clean_voice", false},
                                        {"loudness_lufs", -14.0},
                                        {"depth_db", 12}}));
    EXPECT_EQ(answer["clips"][1]["is"], "voice");
    // This is the overall loudness, -22 - 2, and not the speech loudness that levelling uses.
    EXPECT_EQ(answer["clips"][1]["loudness_lufs"], -24.0);
    // The voice's speech at 1–4 s and 6–9 s, heard under the lowered bed.
    EXPECT_EQ(answer["voices_heard"], Json::parse("[[1,4],[6,9]]"));
}

// Sends calls that must fail with an exact message, then checks that none of them left a trace.
TEST_F(SoundToolTest, RefusalsChangeNothing) {
    const Asset talk = addSound(voiceProfile(-20, -6));
    const Clip spoken = soundClip(talk, 0, 10);
    const Clip title = makeTitleClip(0, 2);
    openWith({spoken}, {title});
    const Project opened = editor().getProject();
    struct Case {
        Json arguments;
        std::string message;
    };
    // A malformed id and a well-formed unknown one get the same message. In the clean_voice row
    // the volume of 2 is valid, yet it must not be applied: one bad argument refuses the whole
    // call.
    const Case cases[] = {
        {{{"clip_id", title.id.toString()}, {"volume", 1}}, "This clip has no sound."},
        {{{"clip_id", "E621E1F8"}, {"volume", 1}}, "No clip with this clip_id. get_project lists them."},
        {{{"clip_id", Uuid::random().toString()}, {"volume", 1}},
         "No clip with this clip_id. get_project lists them."},
        {{{"clip_id", spoken.id.toString()}}, "Give lower_under_voices, depth_db, volume or "
         "clean_voice for this clip, or call mix_audio with no argument to balance everything."},
        // Values of other types are refused by name.
        {{{"clip_id", spoken.id.toString()}, {"volume", "1"}},
         "mix_audio: volume must be a number, not \"1\"."},
        {{{"clip_id", spoken.id.toString()}, {"clean_voice", "yes"}, {"volume", 2}},
         "mix_audio: clean_voice must be true or false, not \"yes\"."},
        {{{"clip_id", spoken.id.toString()}, {"lower_under_voices", 1}},
         "mix_audio: lower_under_voices must be true or false, not 1."},
    };
    for (const Case& c : cases) {
        const ToolResult result = call("mix_audio", c.arguments);
        EXPECT_TRUE(result.isError) << c.arguments;
        EXPECT_EQ(result.text, c.message);
    }
    // An empty history is a stronger check than an equal project, since an edit that happened to
    // change nothing would still show here.
    EXPECT_TRUE(history().empty());
    EXPECT_EQ(editor().getProject(), opened);
}

// Switching cleaning off levels a clip from its profile. With an infinite peak or a loudness that
// is NaN no usable gain comes out, and the volume must then be 1 rather than zero or NaN.
TEST_F(SoundToolTest, ProfilesThatAreNotNumbersLevelToOne) {
    SoundProfile odd = voiceProfile(-22, -9);
    odd.peak = std::numeric_limits<double>::infinity();
    SoundProfile noLoudness = voiceProfile(-22, -9);
    noLoudness.loudness = std::nan("");
    noLoudness.speechLoudness = std::nan("");
    std::vector<Clip> clips;
    for (const SoundProfile& profile : {odd, noLoudness}) {
        Asset asset = makeAsset(AssetKind::audio, "odd", 0, 0, 30);
        asset.hasAudio = true;
        std::vector<Asset> assets = app->getLibrary().assets();
        assets.push_back(asset);
        app->getLibrary().setAssets(assets);
        // Numbers JSON can't carry: kept in memory only.
        SoundProfiles::shared().storeProfile(profile, asset.id);
        Clip clip = soundClip(asset, 0, 10);
        clip.voice = VoiceClean{1};
        // Starting from 0.3 shows that the call really wrote the 1, and didn't just leave the
        // volume alone.
        clip.volume = 0.3;
        clips.push_back(clip);
    }
    openWith(clips);
    Json answer;
    for (const Clip& clip : clips) {
        // Each answer reports both clips, so the last one is enough for the checks after the loop.
        answer = callJSON("mix_audio", {{"clip_id", clip.id.toString()}, {"clean_voice", false}});
        EXPECT_EQ(clipNamed(clip.id).volume, 1);
    }
    // A loudness that is no number is left out of the report.
    ASSERT_EQ(answer["clips"].size(), 2u);
    // The first clip has the infinite peak, but its loudness is an ordinary number and is still
    // reported.
    EXPECT_EQ(answer["clips"][0]["loudness_lufs"], -24.0);
    EXPECT_FALSE(answer["clips"][1].contains("loudness_lufs"));
}

TEST_F(SoundToolTest, OnlyTheFirstSixtyVoiceRangesAreReported) {
    SoundProfile talk = voiceProfile(-20, -6);
    talk.duration = 150;
    talk.speech.clear();
    // Gives [0,1], [2,3] and so on up to [138,139]. The one-second gaps keep the ranges from
    // merging, and 70 of them exceed the limit by ten.
    for (int i = 0; i < 70; ++i) talk.speech.push_back({2.0 * i, 2.0 * i + 1});
    const Asset voice = addSound(talk);
    const Asset music = addSound(musicProfile());
    Clip bed = soundClip(music, 0, 150, "Bed");
    // The lowering is set on the clip beforehand, so the call below can pass just a volume and
    // still have voices to report.
    bed.duck = Duck{-12};
    // A second lowered clip over the same speech adds nothing new: ranges merge.
    Clip second = soundClip(music, 10, 20, "Sting");
    // This clip covers 10 to 30 s, wholly inside the bed's 0 to 150 s. Counted separately, its
    // speech would repeat ranges and shift the sixtieth.
    second.duck = Duck{-6};
    openWith({soundClip(voice, 0, 150, "Talk"), bed, second});

    const Json answer = callJSON("mix_audio", {{"clip_id", bed.id.toString()}, {"volume", 1}});
    const Json& heard = answer["voices_heard"];
    // The size is asserted first because the checks below index up to 59. Range 59 starts at 2 *
    // 59 = 118, so the earliest ranges are kept and the later ones dropped.
    ASSERT_EQ(heard.size(), SoundTools::maxVoiceRanges);
    EXPECT_EQ(heard[0], Json::parse("[0,1]"));
    EXPECT_EQ(heard[59], Json::parse("[118,119]"));
    // The limit applies to voice ranges; the clips are still listed in full.
    EXPECT_EQ(answer["clips"].size(), 3u);
}

TEST_F(SoundToolTest, AClipDeletedWhileListeningIsLeftAlone) {
    const Asset tone =
        importMade("tone.wav", "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3");
    // Without a stored profile the call has to listen, which opens the gap in which the clip is
    // deleted.
    ASSERT_FALSE(SoundProfiles::shared().lookupProfile(tone.id));
    const Clip clip = soundClip(tone, 0, 3);
    openWith({clip});
    LoaderScope loader;

    // The callback writes here by reference, so outcome is declared before the task starts and
    // must live until it ends. The task is started directly because the test has to act while the
    // call is still running.
    std::optional<TaskResult<ToolOutput>> outcome;
    startTask(AgentTools::callTool(*AgentTools::findTool("mix_audio"),
                                   {{"clip_id", clip.id.toString()}, {"volume", 2}}),
              std::function<void(TaskResult<ToolOutput>)>(
                  [&](TaskResult<ToolOutput> r) { outcome = std::move(r); }));
    // Listening: the analysis runs; the clip goes before its end reaches the main thread.
    ASSERT_FALSE(outcome);
    EXPECT_EQ(app->getToast()->message, ProjectEditor::listeningMessage);
    editor().setSelectedClips({clip.id});
    editor().deleteSelectedClips();
    pumpUntil([&] { return outcome.has_value(); });
    // A vanished clip is no error: the call succeeds with an empty report.
    ASSERT_TRUE(outcome && !outcome->failed());
    const ToolOutput output = outcome->get();
    const auto* json = std::get_if<ToolOutput::JsonValue>(&output.value);
    ASSERT_TRUE(json);
    EXPECT_EQ(json->value, (Json{{"clips", Json::array()}, {"voices_heard", Json::array()}}));
    // The requested volume of 2 must leave no entry of its own.
    EXPECT_EQ(history(), std::vector<std::string>{"Delete clip"});
    // The listening measured the tone all the same.
    EXPECT_TRUE(SoundProfiles::shared().lookupProfile(tone.id));
}

TEST_F(SoundToolTest, AProjectClosedWhileListeningIsNotChanged) {
    const Asset tone =
        importMade("tone.wav", "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3");
    const Clip clip = soundClip(tone, 0, 3);
    openWith({clip});
    const Project first = editor().getProject();
    // Holding the first editor keeps it alive once another project is opened, so its project can
    // still be read at the end.
    const std::shared_ptr<ProjectEditor> firstEditor = app->shareEditor();
    LoaderScope loader;

    std::optional<TaskResult<ToolOutput>> outcome;
    startTask(AgentTools::callTool(*AgentTools::findTool("mix_audio"),
                                   {{"clip_id", clip.id.toString()}, {"volume", 2}}),
              std::function<void(TaskResult<ToolOutput>)>(
                  [&](TaskResult<ToolOutput> r) { outcome = std::move(r); }));
    ASSERT_FALSE(outcome);
    // From here editor() means the new project's editor, while the running call was made for the
    // first.
    open(makeProject("Other"));
    const Project other = editor().getProject();
    pumpUntil([&] { return outcome.has_value(); });
    // Unlike a deleted clip, a closed project fails the call.
    ASSERT_TRUE(outcome && outcome->failed());
    EXPECT_EQ(AgentTools::describeFailure(outcome->error()),
              "The project was closed while its sound was being listened to; nothing was "
              "changed.");
    // Both projects are compared, because a late edit could land in the newly opened one as well
    // as in the one the call began with.
    EXPECT_EQ(editor().getProject(), other);
    EXPECT_EQ(firstEditor->getProject(), first);
}

}  // namespace
}  // namespace pelmora::testing
