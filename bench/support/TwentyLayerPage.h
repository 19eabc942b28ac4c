/*
 * Builds one fixed page for render benchmarks and keeps it for the life of the program. The first
 * call of bench() points PELMORA_HOME at a temporary folder, draws and saves the pictures,
 * assembles the layers, hands the assets to the shared AssetFiles and only then builds the scope
 * and loads the pictures back. Later calls return the same object, so the first one belongs
 * outside a timed loop.
 */
#pragma once
// A 1080 x 1920 page of twenty mixed layers (pictures, two of them masked, colour and gradient
// layers, a nested page, a shadowed group, blends, an outline and a glow), its pictures
// registered as assets in a data folder of its own. Made once per benchmark program.

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "model/Asset.h"
#include "model/Design.h"
#include "platform/core/DataFolder.h"
#include "render/AssetImageCache.h"
#include "render/RenderScope.h"
#include "storage/AssetFiles.h"

namespace pelmora::bench {

// The scope is built from copies of the two designs, so a change to a copied page does not reach
// it.
struct Bench {
    Design page;
    Design nested;
    RenderScope scope;
    std::vector<QImage> pictures;  // by layer index, for the peer
};

// Everything derives from the seed, with no random source, so a seed gives the same picture on
// every run. Seed 3, for example, starts the gradient at hue 120 and ends it at hue 270.
inline QImage makePicture(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, QColor::fromHsv(seed * 40 % 360, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv(seed * 90 % 360, 180, 120));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 40; ++i) {
        // The remainders keep each ellipse's corner inside the picture, though its body may be cut
        // at the right or bottom edge. In a 1200 x 800 picture, i = 39 lands at (867, 583).
        painter.setBrush(QColor::fromHsv((i * 37 + seed * 11) % 360, 160, 220));
        painter.drawEllipse(i * 53 % w, i * 97 % h, 120, 90);
    }
    return image;
}

inline Layer colorLayer(const std::string& name, const Fill& fill, Rect frame) {
    Layer layer;
    layer.name = name;
    layer.content = LayerContent::color(fill);
    layer.frame = frame;
    return layer;
}

