#pragma once
// Looking at what a view drew: grabs of widgets, colours at points and over areas, the box of
// the pixels near a colour, and PNGs of key screens kept in build/ui-shots/ to look at.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QColor>
#include <QImage>
#include <QRect>

#include "support/PixelProbes.h"

class QWidget;

namespace pelmora::testing {

// The widget as it paints itself now, at its device pixel ratio, in
// Format_ARGB32_Premultiplied.
QImage grabWidget(QWidget* widget);

// The colour at a point (unpremultiplied).
QColor colourAt(const QImage& image, QPoint at);

// How far apart two colours are: the largest difference of their 8-bit components (alpha
// included).
int colourDistance(const QColor& a, const QColor& b);

// Each component within `tolerance` levels.
::testing::AssertionResult colourNear(const QColor& actual, const QColor& expected,
                                      int tolerance = 3);

// The pixels of `area` (the whole image when empty) within `tolerance` of `colour`.
int countNear(const QImage& image, const QColor& colour, int tolerance = 3, QRect area = {});

// The smallest rectangle holding every pixel of `area` within `tolerance` of `colour`; empty
// when there is none.
QRect boundsNear(const QImage& image, const QColor& colour, int tolerance = 3, QRect area = {});

// The smallest rectangle holding every pixel of `area` farther than `tolerance` from `colour`
// (the ink on a background); empty when there is none.
QRect boundsAwayFrom(const QImage& image, const QColor& colour, int tolerance = 3, QRect area = {});

// The mean colour over `area`.
QColor meanColour(const QImage& image, QRect area);

// Writes the image as build/ui-shots/<name>.png (made if missing); answers the file.
std::filesystem::path saveShot(const QImage& image, const std::string& name);

}  // namespace pelmora::testing
