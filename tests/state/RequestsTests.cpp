/*
 * Checks the prompt modes' texts and order, and the equality of the request values. Tables drive
 * most of it: a row holds the input and the expected answer, and a loop runs it through the same
 * calls. Requests are compared in pairs that differ in one field, so a field left out of a
 * comparison shows up. The last test holds the script's hash to the same differences.
 */
#include "state/Requests.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(PromptMode, CasesWithTheirTextsInOrder) {
    struct Row {
        PromptMode mode;
        const char* raw;
        const char* title;
        const char* symbol;
        const char* placeholder;
    };
    // Rows are paired with allCases by index, so they stand in its order. The raw value and the
    // title can differ: "element" is titled "Sticker".
    const Row rows[] = {
        {PromptMode::image, "image", "Image", "photo", "Describe the image you want\u2026"},
        {PromptMode::element, "element", "Sticker", "star.square.on.square",
         "A sticker on a clear background: \u201Cretro rocket\u201D, \u201Cneon heart\u201D\u2026"},
        {PromptMode::video, "video", "Video", "film",
         "Describe the shot: subject, action, camera\u2026"},
        {PromptMode::voice, "voice", "Voice", "waveform", "What should the voice say?"},
        {PromptMode::music, "music", "Music", "music.note",
         "The mood: \u201Ccalm lo-fi, piano\u201D\u2026"},
        {PromptMode::agent, "agent", "Agent", "wand.and.stars",
         "Tell me what to do: \u201Ccut the silences and add captions\u201D\u2026"},
    };
    const auto all = allCases<PromptMode>();
    // Ends the test on a mismatch, as the loop would otherwise index past the shorter list.
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(all[i], row.mode);
        EXPECT_EQ(getRawValue(row.mode), row.raw);
        EXPECT_EQ(parseRawValue<PromptMode>(row.raw), row.mode);
        EXPECT_EQ(getTitle(row.mode), row.title);
        EXPECT_EQ(getSymbol(row.mode), row.symbol);
        EXPECT_EQ(getPlaceholder(row.mode), row.placeholder);
    }
    EXPECT_EQ(all.back(), PromptMode::agent);
}

TEST(PromptMode, TextOtherThanACaseNameMakesNoMode) {
    // Parsing is exact: letter case counts, spaces are not trimmed, and a title such as "Sticker"
    // is not accepted for "element".
    for (const char* text : {"Image", "IMAGE", "", "sticker", "Sticker", " agent", "agent "})
        EXPECT_EQ(parseRawValue<PromptMode>(text), std::nullopt) << text;
}

TEST(Requests, EqualWhenEveryFieldIsEqual) {
    const Uuid a = Uuid::random(), b = Uuid::random();
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((ComposerRequest{a, PromptMode::video}), (ComposerRequest{a, PromptMode::video}));
    EXPECT_NE((ComposerRequest{a, PromptMode::video}), (ComposerRequest{b, PromptMode::video}));
    EXPECT_NE((ComposerRequest{a, PromptMode::video}), (ComposerRequest{a, PromptMode::voice}));

    using Source = TranscriptRequest::Source;
    struct Case {
        Source left, right;
        bool equal;
    };
    // A timeline without an id differs from one with an id, and an asset and a timeline sharing an
    // id still differ.
    const Case sources[] = {
        {Source::asset(a), Source::asset(a), true},
        {Source::asset(a), Source::asset(b), false},
        {Source::timeline(), Source::timeline(), true},
        {Source::timeline(a), Source::timeline(a), true},
        {Source::timeline(a), Source::timeline(), false},
        {Source::timeline(a), Source::timeline(b), false},
        {Source::asset(a), Source::timeline(a), false},
    };
    for (const auto& c : sources) {
        EXPECT_EQ(c.left == c.right, c.equal);
        // Both requests carry the same id, so the source alone decides.
        EXPECT_EQ((TranscriptRequest{a, c.left} == TranscriptRequest{a, c.right}), c.equal);
    }
    EXPECT_NE((TranscriptRequest{a, Source::timeline()}),
              (TranscriptRequest{b, Source::timeline()}));

    const CarouselScript script{{{a, "Hook", ""}}, "caption", {"tag"}};
    const CarouselRequest request{a, "subject", script};
    EXPECT_EQ(request, (CarouselRequest{a, "subject", script}));
    EXPECT_NE(request, (CarouselRequest{b, "subject", script}));
    EXPECT_NE(request, (CarouselRequest{a, "other", script}));
    EXPECT_NE(request, (CarouselRequest{a, "subject", std::nullopt}));
    // Only a text inside a slide changes, so equality has to reach into the nested slides.
    CarouselScript edited = script;
    edited.slides[0].text = "body";
    EXPECT_NE(request, (CarouselRequest{a, "subject", edited}));
    // Here {} makes an empty string and an empty optional, the same values as those spelled out on
    // the left.
    EXPECT_EQ((CarouselRequest{a, "", std::nullopt}), (CarouselRequest{a, {}, {}}));
}

TEST(CarouselScript, HashFollowsEquality) {
    const Uuid id = Uuid::random();
    const CarouselScript script{
        {{id, "Hook", "Why"}, {Uuid::random(), "End", ""}}, "c", {"a", "b"}};
    CarouselScript same = script;
    EXPECT_EQ(hashValue(script), hashValue(same));
    // One change each: second slide dropped, caption, tag order, first slide's title. Reusing the
    // ids keeps a fresh random id from causing the difference.
    const CarouselScript variants[] = {
        {{{id, "Hook", "Why"}}, "c", {"a", "b"}},
        {script.slides, "d", {"a", "b"}},
        {script.slides, "c", {"b", "a"}},
        {{{id, "Hook!", "Why"}, script.slides[1]}, "c", {"a", "b"}},
    };
    for (const auto& v : variants) {
        EXPECT_NE(v, script);
        // Stricter than equal scripts sharing a hash: a hash that skipped the caption or ignored
        // tag order would fail here.
        EXPECT_NE(hashValue(v), hashValue(script));
    }
}

}  // namespace
}  // namespace pelmora
