// Arguments no one can mean, and where the export tools may write, through the checked call on a
// real editor: what each call answers, and the project as it was wherever a call is refused.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "agent/CoreToolFixture.h"
#include "agent/ExportPaths.h"
#include "platform/ScratchFolder.h"
#include "support/MediaReadback.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

class ArgumentEdgesTest : public CoreToolTest {
protected:
    // Runs in `folder` as the working folder, and back where it was afterwards.
    struct WorkingFolder {
        explicit WorkingFolder(const fs::path& folder) : before(fs::current_path()) {
            fs::create_directories(folder);
            fs::current_path(folder);
        }
        ~WorkingFolder() { fs::current_path(before); }
        fs::path before;
    };
};

TEST_F(ArgumentEdgesTest, EachCallAnswersAndRefusalsChangeNothing) {
    ScopedEnvironment home("HOME", (scratch / "home").string());
    Project project = makeMontageProject(64, 48);
    project.timeline.tracks.mutableAt(0).clips = {
        makeContentClip(LayerContent::color(Fill::color(RGBA{0, 0.5, 1, 1})), 0, 0.2)};
    open(project);
    Asset picture = Asset::make(AssetKind::image, "Logo", "logo.png");
    picture.pixelWidth = 20;
    picture.pixelHeight = 10;
    app->getLibrary().setAssets({picture});

    const fs::path work = scratch / "work";
    const WorkingFolder inWork(work);
    const fs::path out = scratch / "out";
    fs::create_directories(scratch / "taken.mp4");
    const std::string relative(ExportPaths::relativePathMessage);

    const auto exported = [](const fs::path& file, int height) {
        return [file, height](const ToolResult& result) {
            EXPECT_EQ(result.json, (Json{{"path", file.string()}}));
            const MediaReadback movie = readMedia(file);
            ASSERT_TRUE(movie.opened && !movie.streams.empty()) << file;
            EXPECT_EQ(movie.streams[0].height, height) << file;
        };
    };
    struct Case {
        const char* what;
        const char* tool;
        Json arguments;
        std::string refusal;  // empty when the call is carried out
        std::function<void(const ToolResult&)> check = {};
    };
    const Case cases[] = {
        {"a relative path", "export_video", {{"path", "clip.mp4"}}, relative},
        {"a relative path into a folder", "export_video", {{"path", "out/clip.mp4"}}, relative},
        {"another user's home", "export_video", {{"path", "~nobody/clip.mp4"}}, relative},
        {"an empty path", "export_video", {{"path", ""}}, relative},
        {"a relative page file", "export_psd", {{"path", "page.psd"}}, relative},
        {"a folder where the movie would go",
         "export_video",
         {{"path", (scratch / "taken").string()}},
         "export_video: " + (scratch / "taken.mp4").string() +
             " already exists and is a folder; choose another path."},
        {"a text file's name gets the movie's extension",
         "export_video",
         {{"path", (out / "cut.txt").string()}, {"resolution", "720p"}},
         "",
         exported(out / "cut.txt.mp4", 720)},
        {"the movie's extension in capitals is kept",
         "export_video",
         {{"path", (out / "Cut.MP4").string()}, {"resolution", "720p"}},
         "",
         exported(out / "Cut.MP4", 720)},
        {"a name without extension",
         "export_video",
         {{"path", (out / "cut").string()}, {"resolution", "720p"}},
         "",
         exported(out / "cut.mp4", 720)},
        // Last: a picture whose file is missing would slow every export after it.
        {"a clip before the timeline's start starts at 0",
         "add_to_timeline",
         {{"asset_id", picture.id.toString()}, {"track", "overlay"}, {"start", -10}},
         "",
         [this](const ToolResult& result) {
             const Uuid id = *Uuid::parse(result.json["clip_ids"][0].get<std::string>());
             EXPECT_EQ(editor().getProject().timeline.findClip(id)->start, 0);
         }},
        // A value outside the schema's choices is refused.
        {"a workspace outside the choices",
         "switch_workspace",
         {{"workspace", "timeline"}},
         "switch_workspace: workspace must be one of design, montage, scene3D; not \"timeline\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Project before = editor().getProject();
        const std::vector<std::string> edits = history();
        const ToolResult result = call(c.tool, c.arguments);
        if (!c.refusal.empty()) {
            EXPECT_TRUE(result.isError);
            EXPECT_EQ(result.text, c.refusal);
            EXPECT_EQ(editor().getProject(), before);
            EXPECT_EQ(history(), edits);
            continue;
        }
        ASSERT_FALSE(result.isError) << result.text;
        if (c.check) c.check(result);
    }
    // Nothing was written where the application runs, nor beside what was asked for.
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_FALSE(fs::exists(out / "cut.txt"));
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(out)) written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"Cut.MP4", "cut.mp4", "cut.txt.mp4"}));
}

