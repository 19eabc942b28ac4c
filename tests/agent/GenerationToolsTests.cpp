// The generating tools through the checked call, against the generation service's queue
// stand-in on 127.0.0.1 and the generation centre's real jobs: what each asks for, where the new
// asset lands, and what happens when the project changes while a job runs.

#include <QBuffer>
#include <QImage>

#include <fstream>
#include <sstream>

#include "agent/CoreToolFixture.h"
#include "agent/GenerationChoices.h"
#include "platform/net/Endpoints.h"
#include "sound/LocalVoices.h"
#include "support/EventLoopWait.h"
#include "support/FalTestServer.h"
#include "support/MediaFixtures.h"

namespace pelmora::testing {
namespace {

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The buffer writes into the byte array declared before it, so the array outlives it. The size
// matters to callers: the 12 x 8 picture served in SetUp is why a test can expect a width of 12 in
// the tool's answer.
std::string pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes.toStdString();
}

class GenerationToolsTest : public CoreToolTest {
protected:
    void SetUp() override {
        CoreToolTest::SetUp();
        app->getGenerator().setOverrideFalKey("k-77");
        // A job counts as finished from its first status request. A test that needs one still
        // running replaces these names before it starts the call.
        fal.setStatusNames({"COMPLETED"});
        fal.serve("p.png", pngBytes(12, 8), "image/png");
        fal.serve("clip.mp4", fileBytes(MediaFixtures::get("landscape.mp4")), "video/mp4");
        fal.serve("voice.mp3", fileBytes(MediaFixtures::get("tone.mp3")), "audio/mpeg");
    }

    // The reply's shape differs by kind: pictures come as a list of objects with a URL, while a
    // video or a voice is a single object. The extra pair of braces is what makes the list.
    void returnPicture() { fal.setResultJSON({{"images", {{{"url", fal.fileURL("p.png")}}}}}); }
    void returnClip() { fal.setResultJSON({{"video", {{"url", fal.fileURL("clip.mp4")}}}}); }
    void returnVoice() { fal.setResultJSON({{"audio", {{"url", fal.fileURL("voice.mp3")}}}}); }

    // A tool call started now; its outcome once it ends.
    using Outcome = std::shared_ptr<std::optional<TaskResult<ToolOutput>>>;
    // The optional stays empty while the call runs. The callback holds its own reference to it, so
    // the result has somewhere to go even after start has returned. The name must be that of a
    // known tool, because what findTool gives is dereferenced unchecked.
    Outcome start(const std::string& name, Json arguments) {
        auto outcome = std::make_shared<std::optional<TaskResult<ToolOutput>>>();
        startTask(AgentTools::callTool(*AgentTools::findTool(name), std::move(arguments)),
                  std::function<void(TaskResult<ToolOutput>)>(
                      [outcome](TaskResult<ToolOutput> r) { *outcome = std::move(r); }));
        return outcome;
    }
    // Lets the call run until it ends or waits on the clock; moves the clock `turns` times.
    void drive(const Outcome& outcome, int turns = 2000) {
        for (int i = 0; i < turns && !outcome->has_value(); ++i) {
            // Moving the clock before the call waits on it would have no effect on the wait to
            // come, so each turn first runs events until a timer is pending. A failed assertion
            // leaves drive alone, not the test, so callers must check the outcome themselves.
            ASSERT_TRUE(runEventsUntil([&] { return outcome->has_value() || clock.countPending() > 0; }));
            // Each turn adds 4 seconds without real waiting: 3 turns move the clock by at most 12
            // seconds.
            if (!outcome->has_value()) clock.advanceSeconds(4);
        }
    }
    // Folds both endings into one ToolResult: a failure becomes isError with its described text, a
    // JSON output fills json. Output of another type leaves both text and json empty.
    ToolResult finish(const Outcome& outcome) {
        drive(outcome);
        ToolResult result;
        if (!outcome->has_value()) {
            ADD_FAILURE() << "the call did not end";
            return result;
        }
        if ((*outcome)->failed()) {
            result.isError = true;
            result.text = AgentTools::describeFailure((*outcome)->error());
        } else {
            // The output is kept in a local so that the pointer taken from it on the next line
            // stays valid while the JSON is copied.
            const ToolOutput output = (*outcome)->get();
            if (auto* json = std::get_if<ToolOutput::JsonValue>(&output.value))
                result.json = json->value;
        }
        return result;
    }
    // For calls that must succeed. A failure is recorded but does not stop the test, and the JSON
    // returned is then null.
    Json generate(const std::string& name, Json arguments) {
        const ToolResult result = finish(start(name, std::move(arguments)));
        EXPECT_FALSE(result.isError) << name << ": " << result.text;
        return result.json;
    }
    // The leading slash is cut off, so "/fal-ai/flux/dev" compares as "fal-ai/flux/dev". With
    // nothing submitted, the result is an empty path and a null body.
    std::pair<std::string, Json> lastSubmission() {
        const auto sent = fal.submissions();
        if (sent.empty()) return {};
        return {sent.back().path.substr(1), Json::parse(sent.back().body)};
    }
    // Expects an object with an "id". The picture tool answers a list, so its callers pass the
    // first entry. An unreadable id and one the library does not know both give no asset.
    std::optional<Asset> libraryAsset(const Json& answer) {
        const std::optional<Uuid> id = AgentTools::readUUID(&answer["id"]);
        return id ? app->getLibrary().findAsset(*id) : std::nullopt;
    }
    // Refers into the open project, which must have a main track. The tests ask again after each
    // generation instead of keeping the reference across an edit.
    const Track& mainTrack() {
        const Timeline& timeline = editor().getProject().timeline;
        return timeline.tracks[timeline.findMainTrackIndex()];
    }

