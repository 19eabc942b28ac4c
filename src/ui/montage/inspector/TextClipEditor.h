#pragma once
// The inspector's "text" tab of a text clip: its words (while at most one clip is selected),
// font, size, fill and outline colours, outline width, weight, and one-click looks. Every
// change reaches every selected text clip; other clips are left alone.

#include <string>

#include "editor/LayerEditing.h"
#include "model/Clip.h"
#include "model/TextStyle.h"
#include "ui/montage/inspector/InspectorEditors.h"

class QComboBox;

namespace pelmora {

class Chip;
class ColorWell;
class GrowingTextField;
class ProjectEditor;
class SliderRow;

class TextClipEditor : public InspectorEditor {
    Q_OBJECT

public:
    TextClipEditor(ProjectEditor& editor, const Clip& clip, LayerEditing editing,
                   QWidget* parent = nullptr);

    void refresh(const Clip& clip) override;

    // What the editor shows for a clip that is no text.
    static TextContent defaultContent();
    // The content shown for the clip.
    static TextContent shownContent(const Clip& clip);
    // "Size": the value cut to a whole number; "Outline width": the value × 100, rounded.
    static std::string formatSize(double value);
    static std::string formatOutline(double value);

    GrowingTextField* textField() const { return text_; }
    QComboBox* fontPicker() const { return font_; }
    SliderRow* sizeRow() const { return size_; }
    ColorWell* fillWell() const { return fill_; }
    ColorWell* outlineWell() const { return outline_; }
    SliderRow* outlineWidthRow() const { return outlineWidth_; }
    QComboBox* weightPicker() const { return weight_; }
    const std::vector<Chip*>& styleChips() const { return chips_; }

    // The chips' change on one layer (TextChanges::applyLook): the look on the style, and
    // Neon's glow.
    static void applyLook(std::string_view presetID, Layer& layer);

private:
    void showContent(const Clip& clip);

    ProjectEditor& editor_;
    Clip clip_;
    LayerEditing editing_;
    bool filling_ = false;
    GrowingTextField* text_;
    QComboBox* font_;
    SliderRow* size_;
    ColorWell* fill_;
    ColorWell* outline_;
    SliderRow* outlineWidth_;
    QComboBox* weight_;
    std::vector<Chip*> chips_;
};

}  // namespace pelmora
