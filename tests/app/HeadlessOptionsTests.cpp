// The command line's shared rules, in process: options, and the progress lines.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "cli/Headless.h"

namespace pelmora {
namespace {

using Arguments = std::vector<std::string_view>;

// Calls the option helpers and progress printers of Headless directly in the test process, with no
// media and no child program. The option tests pass argument lists and compare the returned value,
// or the text of the thrown UsageError, with fixed expectations. The progress tests capture
// standard error around the calls and check the printed lines. Each capture must be read back
// before the next one starts.
TEST(HeadlessOptions, FirstWholeFlagWithAValueThatIsNoOption) {
    struct Case {
        Arguments arguments;
        std::optional<std::string> value;
    };
    // Only a leading "--" marks the next argument as an option, so "-x" is taken as a value while
    // "--style" leaves --out without one.
    const Case cases[] = {
        {{"--out", "a.mp4"}, "a.mp4"},
        {{"--out", "a.mp4", "--out", "b.mp4"}, "a.mp4"},
        {{"--out=a.mp4"}, std::nullopt},
        {{"--out"}, std::nullopt},
        {{"--out", "--style", "pill"}, std::nullopt},
        {{"--out", "-x"}, "-x"},
        {{"--Out", "a.mp4"}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Headless::optionValue(c.arguments, "--out"), c.value);
}

TEST(HeadlessOptions, PathsExpandTheHomeAndTheCurrentFolder) {
    const char* home = std::getenv("HOME");
    const Arguments tilde{"--out", "~/films/a.mp4"};
    EXPECT_EQ(Headless::optionURL(tilde, "--out"),
              std::filesystem::path(std::string(home ? home : "") + "/films/a.mp4"));
    const Arguments relative{"--out", "a.mp4"};
    EXPECT_EQ(Headless::optionURL(relative, "--out"), std::filesystem::current_path() / "a.mp4");
    // A flag without a value gives no path at all, not the current folder.
    EXPECT_EQ(Headless::optionURL(Arguments{"--out"}, "--out"), std::nullopt);
}

TEST(HeadlessOptions, TranslateTargets) {
    EXPECT_EQ(Headless::translateTarget(Arguments{"--caption", "x"}), std::nullopt);
    EXPECT_EQ(Headless::translateTarget(Arguments{"--translate", "French"}), "fr");
    EXPECT_EQ(Headless::translateTarget(Arguments{"--translate", "pt-BR"}), "pt-BR");
    for (const Arguments& refused : {Arguments{"--translate"}, Arguments{"--translate", "Elvish"},
                                     Arguments{"--translate", "--out", "x"}}) {
        try {
            Headless::translateTarget(refused);
            // Reached only when nothing was thrown; without it an accepted language would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const Headless::UsageError& error) {
            EXPECT_EQ(error.what(), Headless::translateTargetMessage());
        }
    }
    EXPECT_TRUE(Headless::translateTargetMessage().starts_with(
        "--translate is a language: Arabic, Chinese (Simplified), Chinese (Traditional), Danish"));
    EXPECT_TRUE(Headless::translateTargetMessage().ends_with(
        "Ukrainian, Vietnamese (or its code: fr, es, pt-BR, zh-Hant)."));
}

TEST(HeadlessOptions, TranslationProgressPrintsWholePercentsBelowOne) {
    ::testing::internal::CaptureStderr();
    // Percents are cut, not rounded: 0.425 gives 42 and 0.999 gives 99. From 1.0 on, and for NaN
    // and infinity, nothing is printed.
    for (double fraction : {0.0, 0.425, 0.999, 1.0, 1.5, std::nan(""), double(INFINITY)})
        Headless::printTranslationProgress(fraction);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Translating 0 %\nTranslating 42 %\nTranslating 99 %\n");
}

// Eight threads reporting every fraction: at most the ten lines, each once, rising.
TEST(HeadlessOptions, ExportProgressFromManyThreads) {
    ::testing::internal::CaptureStderr();
    {
        Headless::Progress progress;
        // Declared after progress, so the threads are destroyed, and thereby joined, first. The
        // block ends before the capture is read, so every line is in by then.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&progress] {
                for (int i = 0; i <= 1000; ++i) progress.report(i / 1000.0);
                progress.report(std::nan(""));
            });
    }
    std::istringstream lines(::testing::internal::GetCapturedStderr());
    // Starting at -1 lets a first line of 0 % pass the strictly rising check.
    int last = -1, count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        std::smatch found;
        ASSERT_TRUE(std::regex_match(line, found, std::regex("Exporting (\\d+) %"))) << line;
        const int percent = std::stoi(found[1]);
        EXPECT_GT(percent, last);
        EXPECT_LE(percent, 90);
        last = percent;
    }
    EXPECT_LE(count, 10);
    EXPECT_EQ(last, 90);
}

}  // namespace
}  // namespace pelmora
