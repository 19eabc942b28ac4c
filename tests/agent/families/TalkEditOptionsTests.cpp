// talk_edit's options as its arguments give them: the target from seconds or a fraction of
// the speech, the pace, the flags, the screenshots and the sentences to keep; and the word
// cache that keys a clip's words by its source window.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "agent/families/TalkClipWords.h"

namespace pelmora {
namespace {

// The second argument of readTalkOptions is the length of the speech, 120 here, so a fraction is
// multiplied by it: 0.5 gives 60. The result is held between two bounds at this length: 1.5 would
// be 180 and comes back as 120, while 0.01 would be 1.2 and -2 would be -240, and both come back
// as 6.
TEST(TalkEditOptions, TheTargetComesFromSecondsOrAFractionOfTheSpeech) {
    struct Case {
        Json arguments;
        std::optional<double> target;
    };
    // Seconds win when both arguments are present, and a whole number such as 1 is read as a
    // fraction too. The text "30" is not converted to a number: it leaves the target unset, as if
    // nothing had been given.
    const std::vector<Case> cases{
        {Json{{"target_fraction", 0.5}}, 60.0},
        {Json{{"target_fraction", 0.01}}, 6.0},
        {Json{{"target_fraction", 1.5}}, 120.0},
        {Json{{"target_fraction", 1}}, 120.0},
        {Json{{"target_fraction", -2}}, 6.0},
        {Json{{"target_seconds", 30}, {"target_fraction", 0.5}}, 30.0},
        {Json{{"target_seconds", "30"}}, std::nullopt},
        {Json::object(), std::nullopt},
    };
    for (const Case& c : cases) {
        const TalkOptions options = TalkTools::readTalkOptions(c.arguments, 120);
        // This has to be an ASSERT: it ends the test before the next lines could read a target
        // that was never set.
        ASSERT_EQ(options.target.has_value(), c.target.has_value()) << c.arguments.dump();
        if (c.target) {
            EXPECT_DOUBLE_EQ(*options.target, *c.target) << c.arguments.dump();
        }
    }
}

TEST(TalkEditOptions, FlagsPaceScreenshotsAndKeep) {
    const TalkOptions defaults = TalkTools::readTalkOptions(Json::object(), 10);
    EXPECT_TRUE(defaults.jumpZoom && defaults.captions && defaults.designs && defaults.icons3D);
    EXPECT_EQ(defaults.pace, TalkEditor::Pace::natural);
    EXPECT_TRUE(defaults.screenshots.empty());
    EXPECT_FALSE(defaults.keep);
    EXPECT_FALSE(defaults.plan);

    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    // The ids 5 and 5.0 are the same whole number, so the set keeps one of them and the result is
    // 2 and 5. The last case below shows the limit: 2.5 is no whole number, and it leaves keep
    // unset instead of keeping just the 2.
    const TalkOptions read = TalkTools::readTalkOptions(
        Json{{"pace", "snappy"}, {"jump_zoom", false}, {"captions", "no"}, {"icons_3d", false},
             {"screenshots", {a.toString(), "9a0b", b.toString()}}, {"keep_ids", {2, 5, 5.0}}},
        10);
    EXPECT_EQ(read.pace, TalkEditor::Pace::snappy);
    EXPECT_FALSE(read.jumpZoom);
    EXPECT_TRUE(read.captions) << "not a Boolean: the default";
    EXPECT_FALSE(read.icons3D);
    EXPECT_EQ(read.screenshots, (std::vector<Uuid>{a, b})) << "a malformed id is skipped";
    EXPECT_EQ(read.keep, (std::set<std::int64_t>{2, 5}));

    const TalkOptions refused = TalkTools::readTalkOptions(
        Json{{"pace", "Snappy"}, {"screenshots", {a.toString(), 3}}, {"keep_ids", {2, "5"}}}, 10);
    EXPECT_EQ(refused.pace, TalkEditor::Pace::natural);
    EXPECT_TRUE(refused.screenshots.empty()) << "an element that is not a string drops them all";
    EXPECT_FALSE(refused.keep) << "a string among the ids: ignored whole";
    EXPECT_FALSE(TalkTools::readTalkOptions(Json{{"keep_ids", {2, 2.5}}}, 10).keep);
}

TEST(TalkClipWordCache, WordsCountOnlyForTheWindowTheyWereHeardIn) {
    TalkTools::ClipWordCache cache;
    Clip clip;
    clip.layer.content = LayerContent::video(MediaContent{Uuid::random(), {{0, 0}, {1, 1}}});
    clip.trimIn = 2;
    clip.duration = 10;
    const std::vector<TranscriptWord> words{{"hello", 0.5, 0.9}};
    cache.store(clip.id, TalkTools::ClipWordCache::Window::of(clip), words);
    ASSERT_NE(cache.find(clip.id, TalkTools::ClipWordCache::Window::of(clip)), nullptr);

    // Each change touches one part of the window: the trim, the speed, the duration or the media
    // itself. The copy is looked up under the original clip's id, so a miss can come only from the
    // window.
    for (const auto& change : std::vector<std::function<void(Clip&)>>{
             [](Clip& c) { c.trimIn = 3; }, [](Clip& c) { c.speed = 2; },
             [](Clip& c) { c.duration = 4; },
             [](Clip& c) { c.layer.content = LayerContent::video(MediaContent{Uuid::random(), {}}); }}) {
        Clip moved = clip;
        change(moved);
        EXPECT_EQ(cache.find(clip.id, TalkTools::ClipWordCache::Window::of(moved)), nullptr);
    }
    // findAny goes by the id alone, and the failed lookups above have not dropped the entry.
    EXPECT_NE(cache.findAny(clip.id), nullptr);
    cache.store(clip.id, TalkTools::ClipWordCache::Window::of(clip), {});
    EXPECT_EQ(cache.find(clip.id, TalkTools::ClipWordCache::Window::of(clip)), nullptr)
        << "an entry without words is not used";
    // The words are stored again so that there is a usable entry for remove to take away.
    // Otherwise the null below could come from the empty entry and would say nothing about remove.
    cache.store(clip.id, TalkTools::ClipWordCache::Window::of(clip), words);
    cache.remove(clip.id);
    EXPECT_EQ(cache.findAny(clip.id), nullptr);
}

}  // namespace
}  // namespace pelmora