    // Must stay above falEndpoint_: members are built in the order declared, and the endpoint
    // variable takes its value from this server's URL.
    FalTestServer fal;
    ScopedEnvironment falEndpoint_{Endpoints::falVariable, fal.url()};
};

TEST_F(GenerationToolsTest, APictureLandsInTheLibraryAndWhereAsked) {
    returnPicture();
    // Without a project: generated all the same, into the library only.
    const Json made = generate("generate_image", {{"prompt", "a red fox"}, {"add_to", "design"}});
    ASSERT_EQ(made.size(), 1u) << made;
    EXPECT_EQ(made[0]["kind"], "image");
    EXPECT_EQ(made[0]["is_ai"], true);
    EXPECT_EQ(made[0]["prompt"], "a red fox");
    EXPECT_EQ(made[0]["width"], 12);
    const std::optional<Asset> saved = libraryAsset(made[0]);
    ASSERT_TRUE(saved);
    EXPECT_EQ(made[0], AgentTools::assetJSON(*saved));
    // Not const, because std::tie assigns a later submission to the same two names.
    auto [path, body] = lastSubmission();
    EXPECT_EQ(path, "fal-ai/nano-banana-2");
    // Comparing the whole body also catches a field too many. With no project and no arguments but
    // the prompt and add_to, the request asks for a 1:1 picture at 1K.
    EXPECT_EQ(body, (Json{{"prompt", "a red fox"},
                          {"num_images", 1},
                          {"aspect_ratio", "1:1"},
                          {"resolution", "1K"},
                          {"output_format", "png"}}));
    EXPECT_EQ(fal.requests()[0].header("Authorization"), "Key k-77");

    // The settings' model and resolution; an unknown model or one of another kind falls back
    // to the first image model.
    settings->setImageResolution("2K");
    settings->setImageModel("gpt-image-2");
    struct Case {
        Json arguments;
        std::string path;
    };
    // The first case shows the setting at work. The last two show that a model that does not fit
    // goes to nano-banana-2 and not back to gpt-image-2, the model in the settings.
    const Case cases[] = {
        {{{"prompt", "x"}}, "fal-ai/gpt-image-2"},
        {{{"prompt", "x"}, {"model", "flux-dev"}}, "fal-ai/flux/dev"},
        {{{"prompt", "x"}, {"model", "no-such-model"}}, "fal-ai/nano-banana-2"},
        {{{"prompt", "x"}, {"model", "kling-2.5"}}, "fal-ai/nano-banana-2"},
    };
    for (const Case& c : cases) {
        generate("generate_image", c.arguments);
        EXPECT_EQ(lastSubmission().first, c.path) << c.arguments;
    }
    // A model that is no text is refused before anything is asked of the service.
    const std::size_t asked = fal.submissions().size();
    EXPECT_EQ(finish(start("generate_image", {{"prompt", "x"}, {"model", 7}})).text,
              "generate_image: model must be a text, not 7.");
    EXPECT_EQ(fal.submissions().size(), asked);
    generate("generate_image", {{"prompt", "x"}, {"model", "nano-banana-2"}, {"aspect_ratio", "9:16"}});
    std::tie(path, body) = lastSubmission();
    EXPECT_EQ(body["resolution"], "2K");
    EXPECT_EQ(body["aspect_ratio"], "9:16");

    // With a project: the first picture goes where add_to says, into the editor open now.
    open(makeMontageProject());
    editor().setPlayhead(0);
    // Counted beforehand because the page may already hold layers; what matters is that exactly
    // one is added, at the end of the list.
    const std::size_t layers = editor().getCurrentDesign().layers.size();
    const Json onPage = generate("generate_image", {{"prompt", "a fox"}, {"add_to", "design"}});
    ASSERT_EQ(editor().getCurrentDesign().layers.size(), layers + 1);
    EXPECT_EQ(editor().getCurrentDesign().layers.back().content.getAssetID()->toString(),
              onPage[0]["id"]);
    EXPECT_EQ(history(), std::vector<std::string>{"Add image"});

    const Json onTimeline = generate("generate_image", {{"prompt", "a fox"}, {"add_to", "timeline"}});
    ASSERT_EQ(mainTrack().clips.size(), 1u);
    EXPECT_EQ(mainTrack().clips[0].layer.content.getAssetID()->toString(), onTimeline[0]["id"]);
    EXPECT_EQ(history().size(), 2u);

    // An unknown place is no error: generate expects success for both texts, and the history stays
    // at two edits. A value that is not text is refused instead.
    for (const Json& where : {Json("elsewhere"), Json("none")})
        generate("generate_image", {{"prompt", "a fox"}, {"add_to", where}});
    EXPECT_EQ(finish(start("generate_image", {{"prompt", "a fox"}, {"add_to", true}})).text,
              "generate_image: add_to must be a text, not true.");
    EXPECT_EQ(history().size(), 2u);
}

TEST_F(GenerationToolsTest, ATransparentPictureIsAStickerNeverAnElement) {
    returnPicture();
    // Sharing has to be on to begin with, or the count of 0 at the end would prove nothing.
    ASSERT_TRUE(settings->shareToCommunity());
    // Shared with the callback, which the generator may still hold after this test's locals are
    // gone.
    auto shared = std::make_shared<int>(0);
    app->getGenerator().setElementSharing([shared](const std::vector<Asset>&) { ++*shared; });
    const Json made = generate("generate_image", {{"prompt", "a cat"}, {"transparent", true}});
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(lastSubmission().second["prompt"],
              "a cat" + std::string(GenerationCenter::stickerSuffix));
    const std::optional<Asset> saved = libraryAsset(made[0]);
    ASSERT_TRUE(saved);
    EXPECT_EQ(std::count(saved->tags.begin(), saved->tags.end(), "element"), 0);
    EXPECT_EQ(*shared, 0);
}

TEST_F(GenerationToolsTest, AVideoOfTheNearestLengthInTheCanvasShapeAtTheTimelineEnd) {
    // Unlike a picture, a video needs an open project, and the refusal comes before the service is
    // asked for anything.
    EXPECT_EQ(finish(start("generate_video", {{"prompt", "waves"}})).text,
              AgentTools::noProjectMessage);
    EXPECT_TRUE(fal.submissions().empty());

    returnClip();
    Project square = makeProject();
    square.timeline.tracks.mutableAt(0).clips.push_back(makeVideoClip(0, 2));
    // A sound that ends later: the new shot still goes at the end of the main track.
    square.timeline.tracks.push_back(makeTrack(
        TrackKind::audio,
        {makeContentClip(LayerContent::audio(MediaContent{Uuid::random(), {{0, 0}, {1, 1}}}), 0, 9)}));
    open(square);

    const std::string seedance = "fal-ai/bytedance/seedance/v1.5/pro/text-to-video";
    const std::string kling = "fal-ai/kling-video/v2.5-turbo/pro/text-to-video";
    struct Case {
        Json arguments;
        std::string path;
        std::string duration;
    };
    // Kling is seen to offer 5 and 10: 7 lies 2 from 5 and 3 from 10, so it gives 5, while 8 gives
    // 10. Whole numbers far outside the range go to the nearest end, so 86400 gives 12. A value
    // such as 12.0 still counts as whole.
    const Case cases[] = {
        {{{"model", "kling-2.5"}, {"duration", 7}}, kling, "5"},
        // No whole number: the first listed length, whatever lies nearest.
        {{{"model", "kling-2.5"}, {"duration", 7.5}}, kling, "5"},
        {{{"model", "kling-2.5"}, {"duration", 9.5}}, kling, "5"},
        {{{"duration", 11.5}}, seedance, "4"},
        {{{"model", "kling-2.5"}, {"duration", 8}}, kling, "10"},
        {{{"model", "kling-2.5"}, {"duration", -1e6}}, kling, "5"},
        // 6 lies as near to 4 as to 8: the first listed wins.
        {{{"duration", 6}}, seedance, "4"},
        {{{"duration", 86400}}, seedance, "12"},
        {{{"duration", 12.0}}, seedance, "12"},
        // Not a video row, or no row: the default video model.
        {{{"model", "nano-banana-2"}, {"duration", 8}}, seedance, "8"},
        {{{"model", "eleven-v3"}}, seedance, "4"},
        {{{"model", "veo-4"}}, seedance, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        Json arguments = c.arguments;
        arguments["prompt"] = "slow waves";
        // Read anew for every case, since each shot lengthens the main track and the next one must
        // start where it ends.
        const double end = editor().getProject().timeline.tracks[0].computeEndTime();
        const Json made = generate("generate_video", arguments);
        const auto [path, body] = lastSubmission();
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(body["duration"], c.duration);
        EXPECT_EQ(body["aspect_ratio"], "16:9");
        EXPECT_EQ(body["prompt"], "slow waves");
        // The two models take different fields: Kling gets a resolution and no audio switch,
        // Seedance is asked for sound.
        if (c.path == kling) {
            EXPECT_EQ(body["resolution"], "720p");
            EXPECT_FALSE(body.contains("generate_audio"));
        } else {
            EXPECT_EQ(body["generate_audio"], true);
        }
        EXPECT_EQ(made["kind"], "video");
        // The length comes from the file received, not from the request: the cases ask for 4 to 12
        // seconds and the answer is 1 each time.
        EXPECT_EQ(made["duration"], 1);
        const Clip& last = mainTrack().clips.back();
        EXPECT_EQ(last.layer.content.getAssetID()->toString(), made["id"]);
        EXPECT_DOUBLE_EQ(last.start, end);
    }
    EXPECT_EQ(history().size(), std::size(cases));
    // A length that is no number is refused, and nothing is asked of the service.
    const std::size_t asked = fal.submissions().size();
    for (const auto& [given, message] : std::vector<std::pair<Json, std::string>>{
             {"10", "generate_video: duration must be a whole number, not \"10\"."},
             {true, "generate_video: duration must be a whole number, not true."}}) {
        EXPECT_EQ(finish(start("generate_video", {{"prompt", "waves"}, {"duration", given}})).text,
                  message);
    }
    EXPECT_EQ(fal.submissions().size(), asked);
    EXPECT_EQ(history().size(), std::size(cases));

    // A portrait canvas asks for the tall shape.
    open(makeMontageProject(1080, 1920));
    generate("generate_video", {{"prompt", "rain"}, {"model", "kling-2.5"}});
    EXPECT_EQ(lastSubmission().second["aspect_ratio"], "9:16");
    EXPECT_EQ(mainTrack().clips.size(), 1u);
    EXPECT_EQ(mainTrack().clips[0].start, 0);
}

TEST_F(GenerationToolsTest, AVideoFinishedAfterItsProjectClosedStaysInTheLibrary) {
    returnClip();
    fal.setStatusNames({"IN_PROGRESS"});
    open(makeProject("First"));
    const Outcome outcome = start("generate_video", {{"prompt", "waves"}});
    // Enough turns to submit the job and poll it, while the status keeps it from ending.
    drive(outcome, 3);
    ASSERT_FALSE(outcome->has_value());
    ASSERT_EQ(fal.submissions().size(), 1u);

    Project other = makeProject("Second");
    other.timeline.tracks.mutableAt(0).clips.push_back(makeVideoClip(0, 2));
    open(other);
    // A copy, not a reference, so the comparison at the end can show a change made when the late
    // video arrives.
    const Project before = editor().getProject();
    fal.setStatusNames({"COMPLETED"});
    const ToolResult result = finish(outcome);
    ASSERT_TRUE(result.isError);
    // The call reports an error, yet the finished video is kept, and the message names its id so
    // that it can still be found.
    ASSERT_EQ(app->getLibrary().assets().size(), 1u);
    const Asset& asset = app->getLibrary().assets().front();
    EXPECT_EQ(asset.kind, AssetKind::video);
    EXPECT_EQ(result.text, "The project was closed before the video was ready, so it was not "
                           "placed. It is in the media library as asset " +
                               asset.id.toString() + ".");
    EXPECT_EQ(editor().getProject(), before);
    EXPECT_TRUE(history().empty());
}

TEST_F(GenerationToolsTest, AVoiceOverOnAnAudioTrack) {
    EXPECT_EQ(finish(start("generate_voice", {{"text", "hi"}})).text,
              AgentTools::noProjectMessage);
    returnVoice();
    open(makeMontageProject());
    // Away from 0, so a voice placed at the playhead cannot be mistaken for one placed at the
    // start.
    editor().setPlayhead(1.5);

    // "mac" for a language with no local voice: this computer's default voice, named "mac".
    settings->setTranscriptionLocale("zz-ZZ");
    const Json local = generate("generate_voice", {{"text", "hello there"}, {"voice", "mac"}});
    EXPECT_TRUE(fal.submissions().empty());
    std::optional<Asset> asset = libraryAsset(local);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->origin, AssetOrigin::voice("mac", "hello there"));
    EXPECT_EQ(local["kind"], "audio");
    EXPECT_EQ(local["prompt"], "hello there");

    // "mac" for a language that has one: the first listed.
    settings->setTranscriptionLocale("en-GB");
    const std::vector<LocalVoices::Voice> english = LocalVoices::listVoices("en");
    // The check that follows needs an English voice installed on the machine running the test.
    ASSERT_FALSE(english.empty());
    asset = libraryAsset(generate("generate_voice", {{"text", "good day"}, {"voice", "mac"}}));
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->origin, AssetOrigin::voice(english.front().name, "good day"));
    EXPECT_TRUE(fal.submissions().empty());

