/*
 * Checks the smart filters one at a time through apply and as a list through applyFilters, which
 * adds opacity, order and cropping to the picture's extent. Expected values come from simple
 * pictures whose result can be worked out by hand, such as flat grey, a lone speck or stripes.
 * Comparisons run on rendered pixels, except where an unchanged image node shows that a list did
 * nothing. The last test reads filters as part of a layer from JSON.
 */
#include "model/Json.h"
#include "render/SmartFilterRender.h"

#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestPixels.h"
#include "model/Layer.h"

namespace pelmora {
namespace {

using namespace pelmora::testing;

SmartFilter filter(SmartFilterKind kind) {
    return SmartFilter::make(kind);
}

// The largest absolute difference in any channel of any pixel. cv::norm needs both matrices to
// have the same size, so a result that may have grown is cropped before it comes here.
double difference(const Image& a, const Image& b) {
    return cv::norm(pixelsOf(a), pixelsOf(b), cv::NORM_INF);
}

TEST(SmartFilterRenderTest, ListStepsOpacityAndOrder) {
    const Image picture = testPicture(24, 20);
    // Comparing nodes is stricter than comparing pixels: an empty list, or one with only disabled
    // filters, must hand back the same image without adding a step.
    EXPECT_EQ(applyFilters({}, picture, 1).node(), picture.node());
    SmartFilter off = filter(SmartFilterKind::median);
    off.enabled = false;
    EXPECT_EQ(applyFilters({off, off}, picture, 1).node(), picture.node());

    const SmartFilter blur = filter(SmartFilterKind::motionBlur);
    // A motion blur can spread past the picture, while applyFilters keeps the extent, so the
    // direct result is cropped to match.
    const cv::Mat full = pixelsOf(apply(blur, picture, 1).cropped(picture.extent()));
    // From 0.999 up the filtered picture is used as it is. The difference must be exactly 0, which
    // a mix at 0.999 would miss, and 1.5 must not overshoot.
    for (double opacity : {0.999, 1.0, 1.5}) {
        SmartFilter f = blur;
        f.opacity = opacity;
        EXPECT_EQ(cv::norm(pixelsOf(applyFilters({f}, picture, 1)), full, cv::NORM_INF), 0)
            << opacity;
    }
    for (double opacity : {0.0, -1.0}) {
        SmartFilter f = blur;
        f.opacity = opacity;
        EXPECT_EQ(difference(applyFilters({f}, picture, 1), picture), 0) << opacity;
    }
    SmartFilter half = blur;
    half.opacity = 0.5;
    const cv::Mat mixed = 0.5 * (full + pixelsOf(picture));
    EXPECT_LT(cv::norm(pixelsOf(applyFilters({half}, picture, 1)), mixed, cv::NORM_INF), 1e-5);

    // A mosaic after a motion blur pixelates the blurred picture.
    SmartFilter mosaic = filter(SmartFilterKind::mosaic);
    mosaic.amount = 4;
    SmartFilter streak = blur;
    streak.amount = 6;
    const Image both = applyFilters({streak, mosaic}, picture, 1);
    // The crop between the two steps matters: without it the mosaic could draw the blur's spill
    // from outside the picture into its border cells.
    const Image byHand = apply(mosaic, apply(streak, picture, 1).cropped(picture.extent()), 1);
    EXPECT_EQ(difference(both, byHand.cropped(picture.extent())), 0);
    EXPECT_GT(difference(both, applyFilters({mosaic, streak}, picture, 1)), 0.01);
}

TEST(SmartFilterRenderTest, SettingsTables) {
    // The amount is rounded and then held between 1 and 12: 0.4 rounds to 0 and is raised to 1,
    // 2.5 gives 3, and 12.6 rounds to 13 and is cut to 12. Infinity gives 1, like NaN, and not the
    // upper limit.
    EXPECT_EQ(medianPassCount(0.4), 1);
    EXPECT_EQ(medianPassCount(12.6), 12);
    EXPECT_EQ(medianPassCount(2.5), 3);
    EXPECT_EQ(medianPassCount(std::nan("")), 1);
    EXPECT_EQ(medianPassCount(INFINITY), 1);
    // The four points fit amount + 0.5 held between 0 and 2: -1 gives -0.5 and so 0, and 1.8 gives
    // 2.3 and so 2.
    EXPECT_DOUBLE_EQ(pinchScale(-1), 0);
    EXPECT_DOUBLE_EQ(pinchScale(0), 0.5);
    EXPECT_DOUBLE_EQ(pinchScale(1), 1.5);
    EXPECT_DOUBLE_EQ(pinchScale(1.8), 2);
}

TEST(SmartFilterRenderTest, EveryKindKeepsTheExtentAndRestoringKindsKeepAlpha) {
    const Image picture = testPicture(40, 30, 0.0f);
    for (SmartFilterKind kind : allCases<SmartFilterKind>()) {
        const Image out = applyFilters({filter(kind)}, picture, 1.5);
        EXPECT_EQ(out.extent(), picture.extent()) << getRawValue(kind);
        const cv::Mat px = pixelsOf(out);
        // With its default limits checkRange only rejects NaN and infinite values, so this says
        // nothing about the colours being right.
        EXPECT_TRUE(cv::checkRange(px)) << getRawValue(kind);
    }
    // This list is kept by hand, unlike the loop above over all kinds, so a new kind that keeps
    // alpha has to be added here to be checked.
    const std::vector<SmartFilterKind> restoring{
        SmartFilterKind::reduceNoise, SmartFilterKind::median,
        SmartFilterKind::findEdges,   SmartFilterKind::mosaic,
        SmartFilterKind::crystallize, SmartFilterKind::pointillize,
        SmartFilterKind::halftone,    SmartFilterKind::highPass,
        SmartFilterKind::emboss,      SmartFilterKind::chromaticAberration};
    std::vector<cv::Mat> inputChannels;
    cv::split(pixelsOf(picture), inputChannels);
    for (SmartFilterKind kind : restoring) {
        std::vector<cv::Mat> channels;
        cv::split(pixelsOf(apply(filter(kind), picture, 1.5)), channels);
        // The output is not cropped first, so it must also keep the input's size for cv::norm to
        // accept it.
        EXPECT_EQ(cv::norm(channels[3], inputChannels[3], cv::NORM_INF), 0) << getRawValue(kind);
    }
}

TEST(SmartFilterRenderTest, RecipesOnKnownPictures) {
    const Image grey = flat(0.3f, 0.3f, 0.3f, 12, 12);
    SmartFilter hp = filter(SmartFilterKind::highPass);
    // A flat picture has no detail, so the filters that show differences fall back to their
    // neutral value: mid grey for high pass and emboss, white for find edges.
    expectColor(pixelAt(apply(hp, grey, 1), 5, 5), {0.5f, 0.5f, 0.5f, 1}, 1e-5f, "high pass");
    expectColor(pixelAt(apply(filter(SmartFilterKind::findEdges), grey, 1), 5, 5), {1, 1, 1, 1},
                1e-5f, "find edges of flat");
    expectColor(pixelAt(apply(filter(SmartFilterKind::emboss), grey, 1), 5, 5),
                {0.5f, 0.5f, 0.5f, 1}, 1e-5f, "emboss of flat");
    // The median removes a lone speck.
    std::vector<float> rows(4 * 7 * 7, 0);
    for (int i = 0; i < 49; ++i) rows[4 * i + 3] = 1;
    // Pixel 24 is row 3, column 3, the middle of the 7 x 7 grid, so it stays the middle whichever
    // end the rows start from.
    rows[4 * 24] = rows[4 * 24 + 1] = rows[4 * 24 + 2] = 1;
    const Image speck = fromRows(7, 7, rows);
    SmartFilter median = filter(SmartFilterKind::median);
    median.amount = 1;
    expectColor(pixelAt(apply(median, speck, 1), 3, 3), {0, 0, 0, 1}, 1e-6f, "median");
    // A one-pixel picture survives chromatic aberration (its short side divides as 1).
    const Image dot = flat(0.2f, 0.4f, 0.6f, 1, 1);
    expectColor(pixelAt(apply(filter(SmartFilterKind::chromaticAberration), dot, 1)),
                {0.2f, 0.4f, 0.6f, 1}, 1e-5f, "chromatic aberration of one pixel");
    // Mosaic cells never go below one pixel: a tiny cell leaves the picture.
    SmartFilter tiny = filter(SmartFilterKind::mosaic);
    tiny.amount = 0.01;
    const Image picture = testPicture(10, 8);
    EXPECT_LT(difference(apply(tiny, picture, 1), picture), 1e-6);
    for (SmartFilterKind kind :
         {SmartFilterKind::crystallize, SmartFilterKind::pointillize, SmartFilterKind::halftone}) {
        SmartFilter f = filter(kind);
        // A cell size this close to zero could turn a division into infinity or NaN, so only
        // finite output is asked for, not a certain look.
        f.amount = 1e-9;
        EXPECT_TRUE(cv::checkRange(pixelsOf(apply(f, picture, 1)))) << getRawValue(kind);
    }
}

TEST(SmartFilterRenderTest, CentresAreInUnitCoordinatesFromTheTopLeft) {
    // A zoom blur towards the top-left corner leaves that corner and smears the far one.
    const Image picture = testPicture(32, 32);
    SmartFilter zoom = filter(SmartFilterKind::zoomBlur);
    zoom.center = {0, 0};
    zoom.amount = 12;
    // Pixels are read with y up, so the top-left corner of this 32 x 32 picture is (0, 31). If the
    // centre were measured from the bottom, the still point would be at (0, 0) and the first check
    // would look at a smeared corner.
    const Image out = apply(zoom, picture, 1);
    EXPECT_LT(cv::norm(pixelAt(out, 0, 31) - pixelAt(picture, 0, 31)), 0.02);
    EXPECT_GT(cv::norm(pixelAt(out, 31, 0) - pixelAt(picture, 31, 0)), 0.02);
}

TEST(SmartFilterRenderTest, TiltShiftKeepsABandAlongItsLine) {
    // Vertical stripes: any blur greys them, so sharp rows keep full contrast.
    std::vector<float> rows;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 20; ++x) {
            const float v = x % 2 ? 1.0f : 0.0f;
            rows.insert(rows.end(), {v, v, v, 1});
        }
    }
    const Image stripes = fromRows(20, 40, rows);
    auto contrast = [&](const Image& image, int y) {
        // Column 9 is white and column 10 black, so a sharp row gives 1 and a fully greyed one
        // gives 0.
        return std::abs(pixelAt(image, 9, y)[0] - pixelAt(image, 10, y)[0]);
    };
    SmartFilter tilt = filter(SmartFilterKind::tiltShift);
    tilt.radius = 0;  // still a band of one pixel on each side of the line
    tilt.amount = 8;
    const Image centred = apply(tilt, stripes, 1);
    EXPECT_GT(contrast(centred, 20), 0.95);  // the line is the middle row (angle 0: horizontal)
    // Row 2 is 18 rows from the line, well outside the band, so the stripes there must have
    // blended.
    EXPECT_LT(contrast(centred, 2), 0.3);
    tilt.center = {0.5, 0.25};  // a quarter down from the top: y = 30 in image space
    const Image moved = apply(tilt, stripes, 1);
    EXPECT_GT(contrast(moved, 30), 0.95);
    EXPECT_LT(contrast(moved, 5), 0.3);
}

