/*
 * Builds the row of buttons for one image layer and wires each to an editor operation. The layer
 * is a copy taken at construction, so actions on the layer pass its id and let the editor side
 * find the current one. Background removal runs from removeBackground through the model gate to
 * startRemover, which calls the installed remover and restores the button when that reports back.
 */
#include "ui/design/ImageControls.h"

#include <filesystem>
#include <utility>
#include <vector>

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>

#include "editor/LayerCutouts.h"
#include "editor/LibraryImports.h"
#include "editor/PictureEdits.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorLayerShapes.h"
#include "platform/core/Task.h"
#include "platform/ui/Desktop.h"
#include "state/MediaLibrary.h"
#include "ui/design/ToolbarButton.h"
#include "ui/shell/SubjectModelGate.h"

namespace pelmora {

namespace {

// One remover shared by all toolbars, empty until setBackgroundRemover runs. The constructor reads
// it once to decide whether the button is visible, so it has to be installed before the controls
// are built.
ImageControls::BackgroundRemover& installedRemover() {
    static ImageControls::BackgroundRemover remover;
    return remover;
}

}  // namespace

void ImageControls::setBackgroundRemover(BackgroundRemover remover) {
    installedRemover() = std::move(remover);
}

void ImageControls::makeCircle(Layer& layer) {
    // The qualification is needed: a plain makeCircle would find this static member and call
    // itself without end.
    pelmora::makeCircle(layer);
}

ImageControls::ImageControls(ProjectEditor& editor, const Layer& layer, QWidget* parent)
    : QWidget(parent), editor_(editor), layer_(layer) {
    setObjectName("imageControls");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The handlers capture this guarded pointer and the id by value, so they do nothing once the
    // editor is destroyed.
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
    // Fills in the texts of the button created empty above, so background_ must already be set.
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
    // This entry and "Restore original" depend on the layer's state at construction; the menu is
    // not rebuilt later by this class.
    if (isCutOut(editor_, id)) {
        more_->addAction("Restore background", this, [target, id] {
            if (target) restoreBackground(*target, id);
        });
    }
    const ImageContent* image = layer_.content.get<LayerContent::Image>();
    if (image && image->originalAssetID) {
        more_->addAction("Restore original", this, [target, id] {
            if (!target) return;
            restoreOriginal(*target, id);
        });
    }
    more_->addSeparator();
    // Unlike the entries above, this one and "Circle" hand over only the editor, without the
    // layer's id.
    more_->addAction("Rounded corners", this, [target] {
        if (target) toggleSelectedRoundedCorners(*target);
    });
    more_->addAction("Circle", this, [target] {
        if (target) makeSelectedCircles(*target);
    });
    row->addWidget(more);
}

void ImageControls::showBackgroundButton() {
    const bool cutOut = isCutOut(editor_, layer_.id);
    // The label is set afresh from the cut-out state on each call, so the "… " prefix added below
    // never piles up. A busy button reads "… Remove BG", while its accessible name stays "Remove
    // BG".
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
    if (!installedRemover()) return;
    // A layer already cut out opens its refinement: no subject is looked for.
    if (isCutOut(editor_, layer_.id)) return startRemover();
    // Without the subject model it is fetched first, its progress in this button.
    SubjectModelGate::throughButton(background_, SubjectModelGate::Kind::still, [this] { startRemover(); });
}

void ImageControls::startRemover() {
    const BackgroundRemover& remover = installedRemover();
    if (!remover) return;
    // Only a new cut-out counts as busy; opening the refinement does not. The flag is set before
    // the call, so a remover that calls back at once still leaves it false.
    busy_ = !isCutOut(editor_, layer_.id);
    showBackgroundButton();
    // The toolbar may be gone when the remover finishes, hence the guarded pointer. Showing the
    // button again rereads the cut-out state: the label becomes "Refine cutout" if there is one
    // now, and otherwise returns to "Remove BG".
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
    // The callback holds the editor and the id, not this widget, so a choice still applies if the
    // toolbar has been replaced meanwhile. An empty list changes nothing.
    Desktop::chooseFiles(window(), request, [target, id](std::vector<std::filesystem::path> files) {
        if (!target || !target->isAlive() || files.empty()) return;
        startTask(replaceLayerPictureFromFile(target, id, files.front()));
    });
}

}  // namespace pelmora