// A value of another type than the schema's, or a text outside its choices, is refused before
// the tool runs, wherever it stands in the arguments; an entry without the members its schema
// lists and a fraction where a whole number is asked reach the tool, whose rules read them.
TEST_F(ArgumentEdgesTest, TypesAndChoicesAreHeld) {
    open(makeMontageProject(64, 48));
    const Json sizes = {{"type", "string"}, {"enum", {"small", "large"}}};
    const AgentTool pick{
        .name = "pick",
        .description = "Picks sizes.",
        .properties = {{"size", sizes},
                       {"sizes", {{"type", "array"}, {"items", sizes}}},
                       {"count", {{"type", "integer"}}},
                       {"plan",
                        {{"type", "object"},
                         {"properties", {{"size", sizes}, {"note", {{"type", "string"}}}}},
                         {"required", {"size", "note"}},
                         {"additionalProperties", false}}},
                       {"names", {{"type", "object"}, {"additionalProperties", {{"type", "string"}}}}},
                       {"label", {{"type", "string"}}}},
        .required = {"label"},
        .run = [](Json) -> Task<ToolOutput> { co_return ToolOutput::text("ran"); }};
    const std::pair<Json, std::string> cases[] = {
        {{{"label", "a"}, {"size", "small"}}, "ran"},
        {{{"label", "a"}, {"size", "huge"}}, R"(error: pick: size must be one of small, large; not "huge".)"},
        {{{"label", "a"}, {"size", "Small"}}, R"(error: pick: size must be one of small, large; not "Small".)"},
        {{{"label", "a"}, {"sizes", {"large", "tiny"}}},
         R"(error: pick: sizes[1] must be one of small, large; not "tiny".)"},
        {{{"label", "a"}, {"plan", {{"size", "x"}, {"note", "y"}}}},
         R"(error: pick: plan.size must be one of small, large; not "x".)"},
        {{{"label", "a"}, {"plan", {{"note", "anything"}}}}, "ran"},
        {{{"label", "a"}, {"count", 2.5}}, "ran"},
        {{{"label", "a"}, {"names", {{"first", 42}}}}, "ran"},
        // Another type is refused, null included.
        {{{"label", "a"}, {"size", 3}}, "error: pick: size must be a text, not 3."},
        {{{"label", "a"}, {"size", nullptr}}, "error: pick: size must be a text, not null."},
        {{{"label", "a"}, {"sizes", {"large", 2}}},
         "error: pick: sizes[1] must be a text, not 2."},
        {{{"label", "a"}, {"plan", "small"}},
         R"(error: pick: plan must be an object, not "small".)"},
        {{{"label", "a"}, {"plan", {{"note", 5}}}}, "error: pick: plan.note must be a text, not 5."},
        {{{"label", "a"}, {"count", "2"}}, R"(error: pick: count must be a whole number, not "2".)"},
        {{{"label", "a"}, {"count", true}}, "error: pick: count must be a whole number, not true."},
        // A member a closed object does not know.
        {{{"label", "a"}, {"plan", {{"note", "y"}, {"colour", "red"}}}},
         "error: pick: unknown argument plan.colour. Expected: note, size."},
        // Unknown names first, then missing ones, then types.
        {{{"size", 3}}, "error: pick: missing label."},
        {{{"size", 3}, {"colour", 1}},
         "error: pick: unknown argument colour. Expected: count, label, names, plan, size, sizes."},
    };
    for (const auto& [arguments, expected] : cases) {
        const Project before = editor().getProject();
        auto outcome = runTask(AgentTools::callTool(pick, arguments));
        const std::string text =
            outcome.failed() ? "error: " + AgentTools::describeFailure(outcome.error())
                             : std::get<ToolOutput::Text>(outcome.get().value).text;
        EXPECT_EQ(text, expected) << arguments.dump();
        EXPECT_EQ(editor().getProject(), before);
    }
}

}  // namespace
}  // namespace pelmora::testing
