#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/language/ApertiumMode.h"
#include "platform/language/ApertiumPairs.h"

namespace pelmora {
namespace {

// Three-letter codes come out as two-letter ones and a region follows an underscore. Nynorsk is
// read as "nb" with the last field set, which tells it from Bokmål. A wrong length, an empty
// region or a digit gives no side at all.
TEST(ApertiumPairs, ModeCodesAsLanguages) {
    const struct {
        const char* code;
        std::optional<ApertiumSide> side;
    } cases[] = {
        {"eng", ApertiumSide{"en", "", false}},
        {"spa", ApertiumSide{"es", "", false}},
        {"es", ApertiumSide{"es", "", false}},
        {"nob", ApertiumSide{"nb", "", false}},
        {"nno", ApertiumSide{"nb", "", true}},
        {"zlm", ApertiumSide{"ms", "", false}},
        {"ind", ApertiumSide{"id", "", false}},
        {"pt_BR", ApertiumSide{"pt", "BR", false}},
        {"eng_US", ApertiumSide{"en", "US", false}},
        {"e", std::nullopt},
        {"engl", std::nullopt},
        {"es_", std::nullopt},
        {"e1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(readApertiumCode(c.code), c.side) << c.code;
    EXPECT_FALSE(readApertiumMode("eco-es-fr"));
    EXPECT_FALSE(readApertiumMode("eng"));
    // Stops the test here if the name is not read, since the next line dereferences the result.
    ASSERT_TRUE(readApertiumMode("rus-ukr"));
    EXPECT_EQ(readApertiumMode("rus-ukr")->target.language, "uk");
}

class ModesFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The seed and the test's name go into the folder name, so tests of this fixture do not
        // share files.
        folder = std::filesystem::temp_directory_path() /
                 ("pl-modes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        for (const char* mode : {"es-pt", "es-pt_BR", "spa-eng", "spa-eng_US", "eng-spa", "dan-nno",
                                 "dan-nob", "eco-es-fr", "zlm-ind"})
            std::ofstream(folder / (std::string(mode) + ".mode")) << "lt-proc 'x.bin'\n";
        // Has no .mode extension, so it must not be listed as a direction.
        std::ofstream(folder / "README") << "not a mode";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(ModesFolder, ListsDirectionsAndPicksTheMode) {
    const std::vector<ApertiumDirection> directions = listApertiumDirections(folder);
    EXPECT_EQ(directions.size(), 8u);  // every mode but the "eco" variant
    const struct {
        const char* source;
        const char* target;
        const char* mode;  // "" for none
    } cases[] = {
        {"es", "pt-BR", "es-pt_BR"}, {"es", "pt-PT", "es-pt"},  {"es", "en", "spa-eng"},
        {"en", "es", "eng-spa"},     {"da", "nb", "dan-nob"},   {"ms", "id", "zlm-ind"},
        {"en", "fr", ""},            {"pt-BR", "es", ""},       {"", "es", ""},
    };
    // An exact region wins, and otherwise the mode without one: pt-PT takes es-pt rather than
    // es-pt_BR, and plain en takes spa-eng rather than spa-eng_US. For nb, dan-nob comes before
    // dan-nno. No listed mode starts from Portuguese, so pt-BR to es finds nothing.
    for (const auto& c : cases) {
        const std::optional<ApertiumDirection> found =
            findApertiumDirection(directions, c.source, c.target);
        EXPECT_EQ(found ? found->mode : "", c.mode) << c.source << " → " << c.target;
    }
    EXPECT_TRUE(listApertiumDirections(folder / "missing").empty());
}

TEST(ApertiumMode, PipelineWithoutAShell) {
    // A quoted path stays one argument despite its space. "-z" is put right after the program
    // name, so that a stage flushes its output at a NUL and can stay running between texts; $1
    // becomes "-n" and $2 is dropped.
    const std::optional<std::vector<ArgumentVector>> stages = parseApertiumMode(
        "lt-proc '/a b/x.automorf.bin' | apertium-tagger -g $2 '/p.prob' | lt-proc $1 'g.bin'\n");
    ASSERT_TRUE(stages);
    EXPECT_EQ(*stages, (std::vector<ArgumentVector>{{"lt-proc", "-z", "/a b/x.automorf.bin"},
                                                     {"apertium-tagger", "-z", "-g", "/p.prob"},
                                                     {"lt-proc", "-z", "-n", "g.bin"}}));
    // Anything a shell would act on, or a program that is not Apertium's, is refused.
    for (const char* bad : {"lt-proc x; rm -rf y", "lt-proc $(id)", "lt-proc x > out", "rm -rf x",
                            "lt-proc 'open", "lt-proc x | | lt-proc y", "", "lt-proc `id`",
                            "lt-proc $HOME"})
        EXPECT_FALSE(parseApertiumMode(bad)) << bad;
}

TEST(ApertiumMode, EveryInstalledModeReads) {
    const std::vector<ApertiumDirection> directions = listApertiumDirections(defaultApertiumModes());
    // With an empty list the loop below would check nothing and the test would pass.
    ASSERT_FALSE(directions.empty()) << "scripts/setup.sh installs Apertium's pairs";
    for (const ApertiumDirection& direction : directions)
        EXPECT_TRUE(readApertiumModeFile(defaultApertiumModes() / (direction.mode + ".mode")))
            << direction.mode;
}

}  // namespace
}  // namespace pelmora