TEST(SmartFilterListJson, UnknownKindsAreSkippedSoTheLayerReads) {
    const Json layer = json::parse(R"({
        "id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Photo",
        "filters":[{"kind":"aurora","amount":2},{"amount":3},{"kind":"median","amount":4},
                   {"kind":null}]})");
    // A default layer supplies the fields the short JSON leaves out, and the loop then replaces
    // only the keys that are given.
    Layer base;
    Json full = base;
    for (auto it = layer.begin(); it != layer.end(); ++it) full[it.key()] = it.value();
    const Layer read = json::decode<Layer>(full);
    ASSERT_TRUE(read.filters.has_value());
    // Of the four entries, those with an unknown, a missing and a null kind are dropped, which
    // leaves the median.
    ASSERT_EQ(read.filters->size(), 1u);
    EXPECT_EQ(read.filters->front().kind, SmartFilterKind::median);
    EXPECT_EQ(read.filters->front().amount, 4);
    // Other faults of an entry still fail.
    full["filters"] = json::parse(R"([{"kind":"median","amount":"4"}])");
    // Only the kind is treated leniently. An amount given as text must make the whole layer fail
    // rather than drop the filter silently.
    EXPECT_THROW(json::decode<Layer>(full), JsonDecodeError);
}

}  // namespace
}  // namespace pelmora
