/*
 * Pins the fixed values behind carousels, namely the canvas format of each shape and the raw names
 * of looks and shapes, together with logo equality and the way a post's words and tags are joined
 * into one text.
 */
#include "model/CarouselValues.h"

#include <gtest/gtest.h>

#include "model/SocialPost.h"

namespace pelmora {
namespace {

TEST(CarouselValues, ShapesCarryTheirFormats) {
    struct Case {
        CarouselShape shape;
        CanvasFormat format;
    };
    const Case cases[] = {
        {CarouselShape::portrait, {"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false}},
        {CarouselShape::tall, {"story", "Story", {1080, 1920}, "rectangle.portrait", false}},
        {CarouselShape::square, {"square", "Square post", {1080, 1080}, "square", false}},
    };
    for (const Case& c : cases) EXPECT_EQ(getFormat(c.shape), c.format) << getRawValue(c.shape);
}

TEST(CarouselValues, RawValuesAreExact) {
    EXPECT_EQ(parseRawValue<CarouselLook>("photo"), CarouselLook::photo);
    EXPECT_EQ(parseRawValue<CarouselLook>("Bold"), std::nullopt);
    EXPECT_EQ(parseRawValue<CarouselShape>("tall"), CarouselShape::tall);
    EXPECT_EQ(parseRawValue<CarouselShape>("Square"), std::nullopt);
    // "story" is the id of the tall shape's format, not the raw value of a shape.
    EXPECT_EQ(parseRawValue<CarouselShape>("story"), std::nullopt);
    const auto looks = allCases<CarouselLook>();
    // Stops the test before looks[1] is read from a list that is too short.
    ASSERT_EQ(looks.size(), 4u);
    EXPECT_EQ(getRawValue(looks[1]), "editorial");
}

TEST(CarouselValues, BrandEqualityCoversTheLogoSize) {
    CarouselBrand a;
    a.logo = CarouselPhoto{Uuid::random(), {100, 50}};
    // The copy shares the random id, so the height set below is the sole difference.
    CarouselBrand b = a;
    EXPECT_EQ(a, b);
    b.logo->size.height = 51;
    EXPECT_NE(a, b);
    EXPECT_EQ(CarouselBrand{}, CarouselBrand{});
}

TEST(CarouselValues, PostText) {
    struct Case {
        SocialPost post;
        std::string text;
        bool empty;
    };
    // Outer white space is trimmed, and the blank line appears only between words and tags. A
    // single tag is enough to make a post with blank words count as not empty.
    const Case cases[] = {
        {{" \n ", {}}, "", true},
        {{" \n ", {"one"}}, "#one", false},
        {{" Big day ", {"a", "b"}}, "Big day\n\n#a #b", false},
        {{"Only words", {}}, "Only words", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.post.makeText(), c.text);
        EXPECT_EQ(c.post.isEmpty(), c.empty);
    }
}

}  // namespace
}  // namespace pelmora
