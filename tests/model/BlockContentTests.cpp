/*
 * Pins the fixed tables behind block kinds, fields and groups, and the text, JSON and hash
 * behaviour of a block's content. The tables are compared entry by entry with each enum's own case
 * list, so order and count matter as well as values. Texts are stored under a field's raw name,
 * and the later tests build on that: a stored text wins over the kind's sample, and the summary
 * picks a usable text before falling back to the kind's title. JSON cases separate required keys
 * from optional ones, and hash cases check that equal contents hash alike.
 */
#include <gtest/gtest.h>

#include "support/JsonRoundTrip.h"

#include "model/BlockContent.h"

namespace pelmora {
namespace {

using testing::decodeError;

using F = BlockField;

// Leaves the members other than kind and texts at their defaults, so tests set only what they
// examine. The map is taken by value and moved in, which spares a second copy.
BlockContent block(BlockKind kind, std::map<std::string, std::string> texts = {}) {
    BlockContent b;
    b.kind = kind;
    b.texts = std::move(texts);
    return b;
}

// Turns 0 to 255 channels into fractions with full opacity; 255.0 keeps the division in floating
// point, so 70 gives about 0.2745 instead of 0.
RGBA rgb(int r, int g, int b) {
    return RGBA{r / 255.0, g / 255.0, b / 255.0, 1};
}

using testing::throughText;

TEST(BlockKindTable, RawValuesTitlesGroupsFieldsAndAccents) {
    struct Row {
        BlockKind kind;
        const char* raw;
        const char* title;
        BlockKindGroup group;
        std::vector<BlockField> fields;
        RGBA accent;
    };
    const auto names = BlockKindGroup::names;
    const std::vector<BlockField> nameRole{F::name, F::role};
    // Rows must stand in the order of the enum's case list, because the loop pairs them by index.
    // A new kind needs a row in the matching place.
    const Row rows[] = {
        {BlockKind::underline, "underline", "Underline", names, nameRole, rgb(70, 229, 183)},
        {BlockKind::boldBlock, "boldBlock", "Bold block", names, nameRole, rgb(255, 210, 63)},
        {BlockKind::cleanBar, "cleanBar", "Clean bar", names, nameRole, rgb(255, 90, 54)},
        {BlockKind::colorBlock, "colorBlock", "Colour block", names, nameRole, rgb(39, 86, 255)},
        {BlockKind::darkCard, "darkCard", "Dark card", names, nameRole, rgb(245, 185, 66)},
        {BlockKind::kicker, "kicker", "Kicker", names, nameRole, rgb(70, 229, 183)},
        {BlockKind::maskReveal, "maskReveal", "Mask reveal", names, nameRole, rgb(255, 210, 63)},
        {BlockKind::sideRule, "sideRule", "Side rule", names, nameRole, rgb(70, 229, 183)},
        {BlockKind::softPill, "softPill", "Soft pill", names, nameRole, rgb(255, 90, 54)},
        {BlockKind::stackBars, "stackBars", "Stacked bars", names, nameRole, rgb(255, 210, 63)},
        {BlockKind::follow,
         "follow",
         "Follow",
         BlockKindGroup::social,
         {F::name, F::handle, F::button, F::done},
         rgb(17, 19, 24)},
        {BlockKind::notification,
         "notification",
         "Notification",
         BlockKindGroup::social,
         {F::app, F::title, F::body, F::time},
         rgb(47, 107, 255)},
        {BlockKind::comment,
         "comment",
         "Comment",
         BlockKindGroup::social,
         {F::name, F::time, F::body, F::count},
         rgb(255, 59, 92)},
        {BlockKind::countUp,
         "countUp",
         "Count up",
         BlockKindGroup::numbers,
         {F::prefix, F::value, F::suffix, F::label},
         rgb(255, 210, 63)},
        {BlockKind::progress,
         "progress",
         "Progress",
         BlockKindGroup::numbers,
         {F::label, F::value},
         rgb(70, 229, 183)},
    };
    const auto cases = allCases<BlockKind>();
    // Stops the test on a mismatch instead of going on, since more cases than rows would make the
    // loop read past the table.
    ASSERT_EQ(cases.size(), std::size(rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(cases[i], row.kind) << row.raw;
        EXPECT_EQ(getRawValue(row.kind), row.raw);
        EXPECT_EQ(getId(row.kind), row.raw);
        EXPECT_EQ(getTitle(row.kind), row.title);
        EXPECT_EQ(getGroup(row.kind), row.group) << row.raw;
        EXPECT_EQ(isSocial(row.kind), row.group == BlockKindGroup::social) << row.raw;
        EXPECT_EQ(getFields(row.kind), row.fields) << row.raw;
        EXPECT_EQ(getDefaultAccent(row.kind), row.accent) << row.raw;
        EXPECT_EQ(parseRawValue<BlockKind>(row.raw), row.kind);
        // Every field of a kind has a sample, and the samples name no other field.
        const auto& samples = sampleTexts(row.kind);
        // Equal sizes plus every field found gives the same set, since no row lists a field twice.
        EXPECT_EQ(samples.size(), row.fields.size()) << row.raw;
        for (BlockField f : row.fields) EXPECT_TRUE(samples.contains(f)) << row.raw;
    }
    // The accent 17, 19, 24 is 11, 13, 18 in hex, and the full alpha adds no digits.
    EXPECT_EQ(getDefaultAccent(BlockKind::follow).makeHexString(), "#111318");
}

TEST(BlockKindTable, FieldsGroupsAndParsing) {
    // Titles are display wording and can differ from the raw value: F::done is stored as "done"
    // but shown as "Once pressed".
    const std::pair<BlockField, const char*> fields[] = {
        {F::name, "Name"},       {F::role, "Role"},         {F::handle, "Handle"},
        {F::button, "Button"},   {F::done, "Once pressed"}, {F::app, "App"},
        {F::title, "Title"},     {F::body, "Text"},         {F::time, "Time"},
        {F::count, "Likes"},     {F::value, "Number"},      {F::prefix, "Before it"},
        {F::suffix, "After it"}, {F::label, "Caption"}};
    const auto all = allCases<BlockField>();
    ASSERT_EQ(all.size(), std::size(fields));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i], fields[i].first);
        EXPECT_EQ(getTitle(fields[i].first), fields[i].second);
        EXPECT_EQ(parseRawValue<BlockField>(getRawValue(fields[i].first)), fields[i].first);
    }
    EXPECT_EQ(getRawValue(F::done), "done");
    EXPECT_EQ(getRawValue(F::body), "body");

