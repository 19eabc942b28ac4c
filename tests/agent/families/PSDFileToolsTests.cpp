// Photoshop files opened as projects through the agent's tool, on files GIMP wrote.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "agent/families/LayerToolFixture.h"
#include "agent/families/PhotoshopTools.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

// The fixture is found from PELMORA_SOURCE_DIR; when that is unset the path is relative, so the
// tests must then run from the folder that holds "tests".
fs::path gimpFile() {
    const char* source = std::getenv("PELMORA_SOURCE_DIR");
    return fs::path(source ? source : ".") / "tests" / "psd" / "fixtures" / "gimp-groups.psd";
}

class PSDFileToolTest : public LayerToolTest {
protected:
    // Calls may be repeated within a test: the process id gives one run the same folder each time
    // and keeps parallel runs apart, and create_directories accepts a folder that is already
    // there.
    fs::path scratch() {
        const fs::path folder = fs::temp_directory_path() /
                                ("pelmora-psd-tool-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        return folder;
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failure instead of throwing, so the base
        // class's TearDown still runs.
        std::error_code ignored;
        fs::remove_all(scratch(), ignored);
        LayerToolTest::TearDown();
    }
    // No open project is a value of its own, so one comparison serves both for "nothing was open"
    // and for "another project was open".
    std::optional<Uuid> openProjectID() {
        if (!app->getEditor()) return std::nullopt;
        return editor().getProject().id;
    }
};

TEST_F(PSDFileToolTest, OpensTheFileAsANewProjectAndCountsItsLayersAsTheTreeListsThem) {
    // The pass without a project must come first, since nothing in the loop closes one again.
    for (const bool projectOpenBefore : {false, true}) {
        if (projectOpenBefore) openPage({100, 100});
        const std::optional<Uuid> before = openProjectID();
        const Json answer = callJSON("open_psd", {{"path", gimpFile().string()}});
        ASSERT_TRUE(app->getEditor()) << projectOpenBefore;
        EXPECT_NE(openProjectID(), before);
        EXPECT_EQ(answer["project_id"], editor().getProject().id.toString());
        const Json tree = callJSON("get_layer_tree");
        EXPECT_EQ(answer["layers"], tree["layers"].size());
        EXPECT_GE(answer["layers"].get<int>(), 5);
        // The page takes its size from the file, 48 x 32, also in the second pass, where a page of
        // 100 x 100 was open before.
        EXPECT_EQ(tree["page"], (Json{{"width", 48}, {"height", 32}}));
    }
}

TEST_F(PSDFileToolTest, FailsWithoutOpeningAnythingAndLeavesTheOpenProjectOpen) {
    const fs::path folder = scratch();
    const fs::path png = folder / "picture.png";
    QImage(8, 8, QImage::Format_ARGB32).save(QString::fromStdString(png.string()));
    // The signature and a header, but the layers cut off.
    const fs::path truncated = folder / "cut.psd";
    {
        // A PSD header is 26 bytes long, so 60 bytes keep it whole and end soon after. The
        // temporary output stream closes at the end of its statement, so the bytes are on disk
        // before the tool reads them.
        std::ifstream in(gimpFile(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 60);
    }
    // The path is a Json and not a string, so that a number and a null can stand in the same table
    // as real paths.
    const struct {
        Json path;
        std::string message;
    } cases[] = {
        {12, "path"},
        {Json(), "open_psd: missing path."},
        {png.string(), "not a Photoshop file"},
        {(folder / "missing.psd").string(), "not a Photoshop file"},
        {folder.string(), "not a Photoshop file"},
        {truncated.string(), "couldn't open it"},
    };
    for (const bool projectOpenBefore : {false, true}) {
        if (projectOpenBefore) openPage({100, 100});
        // Taken once for all the cases, so a project opened or closed by one of them shows up as a
        // changed id.
        const std::optional<Uuid> before = openProjectID();
        for (const auto& c : cases) {
            const ToolResult result = call("open_psd", {{"path", c.path}});
            EXPECT_TRUE(result.isError) << c.path;
            EXPECT_EQ(result.text, c.message) << c.path;
            EXPECT_EQ(openProjectID(), before) << c.path;
        }
    }
}

TEST_F(PSDFileToolTest, ALeadingTildeIsTheHomeFolder) {
    const fs::path home = scratch() / "home";
    fs::create_directories(home);
    const char* saved = std::getenv("HOME");
    // The value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid once the variable changes.
    const std::optional<std::string> oldHome = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(PhotoshopTools::expandTilde("~"), home);
    EXPECT_EQ(PhotoshopTools::expandTilde("~/a/b.psd"), home / "a" / "b.psd");
    // A tilde counts only as the whole first part of a path: further in, or with a name joined to
    // it, the path comes back unchanged.
    EXPECT_EQ(PhotoshopTools::expandTilde("a/~/b.psd"), fs::path("a/~/b.psd"));
    EXPECT_EQ(PhotoshopTools::expandTilde("~other/b.psd"), fs::path("~other/b.psd"));
    fs::copy_file(gimpFile(), home / "layers.psd");
    const Json answer = callJSON("open_psd", {{"path", "~/layers.psd"}});
    EXPECT_EQ(answer["project_id"], editor().getProject().id.toString());
    // A HOME that was unset is removed again, not set to empty text, since the two differ for code
    // that reads it.
    if (oldHome) ::setenv("HOME", oldHome->c_str(), 1);
    else ::unsetenv("HOME");
}

}  // namespace
}  // namespace pelmora::testing
