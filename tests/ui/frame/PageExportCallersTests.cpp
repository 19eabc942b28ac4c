// The export sheet, the carousel export and the agent's Photoshop export write pages through
// one page export: the same project gives the same files, byte for byte, under the same names.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "agent/CoreToolFixture.h"
#include "agent/families/PhotoshopFileTools.h"
#include "editor/PageExport.h"
#include "ui/frame/ExportRun.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = bytesOf(entry.path());
    return files;
}

class PageExportCallersTest : public CoreToolTest {
protected:
    // Two small pages with a colour layer each, and a post; its name holds both "/" and ":".
    static Project makeCarousel() {
        Project project = makeProject("Tips: 5/7");
        project.designs.clear();
        for (const RGBA colour : {RGBA{1, 0, 0, 1}, RGBA{0, 0.5, 1, 1}}) {
            Design page;
            page.size = {48, 32};
            Layer layer;
            layer.name = "Block";
            layer.frame = Rect{{4, 6}, {30, 20}};
            layer.content = LayerContent::color(Fill::color(colour));
            page.layers.push_back(layer);
            project.designs.push_back(page);
        }
        project.social = SocialPost{"Five tips", {"tips", "design"}};
        return project;
    }
};

TEST_F(PageExportCallersTest, TheSheetTheCarouselAndTheAgentWriteTheSameBytes) {
    const Project project = makeCarousel();
    ExportRun run(*app);
    const std::vector<Design> pages(project.designs.begin(), project.designs.end());
    for (const std::string format : {"png", "jpg"}) {
        const fs::path byCarousel = scratch / ("carousel-" + format);
        const fs::path bySheet = scratch / ("sheet-" + format);
        ProjectEditor::writeCarouselPages(project, byCarousel, format, 1);
        fs::create_directories(bySheet);
        run.writePages(project, pages, bySheet, {format, 1, false});
        EXPECT_FALSE(run.error()) << *run.error();

        const std::map<std::string, std::string> written = filesOf(byCarousel);
        const std::vector<std::string> names = {"Tips- 5-7 01." + format, "Tips- 5-7 02." + format,
                                                "Tips- 5-7 caption.txt"};
        std::vector<std::string> writtenNames;
        for (const auto& [name, bytes] : written) writtenNames.push_back(name);
        EXPECT_EQ(writtenNames, names) << format;
        EXPECT_EQ(filesOf(bySheet), written) << format;
    }

    // The agent writes the current page as the sheet writes one page in Photoshop's format.
    ScopedEnvironment movies("XDG_VIDEOS_DIR", (scratch / "Movies").string());
    open(project);
    const ToolResult answer = call("export_psd");
    ASSERT_FALSE(answer.isError) << answer.text;
    const fs::path byAgent = scratch / "Movies" / "Pelmora" / "Tips- 5-7.psd";
    EXPECT_EQ(answer.json["path"], byAgent.string());
    const fs::path bySheet = scratch / "sheet.psd";
    run.writePages(project, {pages.front()}, bySheet, {"psd", 1, false});
    EXPECT_FALSE(bytesOf(bySheet).empty());
    EXPECT_EQ(bytesOf(byAgent), bytesOf(bySheet));
}

}  // namespace
}  // namespace pelmora::testing
