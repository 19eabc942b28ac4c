#pragma once
// The context toolbar's controls for one shape layer: fill colour and brand colours, border
// colour, the border menu (width and dash) and ready gradients. Lines have no fill, so they
// show only the border controls. The colour wells change the layer live, the rest by named
// changes; the changes are the editor's ShapeChanges.

#include <vector>

#include <QWidget>

#include "editor/LayerEditing.h"
#include "model/ShapeContent.h"

namespace pelmora {

class AppModel;
class ColorWell;

class ShapeControls : public QWidget {
    Q_OBJECT

public:
    // The border widths of the menu, in order; 0 is "No border".
    static constexpr double borderWidths[] = {0, 2, 4, 8, 16, 32};

    struct Gradient {
        const char* title;
        double angle;
        RGBA start;
        RGBA end;
    };
    static const std::vector<Gradient>& gradients();

    ShapeControls(const ShapeContent& shape, LayerEditing editing, AppModel* app,
                  QWidget* parent = nullptr);

    // The colour the fill well shows: the fill's solid colour, clear without a fill.
    static RGBA makeFillWellColor(const ShapeContent& shape);

    ColorWell* fillWell() const { return fill_; }
    ColorWell* borderWell() const { return border_; }

private:
    LayerEditing editing_;
    ColorWell* fill_ = nullptr;
    ColorWell* border_ = nullptr;
};

}  // namespace pelmora