    // Charlotte by default, from ElevenLabs; a name given is sent as it is.
    generate("generate_voice", {{"text", "one"}});
    EXPECT_EQ(lastSubmission(),
              (std::pair<std::string, Json>{"fal-ai/elevenlabs/tts/eleven-v3",
                                            {{"text", "one"}, {"voice", "Charlotte"}, {"stability", 0.5}}}));
    generate("generate_voice", {{"text", "two"}, {"voice", "Aria"}});
    EXPECT_EQ(lastSubmission().second["voice"], "Aria");
    // A custom voice of that exact name wins.
    settings->setCustomVoices({{"v-9", "charlotte", "minimax", Date{1}},
                               {"v-10", "Charlotte", "minimax", Date{2}}});
    // No voice is named, so the default "Charlotte" is looked up among the custom voices. Case
    // counts: v-10 matches and v-9, "charlotte", does not, which also moves the request from
    // ElevenLabs to MiniMax.
    generate("generate_voice", {{"text", "three"}});
    EXPECT_EQ(lastSubmission().first, "fal-ai/minimax/speech-02-hd");
    EXPECT_EQ(lastSubmission().second["voice_setting"]["voice_id"], "v-10");

    // Each voice went onto an audio track at the playhead.
    const Timeline& timeline = editor().getProject().timeline;
    std::size_t placed = 0;
    for (const Track& track : timeline.tracks)
        for (const Clip& clip : track.clips) {
            EXPECT_EQ(track.kind, TrackKind::audio);
            EXPECT_TRUE(clip.layer.content.is<LayerContent::Audio>());
            EXPECT_EQ(clip.start, 1.5);
            ++placed;
        }
    // Two local voices and the three from the service: "one", "two" and "three".
    EXPECT_EQ(placed, 5u);

