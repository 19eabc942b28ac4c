#pragma once
// The smart filter and effects editors on a real editor: a project whose first page holds the
// layers a test gives, each editor shown at the Pro column's width and handed the stored layer
// after every change (as the Pro panel does), and slider drags delivered through the window.

#include <functional>

#include <QScrollArea>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include "editor/LayerEditing.h"
#include "ui/design/ToolbarFixture.h"
#include "ui/image/EffectsEditor.h"
#include "ui/image/FiltersEditor.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"

namespace pelmora::testing {

// Where a slider's thumb is drawn now.
inline QPointF sliderThumbCentre(QSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

class LayerEffectsTest : public ToolbarTest {
public:
    static constexpr int columnWidth = 276;

    // A panel-coloured window `height` high holding the view in a column as the Pro panel does.
    QWidget& host(int height) {
        QWidget& made = make<QWidget>();
        made.setAutoFillBackground(true);
        QPalette palette = made.palette();
        palette.setColor(QPalette::Window, QColor::fromRgbF(0.055f, 0.071f, 0.157f));
        made.setPalette(palette);
        made.resize(columnWidth + 28, height);
        auto* column = new QVBoxLayout(&made);
        column->setContentsMargins(14, 14, 14, 14);
        column->addStretch();
        return made;
    }
    static void place(QWidget& window, QWidget* view) {
        static_cast<QVBoxLayout*>(window.layout())->insertWidget(0, view);
    }

    // The filters editor of page layer `index`, following the project.
    FiltersEditor& filtersEditor(std::size_t index, int height = 900) {
        const Uuid id = layer(index).id;
        QWidget& window = host(height);
        auto* made = new FiltersEditor(editor(), layer(index));
        place(window, made);
        QObject::connect(&editor(), &ProjectEditor::changed, made, [this, made, id](EditorField field) {
            if (field != EditorField::project) return;
            if (const std::optional<Layer> now = editor().getCurrentDesign().findLayer(id)) made->setLayer(*now);
        });
        show(window, {columnWidth + 28, height});
        return *made;
    }

    // The effects editor of page layer `index`, writing through the editor's selection pair.
    EffectsEditor& effectsEditor(std::size_t index, int height = 1600) {
        const Uuid id = layer(index).id;
        QWidget& window = host(height);
        auto* made = new EffectsEditor(layer(index), makeLayerEditing(editor()));
        place(window, made);
        QObject::connect(&editor(), &ProjectEditor::changed, made, [this, made, id](EditorField field) {
            if (field != EditorField::project) return;
            if (const std::optional<Layer> now = editor().getCurrentDesign().findLayer(id)) made->setLayer(*now);
        });
        show(window, {columnWidth + 28, height});
        return *made;
    }

    // Presses a row's thumb and moves it `steps` times by `dx` with the button held.
    static void holdAndDrag(SliderRow* row, int steps, double dx = 10) {
        QSlider* slider = row->slider();
        const QPointF start = sliderThumbCentre(slider);
        mousePress(slider, start);
        for (int step = 1; step <= steps; ++step) mouseMove(slider, start + QPointF(step * dx, 0), {}, Qt::LeftButton);
    }
    static void releaseDrag(SliderRow* row) {
        QSlider* slider = row->slider();
        mouseRelease(slider, sliderThumbCentre(slider));
    }
};

}  // namespace pelmora::testing
