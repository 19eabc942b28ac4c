#pragma once
// The layer tools called as every caller calls them (found in the whole table, run through the
// checked call) on a real editor whose current page holds the layers a test builds.

#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>

#include "agent/CoreToolFixture.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "support/PixelProbes.h"

namespace pelmora::testing {

class LayerToolTest : public CoreToolTest {
protected:
    // Opens a project whose first (current) page has the size and layers, bottom first.
    ProjectEditor& openPage(Size size, std::vector<Layer> layers = {}, Fill background = Fill::color(RGBA{1, 1, 1, 1})) {
        Project project = makeProject();
        Design& page = project.designs.mutableAt(0);
        page.size = size;
        page.background = background;
        page.layers = std::move(layers);
        return open(std::move(project));
    }

    static Layer colorLayer(const std::string& name, RGBA color, Rect frame) {
        Layer layer;
        layer.name = name;
        layer.content = LayerContent::color(Fill::color(color));
        layer.frame = frame;
        return layer;
    }
    static Layer groupLayer(const std::string& name) {
        Layer layer;
        layer.name = name;
        layer.content = LayerContent::group(GroupContent{});
        return layer;
    }
    static Layer inside(Layer layer, const Layer& group) {
        layer.parentID = group.id;
        return layer;
    }

    // A library picture of the image, stored as PNG.
    Uuid addPicture(const QImage& image, const std::string& name = "Picture") {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const std::optional<Asset> asset =
            app->getLibrary().addData(std::string_view(bytes.constData(), bytes.size()),
                                      AssetKind::image, name, "png", AssetOrigin::imported(), {});
        EXPECT_TRUE(asset);
        return asset ? asset->id : Uuid();
    }
    static Layer imageLayer(const std::string& name, const Uuid& asset, Rect frame) {
        Layer layer;
        layer.name = name;
        ImageContent image;
        image.assetID = asset;
        layer.content = LayerContent::image(image);
        layer.frame = frame;
        return layer;
    }
    // The picture file of a library asset, decoded.
    static QImage pictureOf(const Uuid& asset) {
        const auto url = AssetFiles::shared().lookupURL(asset);
        EXPECT_TRUE(url);
        return url ? QImage(QString::fromStdString(url->string())) : QImage();
    }
    std::size_t assetCount() { return app->getLibrary().assets().size(); }

    const Layer& layerNamed(const std::string& name) {
        for (const Layer& layer : editor().getCurrentDesign().layers)
            if (layer.name == name) return layer;
        ADD_FAILURE() << "no layer " << name;
        static const Layer none;
        return none;
    }
    std::string idOf(const std::string& name) { return layerNamed(name).id.toString(); }

    // The current page drawn at scale 1.
    QImage renderPage() {
        std::optional<QImage> picture = editor().renderCurrentPage(std::nullopt, 1);
        EXPECT_TRUE(picture.has_value());
        return picture ? *picture : QImage();
    }
    static Rgba8 opaque(int r, int g, int b) { return {r, g, b, 255}; }
};

}  // namespace pelmora::testing