    // start given: at that time, clamped as every time is, never before 0 (past a day after the
    // timeline's end, the call is refused before it runs).
    for (const auto& [given, at] : std::vector<std::pair<Json, double>>{
             {Json(2.25), 2.25}, {Json(-3), 0}, {Json(86400), 86400}}) {
        // A fresh project each round keeps the track count and the history down to this one voice.
        // Its timeline is empty and ends at 0, so 86400 is exactly the latest start still
        // accepted.
        open(makeMontageProject());
        editor().setPlayhead(1.5);
        generate("generate_voice", {{"text", "four"}, {"voice", "Aria"}, {"start", given}});
        const Timeline& placedIn = editor().getProject().timeline;
        ASSERT_EQ(placedIn.tracks.size(), 2u) << given;
        EXPECT_EQ(placedIn.tracks[1].kind, TrackKind::audio);
        ASSERT_EQ(placedIn.tracks[1].clips.size(), 1u);
        EXPECT_EQ(placedIn.tracks[1].clips[0].start, at) << given;
        EXPECT_EQ(history(), std::vector<std::string>{"Add sound"});
    }
    open(makeMontageProject());
    EXPECT_EQ(finish(start("generate_voice", {{"text", "four"}, {"start", "4"}})).text,
              "generate_voice: start must be a number, not \"4\".");
    EXPECT_TRUE(history().empty());
}

