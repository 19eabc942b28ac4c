/*
 * Holds the expected catalogue of animation presets, loops, transitions and text motion options,
 * and compares the enums with it. Each table lists raw values and titles, and the preset table
 * adds default durations. Raw values are what JSON stores, so a changed one would stop saved data
 * from being read, while a title is only looked up and never parsed, except for families, where
 * both are the same text. A new enum case fails the size check until its row is added.
 */
#include <gtest/gtest.h>

#include "model/Json.h"
#include "model/LoopMotion.h"
#include "model/MotionPreset.h"
#include "model/TextMotion.h"
#include "model/TransitionKind.h"

namespace pelmora {
namespace {

// Every raw value reads back as its own case, through the parser and through JSON.
template <class E>
void expectRoundTrips() {
    // Covers only what allCases lists, which is why the callers also check that list against a
    // table.
    for (E e : allCases<E>()) {
        EXPECT_EQ(parseRawValue<E>(getRawValue(e)), e) << getRawValue(e);
        // Goes through printed text, so the quoting and parsing of the string are covered as well.
        EXPECT_EQ(json::decode<E>(json::parse(json::dump(json::encode(e)))), e);
    }
}

TEST(MotionPresets, FullTable) {
    // One preset as the catalogue should describe it; length is compared with the default
    // duration.
    struct Row {
        const char* raw;
        const char* title;
        double length;
    };
    // Rows stand in the order of the enum cases, since the loop pairs them by index. A preset put
    // in the middle of the enum needs its row at the same place, or every row after it fails.
    const Row rows[] = {
        {"none", "None", 0},
        {"fade", "Fade", 0.5},
        {"pop", "Pop", 0.7},
        {"bounce", "Bounce", 0.7},
        {"slideUp", "Slide up", 0.7},
        {"slideDown", "Slide down", 0.7},
        {"slideLeft", "Slide left", 0.7},
        {"slideRight", "Slide right", 0.7},
        {"zoomIn", "Zoom in", 0.7},
        {"zoomOut", "Zoom out", 0.7},
        {"blur", "Focus", 0.7},
        {"drop", "Drop", 0.8},
        {"spin", "Spin", 0.8},
        {"swing", "Swing", 0.8},
        {"stretch", "Stretch", 0.7},
        {"flicker", "Flicker", 0.8},
        {"glitch", "Glitch", 0.8},
        {"wipe", "Wipe", 0.7},
        {"revealUp", "Reveal up", 0.7},
        {"whip", "Whip", 0.45},
        {"flip", "Flip 3D", 0.8},
        {"punch", "Punch in", 0.7},
        {"skew", "Skew slide", 0.7},
        {"iris", "Iris", 0.7},
        {"elastic", "Elastic", 0.8},
        {"slam", "Slam", 0.45},
        {"pixelate", "Pixelate", 0.7},
        {"shatter", "Shatter", 0.9},
        {"typewriter", "Typewriter", 1.0},
        {"letters", "Letter fade", 0.9},
        {"rise", "Letter rise", 0.9},
        {"words", "Word by word", 0.9},
        {"wave", "Wave", 0.9},
        {"cascade", "Cascade", 0.9},
        {"converge", "Converge", 0.9},
        {"decode", "Decode", 1.0},
        {"neon", "Neon on", 1.0},
        {"lineReveal", "Line reveal", 1.1},
        {"blurIn", "Blur in", 1.1},
        {"tracking", "Tracking in", 1.1},
        {"flipUp", "Flip up", 0.9},
        {"springy", "Spring", 0.9},
        {"kinetic", "Kinetic", 1.1},
        {"shimmer", "Shimmer", 1.1},
        {"slideWords", "Slide words", 1.1},
        {"count", "Count up", 1.2},
    };
    const auto cases = allCases<MotionPreset>();
    // An assertion that ends the test here, because the loop reads rows[i] for every case and
    // would go past the table if the enum were longer.
    ASSERT_EQ(cases.size(), std::size(rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(getRawValue(cases[i]), rows[i].raw);
        EXPECT_EQ(getTitle(cases[i]), rows[i].title) << rows[i].raw;
        // Compared exactly, with no tolerance: 0.45 for whip must be the very same double.
        EXPECT_EQ(getDefaultDuration(cases[i]), rows[i].length) << rows[i].raw;
        // Checks both directions: the two zoom presets must say yes and every other one no.
        EXPECT_EQ(isZoom(cases[i]),
                  cases[i] == MotionPreset::zoomIn || cases[i] == MotionPreset::zoomOut);
    }
    // A number far beyond the 46 rows gets the common 0.7 rather than zero or an error.
    EXPECT_EQ(getDefaultDuration(static_cast<MotionPreset>(99)), 0.7);
    expectRoundTrips<MotionPreset>();
}

TEST(MotionPresets, ParsingIsExact) {
    // Each rejected text is a near miss of the first one: another capital, an underscore, no
    // capitals, a leading space. The parser must neither trim nor fold case, and empty text is no
    // preset, not even "none".
    const std::pair<const char*, std::optional<MotionPreset>> cases[] = {
        {"slideRight", MotionPreset::slideRight},
        {"SlideRight", std::nullopt},
        {"slide_right", std::nullopt},
        {"slideright", std::nullopt},
        {" slideRight", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseRawValue<MotionPreset>(text), expected) << text;
    EXPECT_EQ(json::dump(json::encode(MotionPreset::lineReveal)), "\"lineReveal\"");
    // "Fade" is the title; the raw value is "fade". In JSON an unknown value throws, whereas the
    // parser above returns an empty optional.
    EXPECT_THROW(json::decode<MotionPreset>(Json("Fade")), JsonDecodeError);
}

TEST(MotionPresets, Families) {
    using F = MotionPresetFamily;
    // Compares the whole array, so the order of the families is fixed along with their number.
    EXPECT_EQ(allCases<F>(),
              (std::array{F::essential, F::reveal, F::energetic, F::letters, F::effects}));
    // Unlike presets, families use capitalised raw values, so one column serves as title and raw
    // value. The lower-case form is refused further down.
    const std::pair<F, const char*> titles[] = {{F::essential, "Essential"},
                                                {F::reveal, "Reveal"},
                                                {F::energetic, "Energetic"},
                                                {F::letters, "Letters"},
                                                {F::effects, "Effects"}};
    for (auto [f, title] : titles) {
        EXPECT_EQ(getRawValue(f), title);
        EXPECT_EQ(parseRawValue<F>(title), f);
    }
    EXPECT_FALSE(parseRawValue<F>("essential"));

    // The five lists hold 9, 4, 12, 15 and 6 names, 46 together, so each preset of the full table
    // belongs to exactly one family.
    const std::pair<F, std::vector<std::string_view>> members[] = {
        {F::essential,
         {"none", "fade", "slideUp", "slideDown", "slideLeft", "slideRight", "zoomIn", "zoomOut",
          "blur"}},
        {F::reveal, {"wipe", "revealUp", "iris", "typewriter"}},
        {F::energetic,
         {"pop", "bounce", "drop", "spin", "swing", "stretch", "whip", "flip", "punch", "skew",
          "elastic", "slam"}},
        {F::letters,
         {"letters", "rise", "words", "wave", "cascade", "converge", "lineReveal", "blurIn",
          "tracking", "flipUp", "springy", "kinetic", "shimmer", "slideWords", "count"}},
        {F::effects, {"flicker", "glitch", "pixelate", "shatter", "decode", "neon"}},
    };
    for (const auto& [family, expected] : members) {
        // Collected in enum order, and the vectors are compared element by element, so the names
        // in each list above must follow that order too. For example, "whip" comes after "stretch"
        // because its row in the full table is later.
        std::vector<std::string_view> found;
        for (auto p : allCases<MotionPreset>())
            if (getFamily(p) == family) found.push_back(getRawValue(p));
        EXPECT_EQ(found, expected) << getRawValue(family);
    }
}

TEST(LoopsAndTransitions, TitlesAndRawValues) {
    // The raw value comes first and the title second, in enum order. Some names, such as "swing"
    // and "flicker", are also motion presets, but they belong to a separate enum and are parsed by
    // their own type.
    const std::pair<const char*, const char*> loops[] = {
        {"none", "None"},   {"pulse", "Pulse"},         {"float", "Float"}, {"shake", "Shake"},
        {"swing", "Swing"}, {"heartbeat", "Heartbeat"}, {"jelly", "Jelly"}, {"flicker", "Flicker"},
        {"wave", "Wave"},   {"rainbow", "Rainbow"},     {"spin", "Spin"}};
    // Must hold before the loop, which takes the case and its row by the same index.
    ASSERT_EQ(allCases<LoopMotion>().size(), std::size(loops));
    for (std::size_t i = 0; i < std::size(loops); ++i) {
        const LoopMotion loop = allCases<LoopMotion>()[i];
        EXPECT_EQ(getRawValue(loop), loops[i].first);
        EXPECT_EQ(getTitle(loop), loops[i].second);
    }
    // The case ends in an underscore because float is a C++ keyword. The stored text has none, and
    // the name of the case itself must not parse.
    EXPECT_EQ(parseRawValue<LoopMotion>("float"), LoopMotion::float_);
    EXPECT_FALSE(parseRawValue<LoopMotion>("float_"));
    expectRoundTrips<LoopMotion>();

    // Titles cannot be derived from raw values here: "slideLeft" is shown as "Slide" and
    // "dissolve" as "Crossfade". The same raw value may also have another title elsewhere, as
    // "fade" is "Dip to black" here but "Fade" among the presets.
    const std::pair<const char*, const char*> transitions[] = {
        {"fade", "Dip to black"}, {"dissolve", "Crossfade"}, {"slideLeft", "Slide"},
        {"slideUp", "Slide up"},  {"zoom", "Zoom"},          {"flash", "Flash"},
        {"blur", "Blur"},         {"whip", "Whip pan"},      {"zoomThrough", "Zoom through"},
        {"spin", "Spin"},         {"push", "Push"},          {"glitch", "Glitch"},
        {"wipe", "Wipe"},         {"iris", "Iris"},          {"lightLeak", "Light leak"},
        {"shatter", "Shatter"},   {"pixelate", "Pixelate"}};
    // Guards the indexing below and reports a transition that has no row yet.
    ASSERT_EQ(allCases<TransitionKind>().size(), std::size(transitions));
    for (std::size_t i = 0; i < std::size(transitions); ++i) {
        const TransitionKind kind = allCases<TransitionKind>()[i];
        EXPECT_EQ(getRawValue(kind), transitions[i].first);
        EXPECT_EQ(getTitle(kind), transitions[i].second);
    }
    expectRoundTrips<TransitionKind>();
}

TEST(TextMotion, UnitsAndOrders) {
    // These rows name their case directly, so the loop does not rely on the enum order as the
    // tables above do. Only the number of rows is tied to allCases.
    const std::tuple<TextUnit, const char*, const char*> units[] = {
        {TextUnit::letter, "letter", "Letters"},
        {TextUnit::word, "word", "Words"},
        {TextUnit::line, "line", "Lines"}};
    ASSERT_EQ(allCases<TextUnit>().size(), std::size(units));
    for (auto [unit, raw, title] : units) {
        EXPECT_EQ(getRawValue(unit), raw);
        EXPECT_EQ(getTitle(unit), title);
    }
    // Titles describe where the motion starts, so "center" and "edges" read quite differently from
    // their raw values.
    const std::tuple<TextOrder, const char*, const char*> orders[] = {
        {TextOrder::forward, "forward", "First to last"},
        {TextOrder::backward, "backward", "Last to first"},
        {TextOrder::center, "center", "From the middle"},
        {TextOrder::edges, "edges", "From the edges"},
        {TextOrder::random, "random", "Random"}};
    // With the count equal and each row naming a different case, no order can be left without an
    // expected title.
    ASSERT_EQ(allCases<TextOrder>().size(), std::size(orders));
    for (auto [order, raw, title] : orders) {
        EXPECT_EQ(getRawValue(order), raw);
        EXPECT_EQ(getTitle(order), title);
    }
    // The parser is as strict here as for presets: a capital letter or the British spelling
    // "centre" gives no value.
    EXPECT_FALSE(parseRawValue<TextUnit>("Word"));
    EXPECT_FALSE(parseRawValue<TextOrder>("centre"));
    expectRoundTrips<TextUnit>();
    expectRoundTrips<TextOrder>();
}

}  // namespace
}  // namespace pelmora
