// The screenshot run's option readers and which groups a --only set runs, in table order.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "automation/ShotGroups.h"
#include "automation/ShotOptions.h"
#include "automation/ShotSizeOverride.h"

namespace pelmora {
namespace {

using Words = std::vector<std::string_view>;

TEST(ShotOptions, ShotFolderIsTheValueAfterTheFirstShotMadeAbsolute) {
    struct Case {
        const char* what;
        Words arguments;
        std::optional<std::filesystem::path> folder;
    };
    // The base folder is passed in, so the expected paths don't depend on where the tests are
    // started. Joined paths are also normalised: "a/b/../c" becomes /work/here/a/c.
    const std::filesystem::path here = "/work/here";
    const std::vector<Case> cases{
        {"absent", {"--offscreen"}, std::nullopt},
        {"last argument", {"--offscreen", "--shot"}, std::nullopt},
        {"absolute", {"--shot", "/tmp/shots"}, "/tmp/shots"},
        {"relative", {"--shot", "out"}, "/work/here/out"},
        {"relative with parents", {"--shot", "a/b/../c"}, "/work/here/a/c"},
        {"given twice: the first counts", {"--shot", "first", "--shot", "second"}, "/work/here/first"},
        {"a value starting --", {"--shot", "--only"}, "/work/here/--only"},
        {"case-sensitive", {"--Shot", "out"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShotOptions::readShotFolder(c.arguments, here), c.folder) << c.what;
}

// A size from the environment counts only as a whole number within its range; anything else
// leaves the scene's own size.
TEST(ShotOptions, SizeOverridesAreWholeNumbersWithinTheirRange) {
    const char* name = "PELMORA_SHOT_TEST_SIDE";
    struct Case {
        // An unset variable and an empty one are separate cases, which a plain string could not
        // tell apart; both give no size.
        std::optional<std::string> value;
        std::optional<int> size;
    };
    // Both ends of the range count: 16 and 720 are accepted, 15 and 721 are not. The eleven-digit
    // value doesn't fit a 32-bit int, so it must be refused, not wrapped into some smaller number.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt}, {"360", 360},           {"16", 16},
        {"720", 720},                 {"15", std::nullopt},   {"721", std::nullopt},
        {"", std::nullopt},           {"36x", std::nullopt},  {" 360", std::nullopt},
        {"-360", std::nullopt},       {"3.5", std::nullopt},  {"99999999999", std::nullopt},
    };
    // The variable is set or removed afresh for each case, so no value carries over from the one
    // before; setenv's last argument, 1, lets it overwrite.
    for (const Case& c : cases) {
        if (c.value) {
            ::setenv(name, c.value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
        EXPECT_EQ(Shots::shotSizeOverride(name, 16, 720), c.size) << c.value.value_or("(unset)");
    }
    ::unsetenv(name);
}

TEST(ShotOptions, OnlySetSplitsAtCommasAndKeepsEveryPieceAsWritten) {
    struct Case {
        const char* what;
        Words arguments;
        std::set<std::string> words;
    };
    // Empty pieces are dropped, so ",," gives an empty set, the same as no option at all. Blanks
    // are not trimmed: " design" keeps its space and, as the group test below shows, then matches
    // no group.
    const std::vector<Case> cases{
        {"absent", {"--shot", "out"}, {}},
        {"last argument", {"--shot", "out", "--only"}, {}},
        {"two commas", {"--only", ",,"}, {}},
        {"empty value", {"--only", ""}, {}},
        {"a blank after the comma stays", {"--only", "home, design"}, {"home", " design"}},
        {"case kept", {"--only", "Home"}, {"Home"}},
        {"duplicates collapse", {"--only", "render,render"}, {"render"}},
        {"given twice: the first counts", {"--only", "ramp", "--only", "musicedit"}, {"ramp"}},
        {"a value starting --", {"--only", "--offscreen"}, {"--offscreen"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ShotOptions::readOnlyOption(c.arguments), c.words) << c.what;
    EXPECT_TRUE(ShotOptions::isOffscreen(Words{"--shot", "out", "--offscreen"}));
    // The flag must match as a whole word, so a form with a value attached does not count.
    EXPECT_FALSE(ShotOptions::isOffscreen(Words{"--offscreen=1"}));
}

TEST(ShotGroups, TheSetChoosesGroupsInTableOrder) {
    const Words defaults{"home",     "design", "layers", "paint",   "montage", "factory",
                         "carousel", "sound",  "blocks", "captions", "select", "context",
                         "checks",   "uitest", "selftest", "motion", "render"};
    struct Case {
        const char* what;
        std::set<std::string> only;
        Words words;
    };
    // The musicedit and ramp case is the one that proves the order: a std::set yields "musicedit"
    // first, yet "ramp" must come out first, as in the table. Only an empty set stands for the
    // defaults; a set whose words all match nothing, such as "none", selects no group.
    const std::vector<Case> cases{
        {"empty: the seventeen default groups", {}, defaults},
        {"home and perf, table order", {"perf", "home"}, {"home", "perf"}},
        {"opt-in alone", {"perf"}, {"perf"}},
        {"perf and render", {"render", "perf"}, {"perf", "render"}},
        {"ramp and musicedit", {"musicedit", "ramp"}, {"ramp", "musicedit"}},
        {"letter case differs", {"Home"}, {}},
        {"leading blank", {" design", "home"}, {"home"}},
        {"no group's word", {"caption"}, {}},
        {"none", {"none"}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Shots::wantedWords(c.only), c.words) << c.what;
    // The count covers the groups outside the seventeen defaults too, such as perf, which run only
    // when named. Adding or removing a table entry means changing this number.
    EXPECT_EQ(Shots::groupTable().size(), 30u);
}

}  // namespace
}  // namespace pelmora
