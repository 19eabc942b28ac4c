/*
 * Feeds hand-written subtitle text to the reader, from single times and time lines through the
 * cleaning of cue text to whole files. The lower steps have tables of their own, so a failure in a
 * whole file can be traced to the step that caused it. The last test also sends what was read
 * through both printers and back, which ties the reader to the writer: a second reading must
 * change nothing.
 */
#include <gtest/gtest.h>

#include "sound/TranscriptPrinters.h"

#include "sound/TranscriptText.h"

namespace pelmora {
namespace {

using namespace TranscriptText;
using Cues = std::vector<Cue>;

// Two or three fields parted by colons, the last being seconds with an optional fraction after a
// point or comma. Fields above 59 are simply added up: "00:60:61" is 60 * 60 + 61 = 3661. A bare
// number, an empty field, a sign, a fourth field or digits outside ASCII give no time. The
// expected fractions are halves and quarters, which doubles hold exactly, so plain equality works.
TEST(SubtitleReader, Times) {
    const struct {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"1:02:03,5", 3723.5},     {"00:01.000", 1.0},
        {" 00:01,5\t", 1.5},       {"1:2", 62},
        {"00:60:61", 3661},        {"01:00:00.250", 3600.25},
        {"0:0:.5", 0.5},           {"0:1.", 1},
        {"62.5", std::nullopt},    {"1:2:3:4", std::nullopt},
        {"-1:02", std::nullopt},   {"1:-2", std::nullopt},
        {"1::2", std::nullopt},    {":1", std::nullopt},
        {"1:2.3.4", std::nullopt}, {"1:.", std::nullopt},
        {"١:٢", std::nullopt},     {"1:2 x", std::nullopt},
        {"", std::nullopt},        {"1 :2", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseTime(c.text), c.seconds) << c.text;

    using Line = std::optional<std::pair<double, double>>;
    // Whatever follows the end time after a blank is cue settings and is ignored. The spaces
    // around the arrow may be missing, or be no-break spaces, but both times must be there and a
    // second arrow spoils the line.
    EXPECT_EQ(parseTimeLine("00:01.000 --> 00:02.500 align:start"), Line({1.0, 2.5}));
    EXPECT_EQ(parseTimeLine("00:00:01,000-->00:00:02,000"), Line({1.0, 2.0}));
    EXPECT_EQ(parseTimeLine("00:00:01,000 --> \u00A000:00:02,000\tposition:10%"), Line({1.0, 2.0}));
    for (const char* line : {"00:01.000 --> ", "00:01.000", "x --> 00:02.000",
                             "00:01.000 --> 00:02.000 --> 00:03.000", "00:01.000 --> x 00:02.000"})
        EXPECT_EQ(parseTimeLine(line), std::nullopt) << line;
}

TEST(SubtitleReader, CleaningCueText) {
    // Markup is taken out before entities are decoded, so an escaped "&lt;b&gt;" stays as visible
    // text, and decoding happens once: "&amp;lt;" gives "&lt;", not "<". An opening mark counts
    // only with its closing mark and no other opening one between, which keeps the "<" of "1 < 2
    // <b>" but drops "< b >". Runs of blanks shrink to one space at the end, while a no-break
    // space stays.
    const std::pair<const char*, const char*> cases[] = {
        {"<i></i>", ""},
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"{\\an8}Top line", "Top line"},
        {"<v Roger>Hi <c.loud>there</c> <00:00:01.500>now", "Hi there now"},
        {"&amp;lt;", "&lt;"},
        {"&lt;b&gt;shown&lt;/b&gt;", "<b>shown</b>"},
        {"1 < 2 <b>bold</b>", "1 < 2 bold"},
        {"a < b > c", "a c"},
        {"{ {x} }", "{ }"},
        {"x&nbsp;y&lrm;&rlm;", "x\u00A0y"},
        {"  spaced   out\tword  ", "spaced out\tword"},
    };
    for (const auto& [text, cleaned] : cases) EXPECT_EQ(cleanCueText(text), cleaned) << text;
    // A huge line without a closing mark is read in one pass.
    const std::string open = "<" + std::string(2'000'000, 'a');
    EXPECT_EQ(cleanCueText(open), open);
}

TEST(SubtitleReader, Files) {
    const std::string clean =
        "1\n00:00:01,000 --> 00:00:02,000\nFirst <i>line</i>\nsecond line\n\n"
        "2\n00:00:03,000 --> 00:00:04,000\nNext\n";
    std::string windows = "\xEF\xBB\xBF";
    // Both branches must have the same type, hence the strings. The mark in front stands before
    // the first cue's number, and every line end becomes two characters.
    for (char c : clean) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const Cues expected{{1, 2, "First line second line"}, {3, 4, "Next"}};
    EXPECT_EQ(parseSubtitles(clean), expected);
    EXPECT_EQ(parseSubtitles(windows), expected);
    std::string oldMac = clean;
    std::replace(oldMac.begin(), oldMac.end(), '\n', '\r');
    EXPECT_EQ(parseSubtitles(oldMac), expected);

    // The header, the note and the style block have no time line, so none of their text may become
    // a cue. The name "intro" stands where SubRip has a number and is dropped as well.
    EXPECT_EQ(parseSubtitles("WEBVTT - a title\n\nNOTE a note\nthat goes on\n\nSTYLE\n::cue {}\n\n"
                             "intro\n00:01.000 --> 00:02.500 align:start\n<b>Hello</b>\n"),
              (Cues{{1.0, 2.5, "Hello"}}));

    // A number line: text before a blank line, the next cue's number before a time line.
    EXPECT_EQ(parseSubtitles("00:00:01,000 --> 00:00:02,000\nRoom\n101\n\n"
                             "00:00:03,000 --> 00:00:04,000\nAfter\n2\n"
                             "00:00:05,000 --> 00:00:06,000\nLast\n"),
              (Cues{{1, 2, "Room 101"}, {3, 4, "After"}, {5, 6, "Last"}}));

    // Out of order: sorted by start, equal starts in file order; empty or backward cues dropped.
    EXPECT_EQ(parseSubtitles("00:05.000 --> 00:06.000\nlate\n\n"
                             "00:01.000 --> 00:02.000\nfirst\n\n"
                             "00:01.000 --> 00:03.000\nsecond\n\n"
                             "00:07.000 --> 00:07.000\nzero\n\n"
                             "00:09.000 --> 00:08.000\nbackward\n\n"
                             "00:10.000 --> 00:11.000\n<i></i>\n\n"
                             "00:12.000 --> 00:13.000\n\n"),
              (Cues{{1, 2, "first"}, {1, 3, "second"}, {5, 6, "late"}}));

    // A time line right after text starts the next cue.
    EXPECT_EQ(parseSubtitles("00:01.000 --> 00:02.000\none\n00:03.000 --> 00:04.000\ntwo"),
              (Cues{{1, 2, "one"}, {3, 4, "two"}}));
    // Text without a cue is an empty list, not an error.
    EXPECT_TRUE(parseSubtitles("").empty());
    EXPECT_TRUE(parseSubtitles("no subtitles here\n\n").empty());
}

// Byte order marks go wherever they stand, also those that removing another one forms, and
// those that taking out markup forms; what is read, written and read again stays the same.
TEST(SubtitleReader, MarksThatFormAgainAreRemovedToo) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string time = "00:00:01,000 --> 00:00:02,000\n";
    // In the first case the bytes EF BB EF BB BF BF lose the mark in the middle and become EF BB
    // BF, a new mark, so a single pass is not enough; the second case nests one level deeper. A
    // cue left with nothing is dropped. Two of the three bytes alone are no mark and stay in the
    // text.
    const struct {
        std::string file;
        Cues cues;
    } cases[] = {
        {time + "\xEF\xBB" + mark + "\xBF\n", {}},
        {time + "\xEF\xBB\xEF\xBB" + mark + "\xBF\xBF\n", {}},
        {time + "a\xEF\xBB" + mark + "\xBF" + "b\n", {{1, 2, "ab"}}},
        {"\xEF\xBB" + mark + "\xBF" + time + "Hi\n", {{1, 2, "Hi"}}},
        {time + "\xEF\xBB<i></i>\xBF\n", {}},
        {time + "x \xEF\xBB&lrm;\xBF y\n", {{1, 2, "x y"}}},
        {time + "\xEF\xBB\n", {{1, 2, "\xEF\xBB"}}},
    };
    for (const auto& c : cases) {
        const Cues read = parseSubtitles(c.file);
        EXPECT_EQ(read, c.cues) << c.file;
        EXPECT_EQ(parseSubtitles(makeSRT(read)), read) << c.file;
        EXPECT_EQ(parseSubtitles(makeWebVTT(read)), read) << c.file;
    }
}

}  // namespace
}  // namespace pelmora
