#pragma once
// Small pages for the layer renderer's tests: flat colour layers, pictures registered as
// assets in this program's data folder, and probes of rendered pixels.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "model/Asset.h"
#include "model/Design.h"
#include "platform/ScratchFolder.h"
#include "platform/core/DataFolder.h"
#include "render/RenderSupport.h"
#include "storage/AssetFiles.h"

namespace pelmora::testing {

struct Rgba8 {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba8&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba8& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// Premultiplied bytes of a bitmap at (x, y), y counted from the top.
inline Rgba8 probe(const QImage& image, int x, int y) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const uchar* p = rgba.constScanLine(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// Each component within `tolerance` of the expected one.
inline ::testing::AssertionResult near(const Rgba8& actual, const Rgba8& expected,
                                       int tolerance = 2) {
    if (std::abs(actual.r - expected.r) <= tolerance &&
        std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance &&
        std::abs(actual.a - expected.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not near " << expected;
}

inline QImage render(const Image& image) {
    const std::optional<QImage> bitmap = renderCGImage(image);
    EXPECT_TRUE(bitmap);
    return bitmap ? *bitmap : QImage();
}

inline Layer colorLayer(const std::string& name, const RGBA& color, const Rect& frame) {
    Layer layer;
    layer.name = name;
    layer.content = LayerContent::color(Fill::color(color));
    layer.frame = frame;
    return layer;
}

inline Design page(double width, double height, const RGBA& background = {1, 1, 1, 1}) {
    Design design;
    design.name = "Page";
    design.size = {width, height};
    design.background = Fill::color(background);
    return design;
}

// The media folder of this test program, made on first use.
inline const std::filesystem::path& mediaFolder() {
    static ScratchFolder folder;
    static const std::filesystem::path media = [] {
        ::setenv("PELMORA_HOME", (folder / "Pelmora").c_str(), 1);
        const std::filesystem::path path = fixedDataFolder() / "Media";
        std::filesystem::create_directories(path);
        return path;
    }();
    return media;
}

// Registers a picture as an asset (with the assets registered before) and returns it.
inline Asset addPictureAsset(const QImage& picture, const std::string& fileName) {
    static std::vector<Asset> registered;
    const std::filesystem::path file = mediaFolder() / fileName;
    EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
    Asset asset = Asset::make(AssetKind::image, fileName, fileName);
    registered.push_back(asset);
    AssetFiles::shared().replace(registered);
    return asset;
}

// A square picture in four quarters: red top left, green top right, blue bottom left, white
// bottom right.
inline QImage quarters(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool right = x >= side / 2, bottom = y >= side / 2;
            image.setPixel(x, y,
                           !bottom ? (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0))
                                   : (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255)));
        }
    return image;
}

}  // namespace pelmora::testing
