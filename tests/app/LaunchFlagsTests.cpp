/*
 * Checks how arguments and environment decide the launch mode, and how a caption run is given a
 * data folder. The LaunchFlags tests pass both in as plain values, so the process's own
 * environment plays no part in their cases. The Headless test works on the real environment
 * instead: it sets variables through ScopedEnvironment, calls prepareHome and reads PELMORA_HOME
 * back with getenv.
 */
#include "app/LaunchFlags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "cli/Headless.h"
#include "platform/ScratchFolder.h"

namespace pelmora {
namespace {

// A flag has to equal a whole argument: neither another case nor an attached "=1" matches.
TEST(LaunchFlags, ArgumentsCountOnlyWholeAndWithTheirCase) {
    const std::vector<std::string_view> arguments = {"--caption", "--Transcribe", "--offscreen=1",
                                                     "file.mp4"};
    EXPECT_TRUE(LaunchFlags::hasArgument(arguments, "--caption"));
    EXPECT_FALSE(LaunchFlags::hasArgument(arguments, "--transcribe"));
    EXPECT_FALSE(LaunchFlags::hasArgument(arguments, "--offscreen"));
    EXPECT_FALSE(LaunchFlags::hasArgument({}, "--caption"));
}

// Which runs keep the main window closed: arguments and environment as a process gets them.
TEST(LaunchFlags, SuppressionTable) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::map<std::string, std::string> environment;
        // In the order UI test run, offscreen, headless; a bare {} expects the default mode.
        LaunchMode expected;
    };
    // A variable counts by being present, even when empty, and only under its exact name: the one
    // with an added X changes nothing.
    const Case cases[] = {
        {{"--caption", "talk.mp4"}, {}, {false, false, true}},
        {{"--transcribe", "talk.m4a"}, {}, {false, false, true}},
        {{"--Caption"}, {}, {}},
        {{"--caption=x"}, {}, {}},
        {{}, {{"XCTestSessionIdentifier", ""}}, {true, false, false}},
        {{}, {{"XCTestConfigurationFilePath", "/tmp/x"}}, {true, false, false}},
        {{"--offscreen"}, {}, {false, true, false}},
        {{"pelmora://auth?token=t"}, {{"XCTestSessionIdentifierX", ""}}, {}},
    };
    for (const Case& c : cases) {
        // Stands in for getenv: null when the name is absent, otherwise a pointer into the case's
        // map, which outlives the call. An empty value therefore stays distinct from a missing
        // one.
        const LaunchMode mode = LaunchMode::make(c.arguments, [&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        });
        // The rows driven by the environment have no arguments, so the label must not index an
        // empty vector.
        EXPECT_EQ(mode, c.expected) << (c.arguments.empty() ? "" : c.arguments[0]);
        EXPECT_EQ(mode.suppressesMainWindow(),
                  c.expected.uiTestRun || c.expected.offscreen || c.expected.headless);
    }
}

TEST(Headless, ACaptionRunWithoutADataFolderGetsATemporaryOne) {
    testing::ScratchFolder scratch;
    // Moves the temporary directory into the scratch folder, so the parent of the chosen path can
    // be compared below.
    testing::ScopedEnvironment temporary("TMPDIR", scratch.path().string());
    const std::vector<std::string_view> caption = {"--caption", "talk.mp4"};
    {
        // A folder that is already set wins, even for a caption run.
        testing::ScopedEnvironment home("PELMORA_HOME", "/kept/home");
        Headless::prepareHome(caption);
        EXPECT_STREQ(::getenv("PELMORA_HOME"), "/kept/home");
    }
    // Unset and empty both count as having no data folder.
    for (const std::optional<std::string>& before : {std::optional<std::string>(),
                                                     std::optional<std::string>("")}) {
        testing::ScopedEnvironment home("PELMORA_HOME", before);
        const std::vector<std::string_view> transcribe = {"--transcribe", "talk.mp4"};
        // A transcribe run leaves the variable as it was: still unset in the first round, still
        // present in the second.
        Headless::prepareHome(transcribe);
        EXPECT_EQ(::getenv("PELMORA_HOME") != nullptr, before.has_value());

        Headless::prepareHome(caption);
        const std::filesystem::path chosen = ::getenv("PELMORA_HOME");
        EXPECT_EQ(chosen.parent_path(), scratch.path());
        // The suffix is 36 characters of uppercase hex digits and dashes, the length of a UUID in
        // text form.
        EXPECT_TRUE(std::regex_match(chosen.filename().string(),
                                     std::regex("pelmora-headless-[0-9A-F-]{36}")))
            << chosen;
        // Only the path is chosen at this point; prepareHome does not create the folder.
        EXPECT_FALSE(std::filesystem::exists(chosen));
        EXPECT_EQ(Headless::temporaryHome(), chosen);
    }
}

}  // namespace
}  // namespace pelmora
