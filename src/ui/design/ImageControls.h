#pragma once
// The context toolbar's controls for one image layer: open the photo editor, remove the
// background (or refine a cut-out), erase with the healing brush, and a "more" menu: replace
// the picture from a file, make it the page background, take back a cut-out or earlier
// edits, round the corners or make a circle of the frame.

#include <functional>

#include <QWidget>

#include "model/Layer.h"

class QMenu;

namespace pelmora {

class ProjectEditor;
class ToolbarButton;

class ImageControls : public QWidget {
    Q_OBJECT

public:
    // Cuts the subject of the layer out (or opens the refinement of a layer already cut out),
    // then calls `done` on the main thread. Until one is installed the background button is
    // hidden: subject cut-outs come with their own part of the editor.
    using BackgroundRemover =
        std::function<void(ProjectEditor&, const Uuid& layerID, std::function<void()> done)>;
    static void setBackgroundRemover(BackgroundRemover remover);

    ImageControls(ProjectEditor& editor, const Layer& layer, QWidget* parent = nullptr);

    // "Circle" on one layer (the editor's makeCircle).
    static void makeCircle(Layer& layer);

    bool isBusy() const { return busy_; }
    ToolbarButton* backgroundButton() const { return background_; }
    QMenu* moreMenu() const { return more_; }

private:
    void removeBackground();
    void startRemover();
    void replaceWithFile();
    void showBackgroundButton();

    ProjectEditor& editor_;
    Layer layer_;
    bool busy_ = false;
    ToolbarButton* background_;
    QMenu* more_;
};

}  // namespace pelmora