inline const Bench& bench() {
    static const Bench made = [] {
        // The folder name is fixed and nothing here removes it, so a later run writes over the
        // same PNG files.
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / "pelmora-bench-page";
        ::setenv("PELMORA_HOME", folder.c_str(), 1);
        // Asked for only after PELMORA_HOME is set, so that the variable is in place at this first
        // use.
        const std::filesystem::path media = fixedDataFolder() / "Media";
        std::filesystem::create_directories(media);
        std::vector<Asset> assets;
        // Saves the picture and notes its asset, but the list reaches AssetFiles only near the
        // end. Names must differ, or a later picture overwrites an earlier file. The id is
        // returned by value, so it stays valid when the vector grows.
        const auto addAsset = [&](const QImage& image, const std::string& name) {
            image.save(QString::fromStdString((media / name).string()), "PNG");
            assets.push_back(Asset::make(AssetKind::image, name, name));
            return assets.back().id;
        };
        // A new QImage holds uninitialised pixels, hence the black fill before the white disc is
        // drawn.
        QImage mask(600, 600, QImage::Format_RGB32);
        mask.fill(Qt::black);
        {
            // The inner block ends the painter before the mask is saved.
            QPainter painter(&mask);
            painter.setBrush(Qt::white);
            painter.drawEllipse(50, 50, 500, 500);
        }
        const Uuid maskID = addAsset(mask, "mask.png");

        Bench b;
        b.page.name = "Bench";
        b.page.size = {1080, 1920};
        b.nested.name = "Inner";
        b.nested.size = {540, 540};
        b.nested.background = Fill::color({0.1, 0.1, 0.2, 1});
        b.nested.layers = {colorLayer("n1", Fill::color({1, 0.5, 0, 1}), {{40, 40}, {200, 200}}),
                           colorLayer("n2", Fill::color({0, 0.6, 1, 1}), {{200, 200}, {300, 200}}),
                           colorLayer("n3", Fill::color({1, 1, 1, 0.7}), {{100, 350}, {300, 100}})};

        std::vector<GradientStop> stops{{{1, 0.2, 0.4, 1}, 0}, {{0.2, 0.3, 1, 1}, 1}};
        std::vector<Layer> layers;
        layers.push_back(colorLayer("Backdrop", Fill::linear(stops, 90), {{0, 0}, {1080, 1920}}));
        for (int i = 0; i < 4; ++i) {
            const QImage picture = makePicture(1200, 800, i);
            Layer layer;
            layer.name = "Picture " + std::to_string(i);
            layer.content =
                LayerContent::image({addAsset(picture, "p" + std::to_string(i) + ".png")});
            // The 1200 x 800 pictures keep their 3:2 shape at half size. Each starts 420 below the
            // last and is 400 high, which leaves a gap of 20.
            layer.frame = {{40.0 + 60 * i, 100.0 + 420 * i}, {600, 400}};
            if (i < 2) layer.mask = LayerMask{maskID, false, 0, true};
            if (i == 2) layer.cornerRadius = 40;
            if (i == 3) layer.blend = BlendMode::multiply;
            layers.push_back(layer);
        }
        layers.push_back(colorLayer("Radial", Fill::radial(stops), {{600, 200}, {400, 400}}));
        layers.back().blend = BlendMode::screen;
        layers.push_back(colorLayer("Bar", Fill::color({0, 0, 0, 0.6}), {{0, 1600}, {1080, 200}}));
        Layer outlined =
            colorLayer("Outlined", Fill::color({1, 1, 0, 1}), {{700, 700}, {300, 120}});
        outlined.effects.outline = OutlineEffect{{0, 0, 0, 1}, 6, std::nullopt};
        layers.push_back(outlined);
        Layer glowing = colorLayer("Glow", Fill::color({1, 1, 1, 1}), {{650, 1000}, {300, 80}});
        glowing.effects.glow = GlowEffect{{1, 0.8, 0, 1}, 12, 0.8};
        layers.push_back(glowing);
        Layer overlay =
            colorLayer("Overlay", Fill::color({0.5, 0.2, 0.9, 1}), {{0, 900}, {1080, 300}});
        overlay.blend = BlendMode::overlay;
        overlay.opacity = 0.7;
        layers.push_back(overlay);
        Layer nested;
        nested.name = "Nested";
        // This local layer refers to b.nested by id only, so the scope must hold both designs for
        // the id to be found.
        nested.content = LayerContent::design(b.nested.id);
        nested.frame = {{520, 1250}, {500, 500}};
        layers.push_back(nested);
        Layer group;
        group.name = "Group";
        group.content = LayerContent::group({false, false});
        group.frame = {{60, 1300}, {400, 400}};
        group.effects.shadow = ShadowEffect{{0, 0, 0, 0.5}, 8, 6, 10};
        layers.push_back(group);
        for (int i = 0; i < 3; ++i) {
            // Members are tied to the group by parentID, not by nesting, and follow it in the same
            // flat list. The last one ends at (460, 1700), exactly the far corner of the group's
            // frame.
            Layer member =
                colorLayer("Member " + std::to_string(i), Fill::color({0.2 * i, 0.8, 0.4, 1}),
                           {{60.0 + 100 * i, 1300.0 + 100 * i}, {200, 200}});
            member.parentID = group.id;
            layers.push_back(member);
        }
        for (int i = 0; i < 4; ++i) {
            Layer chip = colorLayer("Chip " + std::to_string(i), Fill::color({1, 1, 1, 0.9}),
                                    {{80.0 + 240 * i, 40}, {200, 40}});
            // Half the chip's height of 40, so its ends are full half circles.
            chip.cornerRadius = 20;
            layers.push_back(chip);
        }
        b.page.layers = layers;
        // Must follow the last addAsset and come before the loads below, which look pictures up by
        // asset id.
        AssetFiles::shared().replace(assets);
        // The designs are copied here, so the page needs its layers assigned first.
        b.scope = RenderScope::init(std::vector<Design>{b.page, b.nested}, {});
        for (const Layer& layer : layers) {
            const ImageContent* image = layer.content.get<LayerContent::Image>();
            // Layers without a picture get a null QImage, which keeps the indices in step with the
            // page's layers. The load result is dereferenced unchecked, so every picture has to
            // load.
            b.pictures.push_back(image ? *loadAssetImage(image->assetID, 600) : QImage());
        }
        return b;
    }();
    return made;
}

}  // namespace pelmora::bench
