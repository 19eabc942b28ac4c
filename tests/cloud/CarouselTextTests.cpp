/*
 * Checks the clean-up of carousel wording: single lines, hashtags, and whole texts cut into
 * slides. Each test runs a table of inputs or a few direct calls, with the expected strings
 * written out byte by byte where they go beyond ASCII. `slidesFromText` is expected to apply the
 * same removal of bullets and numbers that `cleanLine` shows on its own.
 */
#include <gtest/gtest.h>

#include "cloud/CarouselText.h"

namespace pelmora {
namespace {

using CarouselWriter::PolishMode;

// U+00A0 as its two UTF-8 bytes. As a plain pointer it can't be added to a literal, so the
// expected lines below start from a std::string.
constexpr const char* nbsp = "\xC2\xA0";

// A title loses its final period and a text gains one, but an ellipsis stays as it is in both
// modes. The first letter becomes a capital, beyond ASCII too.
TEST(CarouselText, PolishInBothModes) {
    struct Case {
        std::string line;
        PolishMode mode;
        std::string language;
        std::string polished;
    };
    // Literals are split after an escape when the next character is a hex digit: "\x9C" followed
    // directly by "10" would be read as one number. A dash between words becomes a comma, while
    // the one between 2 and 3 marks a range and stays.
    const Case cases[] = {
        {"\xE2\x80\x9C"
         "10 rules."
         "\xE2\x80\x9D",
         PolishMode::title, "en", "10 rules"},
        {"Wait for it...", PolishMode::title, "en", "Wait for it..."},
        {"Wait for it...", PolishMode::text, "en", "Wait for it..."},
        {"use it daily", PolishMode::text, "en", "Use it daily."},
        {"use it daily", PolishMode::title, "en", "Use it daily"},
        {"don't stop", PolishMode::text, "en", "Don\xE2\x80\x99t stop."},
        {"\"a\"", PolishMode::title, "en", "A"},
        // A lone pair of quotes (2 characters) is not unwrapped.
        {"\"\"", PolishMode::title, "en", "\"\""},
        {"\"\"", PolishMode::text, "en", "\"\""},
        {"", PolishMode::text, "en", ""},
        // Spaces and line feeds collapse; a bullet and a list number go after unwrapping.
        {"  \"- 3) keep   it\nshort\"  ", PolishMode::text, "en", "Keep it short."},
        {"Cut , then trim .", PolishMode::text, "en", "Cut, then trim."},
        {"Edit fast - then rest", PolishMode::title, "en", "Edit fast, then rest"},
        {"Edit fast\xE2\x80\x94then rest", PolishMode::title, "en", "Edit fast, then rest"},
        {"Edit 2\xE2\x80\x94"
         "3 times",
         PolishMode::title, "en",
         "Edit 2\xE2\x80\x94"
         "3 times"},
        // Each pair once, in order: “ ” inside " " goes, " " inside “ ” stays.
        {"\"\xE2\x80\x9C"
         "Both\xE2\x80\x9D\"",
         PolishMode::title, "en", "Both"},
        {"\xE2\x80\x9C\"One\"\xE2\x80\x9D", PolishMode::title, "en", "\"One\""},
        {"\xC2\xAB"
         "Bonjour"
         "\xC2\xBB",
         PolishMode::title, "fr", "Bonjour"},
        {"\xC3\xA9t\xC3\xA9 chaud", PolishMode::text, "en", "\xC3\x89t\xC3\xA9 chaud."},
        {"42 is the answer", PolishMode::text, "en", "42 is the answer."},
    };
    // The message names the mode because the same line appears in both.
    for (const Case& c : cases) {
        EXPECT_EQ(CarouselWriter::polish(c.line, c.language, c.mode), c.polished)
            << c.line << (c.mode == PolishMode::title ? " (title)" : " (text)");
    }
}

// In French the space before ? ! : ; and the spaces inside « » become no-break spaces, so that a
// mark can't be left alone at the start of a line. In "« oui » :" that makes three, while the
// space before « stays plain. The language must be exactly "fr": "fr-CA" keeps plain spaces.
TEST(CarouselText, FrenchNoBreakSpaces) {
    struct Case {
        std::string line;
        PolishMode mode;
        std::string language;
        std::string polished;
    };
    const Case cases[] = {
        {"Pr\xC3\xAAt ?", PolishMode::text, "fr", std::string("Pr\xC3\xAAt") + nbsp + "?"},
        {"Pr\xC3\xAAt ?", PolishMode::text, "en", "Pr\xC3\xAAt ?"},
        {"Pr\xC3\xAAt ?", PolishMode::text, "fr-CA", "Pr\xC3\xAAt ?"},
        {"il dit \xC2\xAB oui \xC2\xBB : c'est tout", PolishMode::text, "fr",
         std::string("Il dit \xC2\xAB") + nbsp + "oui" + nbsp + "\xC2\xBB" + nbsp +
             ": c\xE2\x80\x99"
             "est tout."},
        {"Vraiment ! Oui ; non", PolishMode::title, "fr",
         std::string("Vraiment") + nbsp + "! Oui" + nbsp + "; non"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CarouselWriter::polish(c.line, c.language, c.mode), c.polished) << c.line;
}

// One bullet goes, then one number of at most two digits followed by a period or a parenthesis.
// Both need a space after them, which is why "-Intro" and "3.Title" stay whole. The limit on
// digits protects a line that opens with a year.
TEST(CarouselText, CleanLine) {
    struct Case {
        std::string line;
        std::string clean;
    };
    const Case cases[] = {
        {"- Intro", "Intro"},
        {"-Intro", "-Intro"},
        {"12. Title", "Title"},
        {"3) Title", "Title"},
        {"2024. Year", "2024. Year"},
        {"3.Title", "3.Title"},
        {"\xE2\x80\xA2 1. Start", "Start"},
        {"* Star", "Star"},
        {"\xE2\x80\x93 Dash", "Dash"},
        {"\t  7) Seven \t", "Seven"},
        // Any number characters count: Arabic-Indic digits too.
        {"\xD9\xA3. Three", "Three"},
        {"123) Many", "123) Many"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CarouselWriter::cleanLine(c.line), c.clean) << c.line;
}

TEST(CarouselText, CleanHashtags) {
    // Duplicates are found after cleaning, so "#Video" and "video" give one tag, at the place of
    // the first. An empty tag is left out.
    EXPECT_EQ(CarouselWriter::cleanHashtags({"#Video", "video", "Edit Tips", "", "a_b!"}),
              (std::vector<std::string>{"video", "edittips", "a_b"}));
    // "##" has nothing left once its marks are gone and is dropped. Lower case reaches past ASCII.
    EXPECT_EQ(CarouselWriter::cleanHashtags({"#Caf\xC3\x89", "##", "caf\xC3\xA9",
                                             "n\xC2\xBA"
                                             "1"}),
              (std::vector<std::string>{"caf\xC3\xA9",
                                        "n\xC2\xBA"
                                        "1"}));
    std::vector<std::string> many;
    for (int i = 0; i < 12; ++i) many.push_back("#t" + std::to_string(i));
    // The list stops at eight tags, and the first ones are kept in their order.
    EXPECT_EQ(CarouselWriter::cleanHashtags(many),
              (std::vector<std::string>{"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"}));
    EXPECT_TRUE(CarouselWriter::cleanHashtags({}).empty());
}

TEST(CarouselText, SlidesFromText) {
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> slides;
    };
    // Without a blank line each line is a slide, split at ": " when at most seven words come
    // before it. A carriage return before the line feed is not part of the line. In the last case
    // "- " is trimmed to "-" before marks are looked for, so no space follows the bullet and it
    // stays as a title.
    const Case cases[] = {
        {"One\nTwo\nThree", {{"One", ""}, {"Two", ""}, {"Three", ""}}},
        {"Hook: why it matters", {{"Hook", "why it matters"}}},
        {"one two three four five six seven eight: stays whole",
         {{"one two three four five six seven eight: stays whole", ""}}},
        {"one two three four five six seven: splits",
         {{"one two three four five six seven", "splits"}}},
        {"Empty after:", {{"Empty after:", ""}}},
        {"- 1. Bulleted: point\r\n2) Second", {{"Bulleted", "point"}, {"Second", ""}}},
        // Blank lines make blocks: the first line is the title, the rest the text.
        {"\n\n1. Title one\nline a\n  line b  \n\n\n\nTitle two\r\n\r\n- Title three\nc",
         {{"Title one", "line a line b"}, {"Title two", ""}, {"Title three", "c"}}},
        {"", {}},
        {" \n\t\n", {}},
        // A line that splits with nothing before its ": " has no title: it is left out.
        {": no title\n- \n12. \nKept", {{"-", ""}, {"12.", ""}, {"Kept", ""}}},
    };
    for (const Case& c : cases) {
        const auto slides = CarouselWriter::slidesFromText(c.text);
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& s : slides) got.emplace_back(s.title, s.text);
        EXPECT_EQ(got, c.slides) << c.text;
        // Compares every pair of ids, since two slides with the same words must still be told
        // apart.
        for (std::size_t i = 0; i < slides.size(); ++i)
            for (std::size_t j = i + 1; j < slides.size(); ++j)
                EXPECT_NE(slides[i].id, slides[j].id);
    }
}

}  // namespace
}  // namespace pelmora
