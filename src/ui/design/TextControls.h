#pragma once
// The context toolbar's controls for one text layer: font family, size, colour and brand
// colours, weight, italic, uppercase, alignment, spacing presets and one-click effects. The
// colour well changes the layer live; everything else is one named change each. The controls
// show the style they were built with and are built anew with the toolbar after every change.

#include <vector>

#include <QWidget>

#include "editor/LayerEditing.h"
#include "model/TextStyle.h"

class QLabel;
class QMenu;

namespace pelmora {

class AppModel;
class ColorWell;
class ToolbarButton;

class TextControls : public QWidget {
    Q_OBJECT

public:
    static constexpr int fontTitleWidth = 110;
    // The size of each family's row in the font menu, in logical pixels.
    static constexpr double fontRowSize = 13;
    static constexpr double smallestSize = 4;
    static constexpr double sizeStep = 4;

    // `app` gives the brand colours; without it they are left out.
    TextControls(const TextContent& text, LayerEditing editing, AppModel* app,
                 QWidget* parent = nullptr);

    // The font menu's title: the family of the face the style resolves to at scale 1, or the
    // style's font name when that face has no family name.
    static QString makeFontTitle(const TextStyle& style);
    // The size as shown: truncated toward zero.
    static QString makeSizeText(double size);

    ToolbarButton* fontMenuButton() const { return font_; }
    QLabel* sizeLabel() const { return size_; }
    ColorWell* colorWell() const { return color_; }
    // The controls that may leave for the toolbar's "…" menu in a narrow canvas, least used
    // first (the font, the size and the colours always stay).
    const std::vector<QWidget*>& spareControls() const { return spare_; }

private:
    // The font menu is filled when it opens: every row draws in its own face.
    void fillFontMenu(QMenu& menu);

    TextContent text_;
    LayerEditing editing_;
    ToolbarButton* font_;
    QLabel* size_;
    ColorWell* color_;
    std::vector<QWidget*> spare_;
};

}  // namespace pelmora