TEST(GenerationChoices, VoicesByName) {
    using namespace GenerationChoices;
    const std::vector<CustomVoice> custom{{"v-1", "Charlotte", "minimax", Date{1}}};
    std::optional<std::string> asked;
    // Stands in for the computer's voices, so the result does not depend on what is installed, and
    // records the language asked for: "de-CH" is cut to "de".
    const LocalVoiceLister none = [&](const std::optional<std::string>& language) {
        asked = language;
        return std::vector<LocalVoices::Voice>{};
    };
    const LocalVoiceLister two = [](const std::optional<std::string>&) {
        return std::vector<LocalVoices::Voice>{{"fr-a", "Amélie", "fr-FR", "Standard", false},
                                               {"fr-b", "Bruno", "fr-FR", "Standard", false}};
    };
    // With no local voice the choice has an empty id and keeps the name "mac".
    EXPECT_EQ(voice("mac", "de-CH", {}, none), VoiceChoice::system("", "mac"));
    EXPECT_EQ(asked, "de");
    EXPECT_EQ(voice("mac", "fr-FR", custom, two), VoiceChoice::system("fr-a", "Amélie"));
    EXPECT_EQ(voice("Charlotte", "en-US", custom, none), VoiceChoice::custom(custom[0]));
    EXPECT_EQ(voice("charlotte", "en-US", custom, none), VoiceChoice::eleven("charlotte"));
    // The word for a local voice must match exactly: "Mac" is passed on as the name of an
    // ElevenLabs voice.
    EXPECT_EQ(voice("Mac", "en-US", custom, none), VoiceChoice::eleven("Mac"));
}

}  // namespace
}  // namespace pelmora::testing
