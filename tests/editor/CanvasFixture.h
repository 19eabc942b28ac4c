#pragma once
// Pages with page-wide masks: grey pictures in the media library and the layers that use
// them, and a look at the masks a canvas change draws again.

#include <optional>
#include <string>

#include <QBuffer>
#include <QImage>

#include "editor/LayerPageFixture.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"

namespace pelmora::testing {

class CanvasTest : public LayerPageTest {
protected:
    // A grey picture whose pixel (x, y) reads `shade(x, y)`.
    template <class Shade>
    static QImage greyPicture(int width, int height, Shade shade) {
        QImage image(width, height, QImage::Format_Grayscale8);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.scanLine(y)[x] = uchar(shade(x, y));
        return image;
    }
    // Distinct shades, so a moved pixel can be told from its neighbours.
    static int pattern(int x, int y) { return (20 + 3 * x + 40 * y) % 251; }

    Uuid addMaskPicture(const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const std::optional<Asset> asset =
            app->getLibrary().addData(std::string_view(bytes.constData(), bytes.size()),
                                      AssetKind::image, "Mask", "png", AssetOrigin::imported(), {});
        EXPECT_TRUE(asset);
        return asset ? asset->id : Uuid();
    }
    static Layer masked(Layer layer, const Uuid& assetID, bool inverted = false) {
        LayerMask mask;
        mask.assetID = assetID;
        mask.inverted = inverted;
        layer.mask = mask;
        return layer;
    }
    static Layer adjustment(const std::string& name, Size page) {
        Layer layer;
        layer.name = name;
        layer.content = LayerContent::adjustment(AdjustmentLayerContent{});
        layer.frame = {{0, 0}, page};
        return layer;
    }
    static Layer colorLayer(const std::string& name, Rect frame) {
        Layer layer;
        layer.name = name;
        layer.content = LayerContent::color(Fill::color({0, 0, 1, 1}));
        layer.frame = frame;
        return layer;
    }
    static PageGuide guide(PageGuide::Axis axis, double position) {
        return PageGuide{Uuid::random(), axis, position};
    }
    // The picture the layer's mask shows now, as stored.
    static QImage maskPicture(const Layer& layer) {
        EXPECT_TRUE(layer.mask);
        if (!layer.mask) return {};
        const auto url = AssetFiles::shared().lookupURL(layer.mask->assetID);
        EXPECT_TRUE(url);
        return url ? QImage(QString::fromStdString(url->string())) : QImage();
    }
    static int grey(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); }
    static const Design& page(const ProjectEditor& editor) { return editor.getCurrentDesign(); }
    ProjectEditor& openPage(Size size, std::vector<Layer> layers = {},
                            std::optional<std::vector<PageGuide>> guides = std::nullopt) {
        Project project = makeProject();
        Design& first = project.designs.mutableAt(0);
        first.size = size;
        first.layers = std::move(layers);
        first.guides = std::move(guides);
        return open(std::move(project));
    }
};

}  // namespace pelmora::testing