    const auto groups = allCases<BlockKindGroup>();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(getRawValue(groups[0]), "names");
    EXPECT_EQ(getRawValue(groups[1]), "social");
    EXPECT_EQ(getRawValue(groups[2]), "numbers");
    EXPECT_EQ(parseRawValue<BlockKindGroup>("social"), BlockKindGroup::social);

    // Parsing is exact: case and spaces count, and "body" fails because it is a field, not a kind.
    for (const char* text : {"Underline", "countup", "", " follow", "body"})
        EXPECT_FALSE(parseRawValue<BlockKind>(text)) << text;
    for (const char* text : {"Name", "once pressed", "underline", ""})
        EXPECT_FALSE(parseRawValue<BlockField>(text)) << text;
    for (const char* text : {"Names", "number", ""})
        EXPECT_FALSE(parseRawValue<BlockKindGroup>(text)) << text;
}

TEST(BlockKindTable, SampleTexts) {
    // An empty sample, as for countUp's prefix, is still an entry, so the at() lookup below finds
    // it.
    const std::tuple<BlockKind, BlockField, const char*> cases[] = {
        {BlockKind::stackBars, F::name, "Your Name"},
        {BlockKind::kicker, F::role, "What you do"},
        {BlockKind::follow, F::handle, "@yourname"},
        {BlockKind::follow, F::button, "Follow"},
        {BlockKind::follow, F::done, "Following"},
        {BlockKind::notification, F::app, "Messages"},
        {BlockKind::notification, F::title, "New message"},
        {BlockKind::notification, F::body, "The thing you were waiting for just arrived."},
        {BlockKind::notification, F::time, "now"},
        {BlockKind::comment, F::name, "@vexo"},
        {BlockKind::comment, F::time, "2 days ago"},
        {BlockKind::comment, F::body, "This is the clearest explanation I have seen. Saved it."},
        {BlockKind::comment, F::count, "1.2K"},
        {BlockKind::countUp, F::prefix, ""},
        {BlockKind::countUp, F::value, "10000"},
        {BlockKind::countUp, F::suffix, ""},
        {BlockKind::countUp, F::label, "people have tried it"},
        {BlockKind::progress, F::label, "Done"},
        {BlockKind::progress, F::value, "72"},
    };
    for (auto [kind, field, text] : cases) {
        EXPECT_EQ(sampleTexts(kind).at(field), text) << getRawValue(kind);
        EXPECT_EQ(block(kind).getText(field), text) << getRawValue(kind);
    }
}

