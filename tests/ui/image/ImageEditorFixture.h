#pragma once
// The adjustment editors on a real editor: a project whose first page holds the layers a test
// gives, hosts that hand each editor the stored layer after every change (as the panels do),
// and a window to show an editor in at the panel's width.

#include <memory>
#include <vector>

#include <QScrollArea>
#include <QVBoxLayout>

#include "editor/LayerEditing.h"
#include "support/ui/UiTest.h"
#include "ui/image/AdjustmentLayerEditor.h"
#include "ui/image/AdjustmentsEditor.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"

namespace pelmora::testing {

inline Layer makeShapeLayerFor(Rect frame) {
    return ProjectEditor::makePlainLayer("Shape", LayerContent::shape(ShapeContent(ShapeKind::rectangle)),
                                         frame);
}

inline Layer makeAdjustmentLayerOf(AdjustmentKind kind) {
    return ProjectEditor::makePlainLayer(
        "Adjustment", LayerContent::adjustment(AdjustmentLayerContent::makeDefault(kind)),
        {{0, 0}, {1080, 1920}});
}

class ImageEditorTest : public UiTest {
public:
    static constexpr int panelWidth = 304;

    ProjectEditor& editor() { return *app->getEditor(); }
    ProjectEditor& openWith(std::vector<Layer> layers) {
        ProjectEditor& ed = openProject();
        ed.applyWithoutUndo([&](Project& p) {
            for (Layer& l : layers) p.designs.mutableAt(0).layers.push_back(l);
        });
        return ed;
    }
    const Layer& layer(std::size_t index) { return editor().getCurrentDesign().layers.at(index); }
    const AdjustmentLayerContent& content(std::size_t index) {
        return *layer(index).content.get<LayerContent::Adjustment>();
    }
    std::vector<std::string> history() { return editor().getHistory().applied; }
    void select(std::vector<std::size_t> indexes) {
        std::set<Uuid> ids;
        for (std::size_t i : indexes) ids.insert(layer(i).id);
        editor().setSelection(ids);
        settle();
    }

    // The adjustment layer editor of page layer `index`, kept in step with the project, in a
    // panel-wide window of `height`.
    AdjustmentLayerEditor& layerEditor(std::size_t index, int height = 900) {
        const Uuid id = layer(index).id;
        QWidget& host = panel(height);
        auto* made = new AdjustmentLayerEditor(editor(), layer(index), content(index));
        place(host, made);
        QObject::connect(&editor(), &ProjectEditor::changed, made, [this, made, id](EditorField field) {
            if (field != EditorField::project) return;
            const std::optional<Layer> now = editor().getCurrentDesign().findLayer(id);
            if (!now || !now->isAdjustmentLayer()) return;
            made->setLayer(*now, *now->content.get<LayerContent::Adjustment>());
        });
        show(host, {panelWidth, height});
        return *made;
    }

    // The adjustments editor of the selected layer (page layer `index`), writing through the
    // editor's selection pair.
    AdjustmentsEditor& adjustmentsEditor(std::size_t index, int height = 1500) {
        select({index});
        const Uuid id = layer(index).id;
        QWidget& host = panel(height);
        auto* made = new AdjustmentsEditor(layer(index), makeLayerEditing(editor()));
        place(host, made);
        QObject::connect(&editor(), &ProjectEditor::changed, made, [this, made, id](EditorField field) {
            if (field != EditorField::project) return;
            if (const std::optional<Layer> now = editor().getCurrentDesign().findLayer(id))
                made->setLayer(*now);
        });
        show(host, {panelWidth, height});
        return *made;
    }

    // A panel-coloured window.
    QWidget& panel(int height) {
        QWidget& host = make<QWidget>();
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, Theme::panel());
        host.setPalette(palette);
        host.resize(panelWidth, height);
        return host;
    }
    static void place(QWidget& host, QWidget* view) {
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(14, 14, 14, 14);
        column->addWidget(view);
        column->addStretch();
    }
};

// The row of a view whose label is `label` (the n-th such row).
inline SliderRow* findRow(QWidget& view, const QString& label, int nth = 0) {
    for (SliderRow* row : view.findChildren<SliderRow*>())
        if (row->label() == label && row->isVisibleTo(&view) && nth-- == 0) return row;
    return nullptr;
}

}  // namespace pelmora::testing
