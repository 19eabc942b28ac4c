// The layer family's file tools through the checked tool call: export_psd writes the current
// page, open_psd opens what it wrote as a new project.

#include <fstream>
#include <iterator>

#include "agent/CoreToolFixture.h"
#include "agent/families/PhotoshopFileTools.h"
#include "psd/PSDReader.h"

namespace pelmora::testing {
namespace {

constexpr const char* noProject = "No project is open. Call create_project or open_project first.";

class PhotoshopFileToolsTest : public CoreToolTest {
protected:
    ToolResult callFile(const AgentTool::Run& run, const char* name, Json arguments, std::vector<std::string> required) {
        const AgentTool tool{name, "", {{"path", {{"type", "string"}}}}, std::move(required), run};
        ToolResult result;
        auto outcome = runTask(AgentTools::callTool(tool, std::move(arguments)));
        if (outcome.failed()) {
            result.isError = true;
            result.text = AgentTools::describeFailure(outcome.error());
            return result;
        }
        result.json = std::get<ToolOutput::JsonValue>(outcome.get().value).value;
        return result;
    }
    ToolResult exportPSD(Json arguments = Json::object()) {
        return callFile(PhotoshopFileTools::exportPSD, "export_psd", std::move(arguments), {});
    }
    ToolResult openPSD(Json arguments) {
        return callFile(PhotoshopFileTools::openPSD, "open_psd", std::move(arguments), {"path"});
    }
};

TEST_F(PhotoshopFileToolsTest, ExportWritesThePageAndOpenBringsItBack) {
    ScopedEnvironment homeFolder("HOME", (scratch / "home").string());
    ScopedEnvironment movies("XDG_VIDEOS_DIR", (scratch / "Movies").string());
    EXPECT_EQ(exportPSD().text, noProject);

    Project project = makeProject("Trip/Day 1");
    project.designs.edit(0, [](Design& page) {
        page.size = {120, 80};
        Layer red;
        red.name = "Red";
        red.frame = Rect{{10, 10}, {50, 30}};
        red.content = LayerContent::color(Fill::color({1, 0, 0, 1}));
        page.layers.push_back(red);
        Layer raw;
        raw.name = "Raw";
        raw.content = LayerContent::adjustment(AdjustmentLayerContent::makeDefault(AdjustmentKind::cameraRaw));
        page.layers.push_back(raw);
    });
    open(project);

    // By default into the export folder, named after the project with its slash made a dash.
    const ToolResult answer = exportPSD();
    ASSERT_FALSE(answer.isError) << answer.text;
    const std::filesystem::path expected = scratch / "Movies" / "Pelmora" / "Trip-Day 1.psd";
    EXPECT_EQ(answer.json, (Json{{"path", expected.string()}, {"layers", 2}, {"left_out", {"Raw"}}}));
    std::ifstream in(expected, std::ios::binary);
    const PSDDocument document = PSDReader::parse(PSDBytes(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(document.width, 120);

    // A leading tilde is the home folder, whose missing folders are made; a file that is not a
    // Photoshop file is never replaced.
    const ToolResult home = exportPSD({{"path", "~/out/page.psd"}});
    EXPECT_EQ(home.json["path"], (scratch / "home" / "out" / "page.psd").string());
    std::ofstream(scratch / "notes.txt") << "keep";
    EXPECT_TRUE(exportPSD({{"path", (scratch / "notes.txt").string()}}).isError);
    EXPECT_EQ(std::ifstream(scratch / "notes.txt").rdbuf()->sgetc(), 'k');
    // A folder that cannot be written fails with the system's error.
    const ToolResult blocked = exportPSD({{"path", "/proc/page.psd"}});
    EXPECT_TRUE(blocked.isError);
    EXPECT_FALSE(blocked.text.empty());

    // A page too large for the format is refused and nothing is written.
    open([&] {
        Project big = makeProject("Big");
        big.designs.edit(0, [](Design& page) { page.size = {30001, 10}; });
        return big;
    }());
    EXPECT_EQ(exportPSD({{"path", (scratch / "big.psd").string()}}).text,
              "This page is too large to save as a Photoshop file.");
    EXPECT_FALSE(std::filesystem::exists(scratch / "big.psd"));

    // open_psd: the written file becomes the open project with one row per layer.
    const Uuid before = editor().getProject().id;
    const ToolResult opened = openPSD({{"path", expected.string()}});
    ASSERT_FALSE(opened.isError) << opened.text;
    EXPECT_NE(opened.json["project_id"], before.toString());
    EXPECT_EQ(opened.json["project_id"], editor().getProject().id.toString());
    EXPECT_EQ(opened.json["layers"], 2);  // the white background and "Red"

    // Errors: not a string, not a Photoshop file, a truncated file.
    EXPECT_EQ(openPSD({{"path", 3}}).text, "path");
    std::ofstream(scratch / "picture.png") << "\x89PNG....";
    EXPECT_EQ(openPSD({{"path", (scratch / "picture.png").string()}}).text, "not a Photoshop file");
    std::ofstream(scratch / "cut.psd") << "8BPS\x00\x01";
    const Uuid open = editor().getProject().id;
    EXPECT_EQ(openPSD({{"path", (scratch / "cut.psd").string()}}).text, "couldn't open it");
    EXPECT_EQ(editor().getProject().id, open);
}

}  // namespace
}  // namespace pelmora::testing
