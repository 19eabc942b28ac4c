// The social and number blocks' scenes: follow, notification, comment, count-up and progress
// laid out from their measured texts, their live parts at key times, and the fallbacks for a
// block without a width or with a value that is no number.

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "blocks/BlockClock.h"
#include "blocks/BlockTestSupport.h"
#include "render/TextLayout.h"

namespace pelmora {
namespace {

using namespace Blocks;

// Fields not passed here, such as the accent, keep their defaults, and so does a text key that is
// left out. The press test gives only a name and still finds the button and both labels in its
// scene.
BlockContent blockOf(BlockKind kind, std::map<std::string, std::string> texts, double maxWidth,
                     double unit = 1) {
    BlockContent block;
    block.kind = kind;
    block.texts = std::move(texts);
    block.maxWidth = maxWidth;
    block.unit = unit;
    return block;
}

// Follows the order of scene.parts, so comparing the result with a list pins the number and order
// of the parts as well as their names.
std::vector<std::string> partNames(const Scene& scene) {
    std::vector<std::string> names;
    for (const Part& part : scene.parts) names.push_back(part.layer.name);
    return names;
}

// Gives the first part of that name, as a reference into the scene: keep the scene alive, or
// finish with the part in the same expression when the scene is a temporary. A miss records a
// failure and falls back to the first part, so the scene must have at least one.
const Part& partNamed(const Scene& scene, const std::string& name) {
    for (const Part& part : scene.parts)
        if (part.layer.name == name) return part;
    ADD_FAILURE() << "no part " << name;
    return scene.parts.front();
}

// The layer must hold text, as the pointer is followed without a check.
const TextContent& textOf(const Layer& layer) {
    return *layer.content.get<LayerContent::Text>();
}

// A text's frame is wider than its letters by a fifth of the type size. Gaps are laid out from the
// letters, so the slack comes off here: at size 34 it is 6.8 units, and the result stops at 0.
double ink(const Layer& layer) {
    return std::max(layer.frame.width() - 0.2 * textOf(layer).style.size, 0.0);
}

// The live part's text at a local time.
std::string liveText(const Scene& scene, const std::string& name, double t) {
    const Part& part = partNamed(scene, name);
    // The prefix makes a part that has lost its live function fail each comparison with a plain
    // text, even where the static text happens to be the expected one.
    if (!part.live) return "(static) " + textOf(part.layer).text;
    return textOf(part.live(t)).text;
}

// Sets the local time alone and leaves the rest of the clock at its defaults, so the checks see
// how the part moves with that one time.
double valueAt(const Part& part, Property property, double local) {
    Clock clock;
    clock.local = local;
    return evaluatePart(part, clock).valueOr(property);
}

TEST(FollowBlock, ButtonsCardAndHandle) {
    const auto scene = [](std::map<std::string, std::string> texts, double M = 1000) {
        return Maker{blockOf(BlockKind::follow, std::move(texts), M)}.makeScene();
    };
    const Scene s = scene({{"name", "Ada"}, {"handle", "@ada"}, {"button", "Follow"}, {"done", "Done"}});
    // The pressed states are parts of their own, laid over the normal ones and faded in, which is
    // why both buttons and both labels exist from the start.
    EXPECT_EQ(partNames(s), (std::vector<std::string>{"Pill", "Picture", "Initial", "Name", "Handle",
                                                      "Button", "Button once pressed", "Label",
                                                      "Label once pressed"}));
    // 34 above, 68 of button and 34 below make the card's height of 136, with the button's middle
    // at 68.
    const Rect B = partNamed(s, "Button").layer.frame;
    EXPECT_EQ(B.width(), 220);  // short labels: the minimum
    EXPECT_EQ(B.minY(), 34);
    EXPECT_EQ(B.height(), 68);
    EXPECT_EQ(partNamed(s, "Button once pressed").layer.frame, B);
    const Layer& name = partNamed(s, "Name").layer;
    const Layer& handle = partNamed(s, "Handle").layer;
    // The texts start at 138 and the wider one places the button, 36 after its letters. With
    // letters 60 and 80 wide the button starts at 138 + 80 + 36 = 254, ends at 474, and the card
    // is 506 wide.
    EXPECT_DOUBLE_EQ(B.minX(), 138 + std::max(ink(name), ink(handle)) + 36);
    EXPECT_EQ(s.size, (Size{std::ceil(B.maxX() + 32), 136}));
    // The two frames overlap by 2, and the pair as a whole is centred on 68. With heights 40 and
    // 30 the pair is 68 tall, so the name starts at 34 and the handle at 72.
    EXPECT_DOUBLE_EQ(handle.frame.minY(), name.frame.maxY() - 2);
    EXPECT_NEAR(name.frame.minY() + (name.frame.height() + handle.frame.height() - 2) / 2, 68, 1e-9);
    // The tick is put in front by the scene and is no part of the block's text, so an empty text
    // still shows it.
    EXPECT_EQ(textOf(partNamed(s, "Label once pressed").layer).text, "✓ Done");
    for (const char* label : {"Label", "Label once pressed"}) {
        const Layer& layer = partNamed(s, label).layer;
        EXPECT_EQ(textOf(layer).style.alignment, TextAlign::center);
        EXPECT_EQ(layer.frame.minX(), B.minX());
        EXPECT_EQ(layer.frame.width(), B.width());
        EXPECT_NEAR(layer.frame.midY(), B.midY(), 1e-9);
        // Label and button share their horizontal extent, so scaling the label about its own
        // middle keeps it in place on the button during the squash.
        EXPECT_NEAR(partNamed(s, label).origin.x, 0.5, 1e-9);
    }
    // The reach is the margin drawn around the scene. It has to cover the entrance, which starts
    // 300 below the final place, and here leaves 20 more.
    EXPECT_EQ(s.reach, 320);
    EXPECT_EQ(s.built, 0.75);
    EXPECT_EQ(s.exit, 0.3);

    // A done text longer than the button's widens both buttons alike.
    const Scene wide = scene({{"name", "Ada"}, {"button", "Follow"}, {"done", "Following for good now"}});
    const Layer& done = partNamed(wide, "Label once pressed").layer;
    const Rect W = partNamed(wide, "Button").layer.frame;
    // The label's frame has the button's width, not the text's, so ink() would not do and the text
    // is measured anew. 24 is the label's type size and 64 the padding of both sides, so the
    // minimum of 220 holds up to letters 156 wide.
    EXPECT_DOUBLE_EQ(W.width(), std::max(measureWidth(textOf(done)) - 0.2 * 24, 0.0) + 64);
    EXPECT_GT(W.width(), 220);
    EXPECT_EQ(partNamed(wide, "Button once pressed").layer.frame, W);

    // A blank handle: one part fewer, the name alone centred on the card.
    const Scene blank = scene({{"name", "Ada"}, {"handle", "  "}, {"button", "Follow"}, {"done", ""}});
    EXPECT_EQ(blank.parts.size(), s.parts.size() - 1);
    const Layer& alone = partNamed(blank, "Name").layer;
    EXPECT_NEAR(alone.frame.midY(), 68, 1e-9);
    EXPECT_EQ(textOf(partNamed(blank, "Label once pressed").layer).text, "✓ ");

    // maxWidth limits the name and the handle to half of it each.
    const Scene narrow = scene({{"name", "Augusta Ada King, Countess of Lovelace"}, {"handle", "@a"}}, 400);
    // Half of 400 is 200. The name gets there by smaller type, hence a size below 34.
    EXPECT_LE(partNamed(narrow, "Name").layer.frame.width(), 200);
    EXPECT_LT(textOf(partNamed(narrow, "Name").layer).style.size, 34);
}

TEST(FollowBlock, ThePressAtItsTimes) {
    const Scene s = Maker{blockOf(BlockKind::follow, {{"name", "Ada"}}, 1000)}.makeScene();
    const Part& button = partNamed(s, "Button");
    const Part& pressed = partNamed(s, "Button once pressed");
    const Part& label = partNamed(s, "Label");
    const Part& done = partNamed(s, "Label once pressed");
    // The scene counts as built at 0.75 s, before the press begins. Button and label are then
    // squashed together by 1.15 s, the first label is gone by 1.23 s and the pressed state is
    // opaque at 1.25 s.
    EXPECT_EQ(valueAt(button, Property::scale, 0.75), 1);
    EXPECT_NEAR(valueAt(button, Property::scale, 1.15), 0.92, 1e-9);
    EXPECT_NEAR(valueAt(label, Property::scale, 1.15), 0.92, 1e-9);
    EXPECT_EQ(valueAt(pressed, Property::opacity, 1.15), 0);
    EXPECT_EQ(valueAt(label, Property::opacity, 1.15), 1);
    EXPECT_EQ(valueAt(label, Property::opacity, 1.23), 0);
    EXPECT_EQ(valueAt(pressed, Property::opacity, 1.25), 1);
    EXPECT_EQ(valueAt(done, Property::opacity, 1.25), 1);
    // The pressed button makes the entrance too, though it is still hidden; it has to lie exactly
    // over the normal one when it fades in.
    EXPECT_EQ(valueAt(pressed, Property::y, 0.05), 300);
    EXPECT_EQ(valueAt(partNamed(s, "Pill"), Property::opacity, 0.05), 0);
}

TEST(NotificationBlock, BannerGeometry) {
    const BlockContent block = blockOf(
        BlockKind::notification,
        {{"app", "slack"}, {"time", "now"}, {"title", "New message"}, {"body", "Lunch at one?"}}, 900);
    const Scene s = Maker{block}.makeScene();
    EXPECT_EQ(partNames(s), (std::vector<std::string>{"Surface", "Picture", "Initial", "App", "Time",
                                                      "Title", "Text"}));
    const Layer& text = partNamed(s, "Text").layer;
    // 96 + 782 = 878, which leaves a margin of 22 in the width of 900. The time's letters end at
    // the same edge, while its frame runs past it by the slack.
    EXPECT_EQ(text.frame.minX(), 96);
    EXPECT_EQ(text.frame.width(), 782);
    const Layer& time = partNamed(s, "Time").layer;
    EXPECT_NEAR(time.frame.minX() + ink(time), 878, 1e-9);
    EXPECT_TRUE(textOf(partNamed(s, "App").layer).style.uppercase);
    EXPECT_EQ(textOf(partNamed(s, "Initial").layer).text, "S");
    const Layer& app = partNamed(s, "App").layer;
    const Layer& title = partNamed(s, "Title").layer;
    EXPECT_DOUBLE_EQ(title.frame.minY(), app.frame.maxY() - 2);
    EXPECT_DOUBLE_EQ(text.frame.minY(), title.frame.maxY() - 1);
    // 80 is the icon's bottom and 22 the margin under the lower of icon and text. A text ending at
    // 110.4 gives H = 132.4: the surface keeps that height, and the scene's size is rounded up to
    // 133.
    const double H = 22 + std::max(80.0, text.frame.maxY());
    EXPECT_EQ(s.size, (Size{900, std::ceil(H)}));
    EXPECT_EQ(partNamed(s, "Surface").layer.frame, (Rect{{0, 0}, {900, H}}));
    // The banner starts H + 160 above its place, so the margin covers the whole drop and 20 more.
    EXPECT_NEAR(s.reach, H + 180, 1e-9);
    // Small texts end above the icon: the icon's bottom sets the height.
    EXPECT_EQ(notificationHeight(60, 1), 102);
    // Icon and margin both double with the unit: 160 + 44 = 204.
    EXPECT_EQ(notificationHeight(60, 2), 204);
    // A text bottom of 95 is below the icon's 80 and takes over: 95 + 22 = 117.
    EXPECT_EQ(notificationHeight(95, 1), 117);

    // Every part moves alike: D above its place and transparent at 0, opaque at 0.2 s.
    for (const Part& part : s.parts) {
        // A part with an offset of its own would come apart from the surface during the drop. The
        // fade is over at 0.2 s while the banner is still moving.
        EXPECT_NEAR(valueAt(part, Property::y, 0), -(H + 160), 1e-9);
        EXPECT_EQ(valueAt(part, Property::opacity, 0), 0);
        EXPECT_EQ(valueAt(part, Property::opacity, 0.2), 1);
        EXPECT_NE(valueAt(part, Property::y, 0.2), 0);
    }

    // A long time shrinks the app name to keep 12 units clear, never below 8.
    BlockContent longTime = block;
    longTime.texts["app"] = "Messages from the team";
    longTime.texts["time"] = "Yesterday at a quarter past eleven in the evening";
    const Scene shrunk = Maker{longTime}.makeScene();
    const Layer& fitted = partNamed(shrunk, "App").layer;
    const Layer& longStamp = partNamed(shrunk, "Time").layer;
    EXPECT_LT(textOf(fitted).style.size, 20);
    EXPECT_GE(textOf(fitted).style.size, 8);
    // With a time of 200 letters the app name is not fitted to the gap at all: it keeps its full
    // size of 20 rather than going down to 8.
    longTime.texts["time"] = std::string(200, 'x');
    EXPECT_EQ(textOf(partNamed(Maker{longTime}.makeScene(), "App").layer).style.size, 20);
    (void)longStamp;
}

TEST(CommentBlock, TypingTimesAndLayout) {
    const auto comment = [](std::string body, std::string count = "12", double M = 1000) {
        return Maker{blockOf(BlockKind::comment,
                             {{"name", "Ada"}, {"time", "2h"}, {"body", std::move(body)},
                              {"count", std::move(count)}},
                             M)}
            .makeScene();
    };
    const Scene fifty = comment(std::string(50, 'a'));
    EXPECT_EQ(partNames(fifty), (std::vector<std::string>{"Card", "Picture", "Initial", "Name", "Time",
                                                          "Text", "Heart", "Likes"}));
    // Typing starts at 0.55 s and takes 0.024 s a character: 50 characters need 1.2 s and end at
    // 1.75 s. The scene is built 0.6 s later, at 2.35 s.
    EXPECT_NEAR(fifty.built, 2.35, 1e-9);
    EXPECT_EQ(liveText(fifty, "Text", 0.55), " ");
    EXPECT_EQ(liveText(fifty, "Text", 1.75), std::string(50, 'a'));
    // Half of the 1.2 s has passed, so 25 letters stand, followed by the space that goes with an
    // unfinished text. The tiny addition keeps rounding in the time from showing one letter fewer.
    EXPECT_EQ(liveText(fifty, "Text", 1.15 + 1e-9), std::string(25, 'a') + " ");
    // The heart waits for the typing, showing between 0.15 and 0.2 s after its end, so its time
    // moves with the length of the comment.
    EXPECT_EQ(valueAt(partNamed(fifty, "Heart"), Property::opacity, 1.9), 0);
    EXPECT_GT(valueAt(partNamed(fifty, "Heart"), Property::opacity, 1.95), 0);
    EXPECT_EQ(valueAt(partNamed(fifty, "Text"), Property::opacity, 0.54), 0);
    EXPECT_EQ(valueAt(partNamed(fifty, "Text"), Property::opacity, 0.56), 1);

    const Scene long200 = comment(std::string(200, 'b'));
    // 200 characters at the usual pace would take 4.8 s; the typing is held to 2.2 s, ending at
    // 2.75 s, and 0.6 s more gives 3.35 s.
    EXPECT_NEAR(long200.built, 3.35, 1e-9);
    EXPECT_EQ(liveText(long200, "Text", 2.75), std::string(200, 'b'));
    // The full text with its trailing space would be 201 bytes long, so a smaller size proves that
    // at least one letter is still to come.
    EXPECT_LT(liveText(long200, "Text", 2.74).size(), 201u);

    // Halfway through ten characters: five and a space; characters are what a person sees.
    const Scene ten = comment("abcdefghij");
    EXPECT_EQ(liveText(ten, "Text", 0.55 + 0.12 + 1e-9), "abcde ");
    const Scene marks = comment("👍🏽é👍🏽é");  // four characters, two of them with marks
    // Four characters take 0.096 s, so two stand at 0.048 s. Counting bytes or code points would
    // part the hand from its skin tone.
    EXPECT_EQ(liveText(marks, "Text", 0.55 + 0.048 + 1e-9), "👍🏽é ");

    // An empty comment types nothing: a space in the static part, the empty text live.
    const Scene empty = comment("");
    EXPECT_EQ(textOf(partNamed(empty, "Text").layer).text, " ");
    EXPECT_EQ(liveText(empty, "Text", 0), "");
    // With nothing to type the typing ends as it starts, at 0.55 s, and the likes follow after the
    // same delay of 0.15 s.
    EXPECT_EQ(valueAt(partNamed(empty, "Likes"), Property::opacity, 0.7), 0);
    EXPECT_GT(valueAt(partNamed(empty, "Likes"), Property::opacity, 0.75), 0);
    // An empty count leaves the gap in front of the word as it is.
    EXPECT_EQ(textOf(partNamed(comment("x", ""), "Likes").layer).text, "     REPLY");

    // M 1000: the column is 862 wide from x 110; the card follows the likes line.
    const Layer& text = partNamed(fifty, "Text").layer;
    EXPECT_EQ(text.frame.minX(), 110);
    EXPECT_EQ(text.frame.width(), 862);
    const Layer& name = partNamed(fifty, "Name").layer;
    EXPECT_DOUBLE_EQ(text.frame.minY(), name.frame.maxY() + 2);
    // Placed from the letters of the name, not from its wider frame, so the gap seen is 12.
    EXPECT_DOUBLE_EQ(partNamed(fifty, "Time").layer.frame.minX(), 110 + ink(name) + 12);
    const Layer& heart = partNamed(fifty, "Heart").layer;
    const Layer& likes = partNamed(fifty, "Likes").layer;
    // Each row hangs from the one above: the text sets the heart, the heart the likes, and the
    // likes the card's bottom. More lines of text therefore push everything below them down.
    EXPECT_DOUBLE_EQ(heart.frame.minY(), text.frame.maxY() + 10);
    EXPECT_DOUBLE_EQ(likes.frame.minX(), heart.frame.maxX() + 2);
    EXPECT_EQ(fifty.size, (Size{1000, std::ceil(likes.frame.maxY() + 24)}));
    // A long comment makes the card taller, never smaller type.
    const Scene tall = comment(std::string(400, 'w') + " end");
    EXPECT_GT(tall.size.height, fifty.size.height);
    EXPECT_EQ(textOf(partNamed(tall, "Text").layer).style.size, 34);
    // A long name shrinks to 60 % of the column.
    const Scene longName = Maker{blockOf(BlockKind::comment,
                                         {{"name", std::string(80, 'N')}, {"body", "x"}}, 1000)}
                               .makeScene();
    EXPECT_LE(partNamed(longName, "Name").layer.frame.width(), 0.6 * 862);
}

TEST(SocialBlocks, CardsWithoutAWidthTakeTheirKindsWidth) {
    // A stored block may have no width: the card is as wide as its kind's width in units.
    for (const auto& [kind, units] : {std::pair{BlockKind::notification, 760.0},
                                      std::pair{BlockKind::comment, 920.0},
                                      std::pair{BlockKind::progress, 760.0}}) {
        // NaN fails every ordered comparison, so a plain test for zero or less would let it
        // through into the layout. At unit 1.2 a width of 760 becomes 912 and one of 920 becomes
        // 1104.
        for (const double M : {0.0, -5.0, std::nan("")}) {
            SCOPED_TRACE(std::string(getId(kind)) + " " + std::to_string(M));
            const Scene s = Maker{blockOf(kind, {}, M, 1.2)}.makeScene();
            EXPECT_NEAR(s.size.width, std::ceil(units * 1.2), 1e-9);
            EXPECT_FALSE(s.parts.empty());
        }
    }
}

TEST(CountUpBlock, ValuesAndTheCount) {
    const auto countUp = [](std::string value, std::string prefix = "", double M = 0) {
        return Maker{blockOf(BlockKind::countUp,
                             {{"value", std::move(value)}, {"prefix", std::move(prefix)},
                              {"suffix", ""}, {"label", ""}},
                             M)}
            .makeScene();
    };
    // The layer itself holds the final text, and the live function gives the text on the way
    // there. Counting runs from 0.2 s to 1.85 s on a curve that is at one half midway, at 1.025 s:
    // 1234 / 2 = 617.
    const Scene dollars = countUp("1,234", "$");
    EXPECT_EQ(textOf(partNamed(dollars, "Number").layer).text, "$1,234");
    EXPECT_EQ(liveText(dollars, "Number", 2.3), "$1,234");
    EXPECT_EQ(liveText(dollars, "Number", 1.025), "$617");
    EXPECT_EQ(liveText(dollars, "Number", 0.19), "$0");
    EXPECT_EQ(liveText(dollars, "Number", 0), "$0");
    // The frame keeps its final width while the digits grow, so the number stays centred on one
    // spot.
    EXPECT_EQ(partNamed(dollars, "Number").layer.frame.width(),
              partNamed(dollars, "Number").live(0.5).frame.width());

    // Typed value, text at time 0 and text when counted. Typed decimals are kept up to two: 12.50
    // starts at 0.00, and 1.999 ends at 2.00. A value starting with the point counts without
    // decimals, so .5 ends at 0. Spaces, no-break spaces and commas in the input are read as
    // grouping, and the output is grouped with commas.
    const struct {
        const char* value;
        const char* start;
        const char* built;
    } counted[] = {
        {"12.5", "0.0", "12.5"},       {"12.50", "0.00", "12.50"},    {".5", "0", "0"},
        {"1 000 000", "0", "1,000,000"}, {"1\u00A0000\u00A0000", "0", "1,000,000"},
        {"-250", "0", "-250"},         {"2500", "0", "2,500"},        {"1.999", "0.00", "2.00"},
        {"0.75", "0.00", "0.75"},      {"1,234.5", "0.0", "1,234.5"},
    };
    for (const auto& c : counted) {
        SCOPED_TRACE(c.value);
        const Scene s = countUp(c.value);
        EXPECT_TRUE(partNamed(s, "Number").live);
        EXPECT_EQ(liveText(s, "Number", 0), c.start);
        EXPECT_EQ(liveText(s, "Number", 1.85), c.built);
        // The last counted text and the static one must agree, or the number would change between
        // a moving and a still picture.
        EXPECT_EQ(textOf(partNamed(s, "Number").layer).text, c.built);
    }
    // A negative value counts down from 0: half of -250.
    EXPECT_EQ(liveText(countUp("-250"), "Number", 1.025), "-125");

    // Not numbers: shown as typed, with nothing counting.
    for (const char* typed : {"50%", "inf", "nan", "1e400", "0x10", "1.2.3", "\u2212" "250", "abc"}) {
        SCOPED_TRACE(typed);
        // C's strtod would accept inf, nan and 0x10, and 1e400 is beyond the range of a double;
        // all of them count as text here. The entry before the last has the sign U+2212, not the
        // hyphen that makes -250 a number. The prefix is still put in front.
        const Scene s = countUp(typed, "$");
        EXPECT_FALSE(partNamed(s, "Number").live);
        EXPECT_EQ(textOf(partNamed(s, "Number").layer).text, std::string("$") + typed);
    }
    const Scene nothing = countUp("");
    EXPECT_FALSE(partNamed(nothing, "Number").live);
    // A space stands in for the empty text, and its line gives the scene its height. The empty
    // label adds no caption, so the number is the one part.
    EXPECT_EQ(textOf(partNamed(nothing, "Number").layer).text, " ");
    EXPECT_EQ(nothing.parts.size(), 1u);
    EXPECT_EQ(nothing.size.height, std::ceil(partNamed(nothing, "Number").layer.frame.height()));
}

TEST(CountUpBlock, TheUsersLocaleChangesNothing) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    // German swaps the roles of comma and point, so reading or printing by locale would show at
    // once. Without that locale on the system the call changes nothing, and the Qt default alone
    // is tested.
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // where the system has it
    BlockContent block = blockOf(BlockKind::countUp, {{"value", "1,234.5"}, {"prefix", "$"}}, 0);
    block.texts["suffix"] = "";
    block.texts["label"] = "";
    const Scene s = Maker{block}.makeScene();
    EXPECT_EQ(liveText(s, "Number", 2.3), "$1,234.5");
    // Half of 1234.5 is 617.25, shown with the one decimal that was typed.
    EXPECT_EQ(liveText(s, "Number", 1.025), "$617.2");
    // Both settings hold for the whole process and would reach later tests. The checks above are
    // EXPECT, not ASSERT, so a failed one still gets here.
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(before);
}

TEST(CountUpBlock, FittingAndCaption) {
    BlockContent block = blockOf(BlockKind::countUp,
                                 {{"value", "123,456,789"}, {"prefix", "$"}, {"suffix", "K"}, {"label", ""}},
                                 500);
    // Width 0 means no limit, so this is the text at its full size of 190. It is copied because
    // the scene is a temporary.
    TextContent natural = textOf(partNamed(Maker{blockOf(BlockKind::countUp, block.texts, 0)}.makeScene(),
                                           "Number").layer);
    const double w = measureWidth(natural);
    ASSERT_GT(w, 500);
    const Scene fitted = Maker{block}.makeScene();
    // The size shrinks in proportion to the measured width, with 2 % to spare and a floor of 8. A
    // number 1000 wide would get 190 * 0.5 * 0.98 = 93.1.
    EXPECT_NEAR(textOf(partNamed(fitted, "Number").layer).style.size,
                std::max(190 * 500 / w * 0.98, 8.0), 1e-9);
    // The size is fitted once, to the final text. Fitting each moment's text would make the digits
    // shrink as they grow in number.
    EXPECT_EQ(textOf(partNamed(fitted, "Number").live(0)).style.size,
              textOf(partNamed(fitted, "Number").layer).style.size);

    // With a caption: as wide as the wider of the number and the caption's wrapping width.
    block.texts["value"] = "7";
    block.texts["label"] = "days without a bug";
    block.maxWidth = 900;
    const Scene captioned = Maker{block}.makeScene();
    ASSERT_EQ(partNames(captioned), (std::vector<std::string>{"Number", "Caption"}));
    const Layer& number = partNamed(captioned, "Number").layer;
    const Layer& caption = partNamed(captioned, "Caption").layer;
    // The caption wraps at 700 although 900 is allowed. The short number is narrower, so 700 is
    // the scene's width too and the number is centred at 350.
    EXPECT_EQ(caption.frame.width(), 700);
    EXPECT_EQ(captioned.size.width, 700);
    EXPECT_NEAR(number.frame.midX(), 350, 1e-9);
    // The caption moves 6 up into the number's frame: under a number 200 tall it starts at 194.
    EXPECT_DOUBLE_EQ(caption.frame.minY(), number.frame.height() - 6);
    EXPECT_EQ(captioned.size.height, std::ceil(caption.frame.maxY()));
    // With no width the caption wraps at the number's width.
    block.maxWidth = 0;
    const Scene bare = Maker{block}.makeScene();
    EXPECT_EQ(partNamed(bare, "Caption").layer.frame.width(),
              partNamed(bare, "Number").layer.frame.width());
}

TEST(ProgressBlock, PercentagesBarAndGeometry) {
    const auto progress = [](std::string value, std::string label = "Loading", double M = 1000) {
        return Maker{blockOf(BlockKind::progress, {{"value", std::move(value)}, {"label", std::move(label)}},
                             M)}
            .makeScene();
    };
    const Scene s = progress("75");
    EXPECT_EQ(partNames(s), (std::vector<std::string>{"Card", "Caption", "Track", "Bar", "Number"}));
    const Rect track = partNamed(s, "Track").layer.frame;
    // Margins of 30 on both sides leave 940 of the 1000.
    EXPECT_EQ(track.minX(), 30);
    EXPECT_EQ(track.width(), 940);
    EXPECT_EQ(track.height(), 16);
    const Rect number = partNamed(s, "Number").layer.frame;
    // A box of fixed width, 140, that ends level with the track. Its text is set to the right, so
    // the percent sign stays put while the digits change.
    EXPECT_EQ(number.minX(), 830);
    EXPECT_EQ(number.maxX(), 970);
    EXPECT_EQ(textOf(partNamed(s, "Number").layer).style.alignment, TextAlign::trailing);
    const double hc = partNamed(s, "Caption").layer.frame.height();
    EXPECT_DOUBLE_EQ(track.minY(), 26 + hc + 14);
    EXPECT_EQ(s.size, (Size{1000, std::ceil(track.maxY() + 30)}));
    EXPECT_EQ(liveText(s, "Number", 1.7), "75 %");
    EXPECT_EQ(partNamed(s, "Bar").live(1.7).frame.width(), 0.75 * 940);
    // Half of the bar's height of 16, which gives round ends; at the least width of 16 the bar is
    // a circle.
    EXPECT_EQ(partNamed(s, "Bar").live(1.7).cornerRadius, 8);

    // Halfway through the fill the curve's value at 0.5, not 0.5 itself.
    const double e = Curve::bezier(0.33, 1, 0.68, 1).evaluate(0.5);
    // Makes sure that the next checks can tell the eased fill from a linear one.
    EXPECT_NE(e, 0.5);
    EXPECT_DOUBLE_EQ(progressFill(0.95), e);
    EXPECT_DOUBLE_EQ(partNamed(s, "Bar").live(0.95).frame.width(), std::max(16.0, 940 * 0.75 * e));
    // The percentage follows the same eased value as the bar, so the two agree at each moment.
    EXPECT_EQ(liveText(s, "Number", 0.95), std::to_string(int(std::round(75 * e))) + " %");
    EXPECT_EQ(partNamed(s, "Bar").live(0.4).frame.width(), 16);  // a dot at first

    // Values are held to 0 to 100, and what is no finite number counts as 0. Only the text is
    // rounded: 99.5 shows 100 % over a bar of 935.3. A comma is read as grouping, so 1,5 is 15. At
    // 0 % the dot of 16 remains.
    const struct {
        const char* value;
        const char* shown;
        double bar;  // share of the track when built
    } values[] = {
        {"12.5", "13 %", 0.125}, {"150", "100 %", 1},  {"-20", "0 %", 16.0 / 940},
        {"abc", "0 %", 16.0 / 940}, {"inf", "0 %", 16.0 / 940}, {"nan", "0 %", 16.0 / 940},
        {"1e400", "0 %", 16.0 / 940}, {"99.5", "100 %", 0.995}, {"1,5", "15 %", 0.15},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.value);
        const Scene p = progress(v.value);
        EXPECT_EQ(textOf(partNamed(p, "Number").layer).text, v.shown);
        EXPECT_EQ(liveText(p, "Number", 1.7), v.shown);
        EXPECT_NEAR(partNamed(p, "Bar").live(1.7).frame.width(), v.bar * 940, 1e-9);
        // The static layer has the built width as well, so a picture without a time shows the bar
        // filled.
        EXPECT_NEAR(partNamed(p, "Bar").layer.frame.width(), std::max(16.0, v.bar * 940), 1e-9);
    }

    // A caption wider than the room before the percentage shrinks; an empty one still counts.
    const Scene longCaption = progress(std::string(120, 'W'));
    // 830 is where the box of the percentage begins.
    EXPECT_LE(partNamed(longCaption, "Caption").layer.frame.width(), 830);
    const Scene empty = progress("50", "");
    // Unlike the count-up's, an empty caption stays as a part holding a space, since the track is
    // placed below the caption's height.
    EXPECT_EQ(empty.parts.size(), 5u);
    EXPECT_EQ(textOf(partNamed(empty, "Caption").layer).text, " ");
}

}  // namespace
}  // namespace pelmora