TEST(BlockContentText, StoredTextThenSampleThenEmpty) {
    // The presence of the key decides, not its content, so a cleared field does not bring back the
    // sample.
    auto b = block(BlockKind::follow, {{"name", ""}, {"handle", "@me"}, {"extra", "x"}});
    EXPECT_EQ(b.getText(F::name), "");  // stored empty stays empty
    EXPECT_EQ(b.getText(F::handle), "@me");
    EXPECT_EQ(b.getText(F::button), "Follow");  // never set: the sample
    EXPECT_EQ(b.getText(F::label), "");         // no sample for this kind
    // Role is not among progress's fields and has no sample there, yet the stored text is
    // returned.
    auto other = block(BlockKind::progress, {{"role", "kept"}});
    EXPECT_EQ(other.getText(F::role), "kept");  // any stored key is read
}

TEST(BlockContentText, Summary) {
    struct Case {
        BlockKind kind;
        std::map<std::string, std::string> texts;
        const char* summary;
    };
    // Blank texts are passed over, with tabs and the no-break space C2 A0 counting as blank, and
    // the chosen text is trimmed at its ends only. Some fields are not considered: a notification
    // with app "Mail" and an empty title gives its body, and countUp ignores the prefix "$". With
    // only value stored empty, countUp shows the label's sample; with label empty too, it ends at
    // the title "Count up".
    const Case cases[] = {
        {BlockKind::underline, {}, "Your Name"},
        {BlockKind::underline, {{"name", "  Ada Lovelace\t"}}, "Ada Lovelace"},
        {BlockKind::underline, {{"name", ""}}, "What you do"},
        {BlockKind::underline, {{"name", ""}, {"role", " \t "}}, "Underline"},
        {BlockKind::follow, {{"name", "   "}}, "@yourname"},
        {BlockKind::follow, {{"name", "   "}, {"handle", "@ada"}}, "@ada"},
        {BlockKind::follow, {{"name", "\xC2\xA0"}, {"handle", ""}}, "Follow"},
        {BlockKind::notification, {}, "New message"},
        {BlockKind::notification,
         {{"app", "Mail"}, {"title", ""}},
         "The thing you were waiting for just arrived."},
        {BlockKind::notification, {{"title", ""}, {"body", ""}, {"time", ""}}, "Notification"},
        {BlockKind::countUp, {}, "10000"},
        {BlockKind::countUp, {{"prefix", "$"}, {"value", ""}}, "people have tried it"},
        {BlockKind::countUp, {{"prefix", "$"}, {"value", ""}, {"label", ""}}, "Count up"},
        {BlockKind::progress, {{"label", ""}, {"value", ""}}, "Progress"},
        {BlockKind::progress, {{"label", ""}}, "72"},
        {BlockKind::comment, {{"name", "line\nbreak"}}, "line\nbreak"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(block(c.kind, c.texts).getSummary(), c.summary) << c.summary;
}

TEST(BlockContentJson, RoundTripsAndWritesOnlyPresentOptionals) {
    // An unknown text key must survive writing, and the unset optionals must leave no trace in the
    // output.
    auto minimal = block(BlockKind::cleanBar, {{"name", "Ada"}, {"unknown", "kept"}});
    minimal.unit = 1.3;
    minimal.maxWidth = 928.8;
    EXPECT_EQ(json::dump(json::encode(minimal)),
              R"({"kind":"cleanBar","maxWidth":928.8,"texts":{"name":"Ada","unknown":"kept"},)"
              R"("unit":1.3})");

    // Filled by position, so reordering BlockContent's members would change what these values mean
    // or stop them compiling. The quotes and the accented letter put escaping and non-ASCII text
    // to the test.
    BlockContent full{BlockKind::comment,
                      {{"name", "@ada"}, {"body", "héllo \"quoted\""}, {"count", ""}},
                      RGBA{0.1, 0.2, 0.3, 0.5},
                      Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"),
                      "Inter",
                      "Menlo",
                      1.2,
                      -1};
    const Json j = json::encode(full);
    // Parsed from lower case but written in upper case.
    EXPECT_EQ(j["imageID"], "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(j["accent"]["a"], 0.5);
    for (const BlockContent& b : {minimal, full, BlockContent{}}) EXPECT_EQ(throughText(b), b);

    // Absent and null optionals read as absent, and stay out when written again.
    auto read = json::decode<BlockContent>(json::parse(
        R"({"kind":"underline","texts":{},"unit":1,"maxWidth":0,"accent":null,"bodyFont":null})"));
    // This also pins the defaults: an underline block with no texts, unit 1 and maxWidth 0.
    EXPECT_EQ(read, BlockContent{});
    EXPECT_FALSE(read.accent);
    EXPECT_FALSE(json::encode(read).contains("accent"));
}

TEST(BlockContentJson, RequiredKeysAndBadValuesFail) {
    // A null message means any failure will do. Optional keys may be absent or null, but a wrong
    // value in one still fails, such as an accent with only "r"; for the required texts, null
    // fails too.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"texts":{},"unit":1,"maxWidth":0})", "No value associated with key \"kind\"."},
        {R"({"kind":"underline","unit":1,"maxWidth":0})",
         "No value associated with key \"texts\"."},
        {R"({"kind":"underline","texts":{},"maxWidth":0})",
         "No value associated with key \"unit\"."},
        {R"({"kind":"underline","texts":{},"unit":1})",
         "No value associated with key \"maxWidth\"."},
        {R"({"kind":"Underline","texts":{},"unit":1,"maxWidth":0})",
         "Cannot initialize BlockKind from invalid String value Underline"},
        {R"({"kind":"underline","texts":{"name":5},"unit":1,"maxWidth":0})", nullptr},
        {R"({"kind":"underline","texts":["a"],"unit":1,"maxWidth":0})", nullptr},
        {R"({"kind":"underline","texts":null,"unit":1,"maxWidth":0})", nullptr},
        {R"({"kind":"underline","texts":{},"unit":"1","maxWidth":0})", nullptr},
        {R"({"kind":"underline","texts":{},"unit":1,"maxWidth":0,"imageID":"nope"})", nullptr},
        {R"({"kind":"underline","texts":{},"unit":1,"maxWidth":0,"accent":{"r":1}})", nullptr},
        {R"({"kind":"underline","texts":{},"unit":1,"maxWidth":0,"headingFont":3})", nullptr},
        {R"(["underline"])", nullptr},
    };
    for (auto [text, message] : cases) {
        std::string error = decodeError<BlockContent>(text);
        if (message)
            EXPECT_EQ(error, message) << text;
        else
            EXPECT_NE(error, "no error") << text;
    }
}

TEST(BlockContentHash, FollowsEquality) {
    auto a = block(BlockKind::follow, {{"name", "Ada"}, {"handle", "@ada"}});
    BlockContent b = a;
    EXPECT_EQ(hashValue(a), hashValue(b));
    // Negative and positive zero compare equal but have different bits, so hashing the raw bytes
    // would break the rule that equal values hash alike.
    b.unit = -0.0;
    a.unit = 0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashValue(a), hashValue(b));

    // Swapping a key's text with another's must change the hash.
    auto swapped = block(BlockKind::follow, {{"name", "@ada"}, {"handle", "Ada"}});
    // Matches the zero a.unit was given above, leaving the texts as the only difference.
    swapped.unit = 0;
    EXPECT_NE(a, swapped);
    // Both blocks hold the same keys and the same texts, so a hash that mixed them without tying
    // text to key could give equal results.
    EXPECT_NE(hashValue(a), hashValue(swapped));

    const auto base = hashValue(a);
    BlockContent c = a;
    c.headingFont = "";
    EXPECT_NE(hashValue(c), base);  // present-but-empty differs from absent
    // Starts over from a, so only the kind differs and the font change can't hide a kind left out
    // of the hash.
    c = a;
    c.kind = BlockKind::comment;
    EXPECT_NE(hashValue(c), base);
}

}  // namespace
}  // namespace pelmora
