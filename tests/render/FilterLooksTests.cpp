/*
 * Pins the table of picture looks by id, name and order, then checks by pixels how a preset's
 * intensity mixes a look into a picture. Where a preset should do nothing, the tests compare graph
 * nodes instead of pixels, so the result must carry the input's own node, not merely look the
 * same.
 */
#include "render/FilterLooks.h"

#include <gtest/gtest.h>

#include "RenderTestPixels.h"
#include "render/ImageOps.h"

namespace pelmora {
namespace {

using namespace pelmora::testing;

TEST(FilterLooksTest, TheEighteenLooksInOrder) {
    const std::vector<std::pair<std::string, std::string>> expected{
        {"vivid", "Vivid"},   {"galaxy", "Galaxy"}, {"cinema", "Cinema"},   {"noir", "Noir"},
        {"mono", "Soft B&W"}, {"retro", "Retro"},   {"vintage", "Vintage"}, {"instant", "Instant"},
        {"chrome", "Chrome"}, {"warm", "Warm"},     {"cold", "Frost"},      {"drama", "Drama"},
        {"pastel", "Pastel"}, {"night", "Night"},   {"sepia", "Sepia"},     {"fade", "Faded"},
        {"neon", "Neon"},     {"matte", "Mat"}};
    // Asserted before the loop, which indexes all() by the expected list's length.
    ASSERT_EQ(FilterLook::all().size(), expected.size());
    const Image picture = testPicture(12, 10);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const FilterLook& look = FilterLook::all()[i];
        EXPECT_EQ(look.id, expected[i].first);
        EXPECT_EQ(look.name, expected[i].second);
        // Compares addresses: find must return the entry held in the list itself, not a copy.
        EXPECT_EQ(FilterLook::find(look.id), &look);
        // Every look changes the picture and keeps its extent.
        const Image out = applyLook(FilterPreset{look.id, 1}, picture);
        EXPECT_EQ(out.extent(), picture.extent()) << look.id;
        // The infinity norm is the largest single channel difference, so one value moving by more
        // than 0.02 is enough.
        EXPECT_GT(cv::norm(pixelsOf(out), pixelsOf(picture), cv::NORM_INF), 0.02) << look.id;
    }
    EXPECT_EQ(FilterLook::find("Vivid"), nullptr);  // ids match exactly
    EXPECT_EQ(FilterLook::find(""), nullptr);
}

TEST(FilterLooksTest, IntensityMixesTheLook) {
    const Image picture = testPicture(12, 10);
    // No preset, an unknown id and an intensity of zero or below all leave the picture as it is.
    EXPECT_EQ(applyLook(std::nullopt, picture).node(), picture.node());
    EXPECT_EQ(applyLook(FilterPreset{"nope", 1}, picture).node(), picture.node());
    EXPECT_EQ(applyLook(FilterPreset{"noir", 0}, picture).node(), picture.node());
    EXPECT_EQ(applyLook(FilterPreset{"noir", -1}, picture).node(), picture.node());
    const cv::Mat full = pixelsOf(applyLook(FilterPreset{"noir", 1}, picture));
    // Intensity stops at 1: asking for 3 gives exactly the full look.
    EXPECT_EQ(cv::norm(full, pixelsOf(applyLook(FilterPreset{"noir", 3}, picture)), cv::NORM_INF),
              0);
    const cv::Mat half = pixelsOf(applyLook(FilterPreset{"noir", 0.5}, picture));
    // A channel at 0.2 in the picture and 0.8 in the full look must come out at 0.5.
    const cv::Mat midpoint = 0.5 * (full + pixelsOf(picture));
    EXPECT_LT(cv::norm(half, midpoint, cv::NORM_INF), 1e-5);
}

}  // namespace
}  // namespace pelmora
