/*
 * Checks that image filters can be made by name, take their inputs by string key and give the
 * expected pixels. Filters come from makeFilter or makeFilterWithParameters, and their output is
 * read back through pixelAt as floats. Expected values are either worked out by hand or taken from
 * a direct call to the matching imaging operation. Inputs are mostly small flat squares, so a
 * sample away from the edges stands for the whole picture.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "model/BlendMode.h"
#include "platform/imaging/Filter.h"
#include "platform/imaging/ImageRenderer.h"
#include "platform/imaging/Pixellate.h"
#include "platform/imaging/ZoomBlur.h"

namespace pelmora {
namespace {

// Renders only the 1x1 rectangle at (x, y), which is why the result is read at (0, 0). Float
// channels keep values above 1, which the addition check relies on.
cv::Vec4f pixelAt(const Image& image, std::int64_t x, std::int64_t y) {
    cv::Mat out;
    EXPECT_TRUE(renderPixels(image, {x, y, 1, 1}, out));
    return out.at<cv::Vec4f>(0, 0);
}

// The crop gives the constant colour a finite extent; by default it covers pixels 0 to 7 on both
// axes.
Image square(const Color4& c, double size = 8) {
    return Image::constant(c).cropped(ImageRect::make(0, 0, size, size));
}

TEST(FilterRegistryTest, KnowsTheNamesTheRenderersUse) {
    // Walks the enum by number, so it relies on the values running without gaps from 0 and on
    // luminosity being the last one.
    for (int i = 0; i <= int(BlendMode::luminosity); ++i) {
        const std::optional<std::string_view> name = getCIFilterName(BlendMode(i));
        // Modes without a filter name are passed over; they have nothing to look up.
        if (!name) continue;
        const std::optional<Filter> filter = makeFilter(*name);
        ASSERT_TRUE(filter) << *name;
        EXPECT_EQ(filter->name(), *name);
    }
    for (const char* name :
         {"CIPixellate", "CIZoomBlur", "CIMotionBlur", "CIColorMatrix", "CIAdditionCompositing",
          "CISourceOverCompositing", "CIRadialGradient", "CIBlendWithAlphaMask", "CIGaussianBlur",
          "CIPerspectiveTransform", "CILightenBlendMode", "CIColorControls"}) {
        EXPECT_TRUE(makeFilter(name)) << name;
    }
    EXPECT_FALSE(makeFilter("CINoSuchFilter"));
    EXPECT_FALSE(makeFilter(""));
    // Lookup is case-sensitive, and the variant with parameters also returns nothing for an
    // unknown name.
    EXPECT_FALSE(makeFilterWithParameters("cipixellate", {}));
}

TEST(FilterRegistryTest, FiltersReadTheirInputsByKey) {
    const Image red = square({1, 0, 0, 1});
    const Image green = square({0, 1, 0, 1});

    // Alpha halved through the A vector.
    auto half = makeFilterWithParameters(
        "CIColorMatrix", {{"inputImage", red}, {"inputAVector", FilterVector{0, 0, 0, 0.5}}});
    ASSERT_TRUE(half);
    // Colour is premultiplied: halving alpha takes red from 1 to 0.5 as well, although only the A
    // vector was set.
    EXPECT_NEAR(pixelAt(half->outputImage(), 2, 2)[0], 0.5, 1e-6);
    EXPECT_NEAR(pixelAt(half->outputImage(), 2, 2)[3], 0.5, 1e-6);

    auto sum = makeFilterWithParameters("CIAdditionCompositing",
                                        {{"inputImage", red}, {"inputBackgroundImage", green}});
    const cv::Vec4f s = pixelAt(sum->outputImage(), 3, 3);
    EXPECT_NEAR(s[0], 1, 1e-6);
    EXPECT_NEAR(s[1], 1, 1e-6);
    EXPECT_NEAR(s[3], 2, 1e-6);  // unclamped until the final render

    // The mosaic and zoom blur filters are the imaging operations with the keys' values.
    const Image ramp = Image::linearGradient({0, 0}, {8, 0}, {0, 0, 0, 1}, {1, 1, 1, 1})
                           .cropped(ImageRect::make(0, 0, 8, 8));
    auto mosaic = makeFilterWithParameters(
        "CIPixellate",
        {{"inputImage", ramp}, {"inputCenter", FilterVector{1, 1}}, {"inputScale", 3.0}});
    const Image direct = pixellate(ramp, {1, 1}, 3);
    // The comparison with the direct call needs no tolerance, since both sides must run the same
    // operation with the same centre and scale.
    EXPECT_EQ(mosaic->outputImage().extent(), direct.extent());
    EXPECT_EQ(pixelAt(mosaic->outputImage(), 4, 4), pixelAt(direct, 4, 4));

    // Here the inputs go in one by one through setValue, the other way to fill a filter.
    auto zoom = makeFilter("CIZoomBlur");
    zoom->setValue(kInputImageKey, ramp);
    zoom->setValue(kInputCenterKey, FilterVector{4, 4});
    zoom->setValue(kInputAmountKey, 5.0);
    EXPECT_EQ(zoom->outputImage().extent(), zoomBlurred(ramp, {4, 4}, 5).extent());
    EXPECT_EQ(pixelAt(zoom->outputImage(), 7, 1), pixelAt(zoomBlurred(ramp, {4, 4}, 5), 7, 1));

    // Defaults are readable; a missing picture or a mistyped value gives no output.
    auto blur = makeFilter("CIGaussianBlur");
    ASSERT_TRUE(blur->value(kInputRadiusKey));
    EXPECT_EQ(std::get<double>(*blur->value(kInputRadiusKey)), 10.0);
    EXPECT_TRUE(blur->outputImage().isEmpty());
    blur->setValue(kInputImageKey, red);
    // A mistyped value is not replaced by the default radius of 10; the output stays empty until a
    // number is set, after which the same filter works again.
    blur->setValue(kInputRadiusKey, FilterVector{1, 2});
    EXPECT_TRUE(blur->outputImage().isEmpty());
    blur->setValue(kInputRadiusKey, 2.0);
    EXPECT_FALSE(blur->outputImage().isEmpty());

    auto lighten = makeFilterWithParameters("CILightenBlendMode",
                                            {{"inputImage", red}, {"inputBackgroundImage", green}});
    // Lighten keeps the larger value of each channel, so red over green gives both at 1.
    const cv::Vec4f l = pixelAt(lighten->outputImage(), 1, 1);
    EXPECT_NEAR(l[0], 1, 1e-6);
    EXPECT_NEAR(l[1], 1, 1e-6);

    // Colour controls: saturation about the grey, then brightness, then contrast about 0.5;
    // by default the picture is unchanged.
    const Image tone = square({0.6f, 0.4f, 0.2f, 1});
    auto neutral = makeFilterWithParameters("CIColorControls", {{"inputImage", tone}});
    const cv::Vec4f n = pixelAt(neutral->outputImage(), 1, 1);
    EXPECT_NEAR(n[0], 0.6, 1e-5);
    EXPECT_NEAR(n[2], 0.2, 1e-5);
    auto darker = makeFilterWithParameters(
        "CIColorControls",
        {{"inputImage", tone}, {"inputBrightness", -0.04}, {"inputSaturation", 0.0}});
    const cv::Vec4f d = pixelAt(darker->outputImage(), 1, 1);
    // With saturation 0 the channels all land on the weighted grey: 0.1276 + 0.2861 + 0.0144 =
    // 0.4281, less 0.04 for brightness, about 0.388. Contrast is left at its default and changes
    // nothing.
    const double grey = 0.2126 * 0.6 + 0.7152 * 0.4 + 0.0722 * 0.2 - 0.04;
    EXPECT_NEAR(d[0], grey, 1e-4);
    EXPECT_NEAR(d[2], grey, 1e-4);
}

}  // namespace
}  // namespace pelmora
