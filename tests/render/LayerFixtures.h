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
#include "render/BitmapRender.h"
#include "storage/AssetFiles.h"
#include "support/PixelProbes.h"

namespace pelmora::testing {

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
