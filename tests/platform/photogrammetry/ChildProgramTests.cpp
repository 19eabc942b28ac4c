// Outside programs run as children: arguments as a list, output and errors in the log, the
// environment this process has plus the overrides, the exit code, and a cancel that ends the
// child at once; then the reconstruction without its program and the photogrammetry program's
// own help run without a display.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/photogrammetry/ChildProgram.h"
#include "platform/photogrammetry/ColmapReconstruction.h"
#include "../ScratchFolder.h"

namespace pelmora {
namespace {

std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ChildProgram, RunsWithArgumentsEnvironmentAndExitCode) {
    testing::ScratchFolder folder;
    const auto sh = findProgramOnPath("sh");
    ASSERT_TRUE(sh);
    EXPECT_FALSE(findProgramOnPath("no-such-program-here"));
    EXPECT_FALSE(findProgramOnPath("../sh"));

    ChildRequest request;
    request.program = *sh;
    // One argument with spaces and a quote reaches the child whole: no shell splits it.
    request.arguments = {"-c", "printf '%s|%s\\n' \"$1\" \"$PELMORA_CHILD_TEST\"; echo oops >&2; exit 3",
                         "sh", "two words; 'quoted'"};
    request.log = folder.path() / "log.txt";
    request.environment = {{"PELMORA_CHILD_TEST", "set"}};
    const ChildRun run = runChildProgram(request, {});
    EXPECT_EQ(run.end, ChildRun::End::exited);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_FALSE(run.succeeded());
    EXPECT_EQ(readWhole(request.log), "two words; 'quoted'|set\noops\n");

    request.program = folder.path() / "missing";
    EXPECT_EQ(runChildProgram(request, {}).end, ChildRun::End::notStarted);
}

TEST(ChildProgram, ACancelEndsTheChildAtOnce) {
    testing::ScratchFolder folder;
    ChildRequest request;
    request.program = *findProgramOnPath("sh");
    request.arguments = {"-c", "echo started; exec sleep 60"};
    request.log = folder.path() / "log.txt";
    const CancelToken cancel = makeCancelToken();
    const auto start = std::chrono::steady_clock::now();
    std::string seen;
    const ChildRun run = runChildProgram(request, cancel, [&](std::string_view added) {
        seen.append(added);
        if (seen.find("started") != std::string::npos) cancel->cancel();
    });
    EXPECT_EQ(run.end, ChildRun::End::cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // Already cancelled: nothing starts.
    EXPECT_EQ(runChildProgram(request, cancel).end, ChildRun::End::cancelled);
}

TEST(ColmapReconstruction, WithoutItsProgramItIsUnavailableAndLeavesNothing) {
    testing::ScratchFolder folder;
    PhotogrammetryOptions options;
    options.program = folder.path() / "colmap";
    options.workParent = folder.path();
    EXPECT_FALSE(isPhotogrammetryAvailable(options));
    std::vector<PhotogrammetryImage> images(12, PhotogrammetryImage{QImage(32, 32, QImage::Format_RGB32), {}});
    try {
        reconstructMesh(images, folder.path() / "model.ply", options, {}, {});
        ADD_FAILURE() << "no failure";
    } catch (const PhotogrammetryError& error) {
        EXPECT_EQ(error.kind, PhotogrammetryError::Kind::unavailable);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// The installed program answers without a display (the child gets the offscreen platform).
TEST(ColmapReconstruction, TheProgramRunsWithoutADisplay) {
    const auto colmap = findProgramOnPath("colmap");
    if (!colmap) GTEST_SKIP() << "colmap is not installed";
    testing::ScratchFolder folder;
    ChildRequest request;
    request.program = *colmap;
    request.arguments = {"-h"};
    request.log = folder.path() / "log.txt";
    request.environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ""}};
    const ChildRun run = runChildProgram(request, {});
    EXPECT_TRUE(run.succeeded()) << readWhole(request.log);
    EXPECT_NE(readWhole(request.log).find("feature_extractor"), std::string::npos);
}

}  // namespace
}  // namespace pelmora
