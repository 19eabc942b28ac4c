// SVG from memory: found by its content past a byte order mark, a prolog and comments (within
// the first 4 KB), and drawn without a base address.

#include <gtest/gtest.h>

#include <string>

#include <QImage>

#include "platform/imaging/ImageFiles.h"

namespace pelmora {
namespace {

const std::string kSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
                            R"(<rect width="20" height="20" fill="#00ff00"/></svg>)";

TEST(SvgData, IsFoundByItsRootPastWhatMayComeBeforeIt) {
    const std::string longComment = "<!-- " + std::string(600, 'x') + " -->";
    const struct {
        std::string bytes;
        bool svg;
    } cases[] = {
        {kSquare, true},
        {"\xEF\xBB\xBF" + kSquare, true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + kSquare, true},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
         "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n" + kSquare, true},
        // Past the first 200 bytes, within 4 KB.
        {"  \n" + longComment + "\n" + kSquare, true},
        // Beyond 4 KB of comments it is not looked for.
        {"<!-- " + std::string(5000, 'x') + " -->" + kSquare, false},
        {"<html><body><svg></svg></body></html>", false},
        {"<svgfoo/>", false},
        {"\x89PNG\r\n\x1a\n", false},
        {"", false},
        {"<!-- never closed", false},
    };
    for (const auto& c : cases) EXPECT_EQ(looksLikeSvg(c.bytes), c.svg) << c.bytes.substr(0, 60);
}

TEST(SvgData, IsDrawnFromMemoryAndBrokenBytesDrawNothing) {
    const QImage image = drawSvgData(kSquare, 80);
    ASSERT_EQ(image.size(), QSize(80, 40));
    EXPECT_EQ(QColor(image.pixel(10, 20)), QColor(0, 255, 0));
    EXPECT_EQ(qAlpha(image.pixel(70, 20)), 0);
    EXPECT_TRUE(drawSvgData("<svg", 80).isNull());
    EXPECT_TRUE(drawSvgData("not a picture", 80).isNull());
    // A reference to another file is not followed: without a base address nothing is read.
    const std::string linked = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10">)"
                               R"(<image width="10" height="10" xlink:href="/etc/hostname"/></svg>)";
    const QImage drawn = drawSvgData(linked, 10);
    ASSERT_FALSE(drawn.isNull());
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) EXPECT_EQ(qAlpha(drawn.pixel(x, y)), 0);
}

}  // namespace
}  // namespace pelmora
