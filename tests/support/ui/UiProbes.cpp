/*
 * Reads pixels back from what a widget painted, so tests can count, locate or average colours. The
 * probes first bring the image to one plain pixel format; those that scan an area also clip it to
 * the image, then compare each pixel by its largest component difference. Screens worth a look are
 * written out as PNGs.
 */
#include "support/ui/UiProbes.h"

#include <algorithm>
#include <cstdlib>

#include <QWidget>

#include "support/BuildPaths.h"

namespace pelmora::testing {
namespace {

// The scans read rows as raw QRgb values, which needs this 32-bit layout with alpha not multiplied
// in. The premultiplied images of grabWidget are converted here; an image already in the format is
// shared, not copied.
QImage straight(const QImage& image) {
    return image.format() == QImage::Format_ARGB32 ? image
                                                   : image.convertToFormat(QImage::Format_ARGB32);
}

// An area wholly off the image gives an empty rectangle, whose bottom lies above its top, so the
// loops over it run zero times.
QRect within(const QImage& image, QRect area) {
    return area.isEmpty() ? image.rect() : area.intersected(image.rect());
}

}  // namespace

QImage grabWidget(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QColor colourAt(const QImage& image, QPoint at) {
    return QColor::fromRgba(straight(image).pixel(at));
}

// (10, 20, 30) against (12, 20, 25) at equal alpha is 5: differences are not summed.
int colourDistance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
}

::testing::AssertionResult colourNear(const QColor& actual, const QColor& expected,
                                      int tolerance) {
    if (colourDistance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual.name(QColor::HexArgb).toStdString() << " is not within " << tolerance
           << " of " << expected.name(QColor::HexArgb).toStdString();
}

int countNear(const QImage& image, const QColor& colour, int tolerance, QRect area) {
    const QImage pixels = straight(image);
    const QRect box = within(pixels, area);
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = box.left(); x <= box.right(); ++x)
            if (colourDistance(QColor::fromRgba(row[x]), colour) <= tolerance) ++count;
    }
    return count;
}

// Uniting an empty rectangle with a pixel gives that pixel, so the first match starts the box.
// Matches at (2, 3) and (5, 4) give a corner at (2, 3), 4 wide and 2 high.
QRect boundsNear(const QImage& image, const QColor& colour, int tolerance, QRect area) {
    const QImage pixels = straight(image);
    const QRect box = within(pixels, area);
    QRect found;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = box.left(); x <= box.right(); ++x)
            if (colourDistance(QColor::fromRgba(row[x]), colour) <= tolerance)
                found = found.united(QRect(x, y, 1, 1));
    }
    return found;
}

QRect boundsAwayFrom(const QImage& image, const QColor& colour, int tolerance, QRect area) {
    const QImage pixels = straight(image);
    const QRect box = within(pixels, area);
    QRect found;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = box.left(); x <= box.right(); ++x)
            if (colourDistance(QColor::fromRgba(row[x]), colour) > tolerance)
                found = found.united(QRect(x, y, 1, 1));
    }
    return found;
}

QColor meanColour(const QImage& image, QRect area) {
    const QImage pixels = straight(image);
    const QRect box = within(pixels, area);
    double r = 0, g = 0, b = 0, a = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = pixels.pixel(x, y);
            r += qRed(p), g += qGreen(p), b += qBlue(p), a += qAlpha(p);
        }
    // At least 1, so an area off the image gives transparent black instead of a division by zero.
    // Adding 0.5 below rounds to the nearest level: 0 and 255 average 127.5, which becomes 128.
    const double n = std::max(1, box.width() * box.height());
    return QColor(int(r / n + 0.5), int(g / n + 0.5), int(b / n + 0.5), int(a / n + 0.5));
}

std::filesystem::path saveShot(const QImage& image, const std::string& name) {
    const std::filesystem::path folder = pelmora::testing::uiShotsFolder();
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".png");
    // A failed write fails the test without stopping it, and the path is still returned.
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG")) << file;
    return file;
}

}  // namespace pelmora::testing
