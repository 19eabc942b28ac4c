#include "ui/design/ImageControls.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>

#include "editor/LayerCutouts.h"
#include "editor/LibraryImports.h"
#include "editor/ProjectEditor.h"
#include "platform/core/Task.h"
#include "platform/ui/Desktop.h"
#include "state/MediaLibrary.h"
#include "ui/design/ToolbarButton.h"

namespace pelmora {

namespace {

ImageControls::BackgroundRemover& installedRemover() {
    static ImageControls::BackgroundRemover remover;
    return remover;
}

bool usableSide(double side) { return std::isfinite(side) && side > 0; }

}  // namespace

void ImageControls::setBackgroundRemover(BackgroundRemover remover) {
    installedRemover() = std::move(remover);
}

void ImageControls::toggleRoundedCorners(Layer& layer) {
    if (layer.cornerRadius > 0) {
        layer.cornerRadius = 0;
    } else {
        layer.cornerRadius = std::min(layer.frame.width(), layer.frame.height()) * roundedShare;
    }
}

void ImageControls::makeCircle(Layer& layer) {
    const double w = layer.frame.width(), h = layer.frame.height();
    // A side of zero (a picture placed from a file without a size) would divide the crop by
    // nothing.
    if (!usableSide(w) || !usableSide(h)) return;
    const double s = std::min(w, h);
    if (ImageContent* image = layer.content.getMutable<LayerContent::Image>()) {
        const Rect& crop = image->crop;
        const double cw = crop.width() * s / w, ch = crop.height() * s / h;
        image->crop = Rect{{crop.midX() - cw / 2, crop.midY() - ch / 2}, {cw, ch}};
    }
    layer.frame = Rect{{layer.frame.midX() - s / 2, layer.frame.midY() - s / 2}, {s, s}};
    layer.cornerRadius = s / 2;
}

ImageControls::ImageControls(ProjectEditor& editor, const Layer& layer, QWidget* parent)
    : QWidget(parent), editor_(editor), layer_(layer) {
    setObjectName("imageControls");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QPointer<ProjectEditor> target(&editor_);
    const Uuid id = layer_.id;

    auto* edit = new ToolbarButton("slider.horizontal.3", "Edit", this);
    edit->setObjectName("editImage");
    connect(edit, &QAbstractButton::clicked, this, [target, id] {
        if (target) target->setImageEditLayerID(id);
    });
    row->addWidget(edit);

    background_ = new ToolbarButton({}, {}, this);
    background_->setObjectName("backgroundButton");
    showBackgroundButton();
    background_->setVisible(static_cast<bool>(installedRemover()));
    connect(background_, &QAbstractButton::clicked, this, &ImageControls::removeBackground);
    row->addWidget(background_);

    auto* erase = new ToolbarButton({}, "Erase", this);
    erase->setObjectName("eraseButton");
    erase->setToolTip("Paint over what should disappear");
    connect(erase, &QAbstractButton::clicked, this, [target] {
        if (!target) return;
        // The brush paints through the Pro panel's canvas overlay.
        target->setShowsPro(true);
        target->setTool(CanvasTool::heal);
    });
    row->addWidget(erase);

    auto* more = new ToolbarButton("ellipsis.circle", {}, this);
    more->setObjectName("moreMenu");
    more->setAccessibleName("More");
    more_ = more->makeMenu();
    more_->addAction("Replace with a file…", this, &ImageControls::replaceWithFile);
    more_->addAction("Set as background", this, [target, id] {
        if (target) target->setAsBackground(id);
    });
    if (isCutOut(editor_, id)) {
        more_->addAction("Restore background", this, [target, id] {
            if (target) restoreBackground(*target, id);
        });
    }
    const ImageContent* image = layer_.content.get<LayerContent::Image>();
    if (image && image->originalAssetID) {
        more_->addAction("Restore original", this, [target, id] {
            if (!target) return;
            target->updateLayer(id, "Restore original", [](Layer& l) {
                ImageContent* content = l.content.getMutable<LayerContent::Image>();
                if (!content || !content->originalAssetID) return;
                content->assetID = *content->originalAssetID;
                content->originalAssetID.reset();
            });
        });
    }
    more_->addSeparator();
    more_->addAction("Rounded corners", this, [target] {
        if (target) target->updateDesign("Corners", toggleRoundedCorners);
    });
    more_->addAction("Circle", this, [target] {
        if (target) target->updateDesign("Circle", makeCircle);
    });
    row->addWidget(more);
}

void ImageControls::showBackgroundButton() {
    const bool cutOut = isCutOut(editor_, layer_.id);
    background_->setText(cutOut ? "Refine cutout" : "Remove BG");
    background_->setAccessibleName(background_->text());
    background_->setToolTip(cutOut ? "Erase more or bring the original back with a brush"
                                   : "Cut out on this computer, free and instant");
    // The spinner shows while a cut-out is being made.
    background_->setProperty("busy", busy_);
    background_->setIcon({});
    if (busy_) background_->setText("… " + background_->text());
    background_->updateGeometry();
}

void ImageControls::removeBackground() {
    const BackgroundRemover& remover = installedRemover();
    if (!remover) return;
    busy_ = !isCutOut(editor_, layer_.id);
    showBackgroundButton();
    remover(editor_, layer_.id, [self = QPointer<ImageControls>(this)] {
        if (!self) return;
        self->busy_ = false;
        self->showBackgroundButton();
    });
}

void ImageControls::replaceWithFile() {
    OpenPanelRequest request;
    request.filters = {"Pictures (*.png *.jpg *.jpeg *.heic *.heif *.gif *.webp *.bmp *.tif *.tiff)"};
    request.multiple = false;
    const QPointer<ProjectEditor> target(&editor_);
    const Uuid id = layer_.id;
    Desktop::chooseFiles(window(), request, [target, id](std::vector<std::filesystem::path> files) {
        if (!target || !target->isAlive() || files.empty()) return;
        startTask(replaceLayerPictureFromFile(target, id, files.front()));
    });
}

}  // namespace pelmora
