#pragma once
// The brush bar of the Pro panel, for the brush-like tools: the tool's name, the brush colour
// (brush only), the brush's size, hardness and opacity, and a hint for the mask brush, the
// clone stamp and the healing brush. Built for the editor's tool of the moment; the panel
// makes it again when the tool changes.

#include <QPointer>

#include "render/PaintTools.h"
#include "ui/image/ProOptionBar.h"

class QLabel;

namespace pelmora {

class ProjectEditor;
enum class EditorField;
class ColorWell;
class SliderRow;

class BrushOptions : public ProOptionBar {
    Q_OBJECT

public:
    static constexpr double smallestSize = 2;
    static constexpr double largestSize = 600;
    static constexpr double lowestOpacity = 0.05;
    static constexpr std::string_view maskHint = "Paint to hide, Alt to reveal.";
    static constexpr std::string_view cloneHint = "Alt-click to pick the source, then paint.";
    static constexpr std::string_view healHint =
        "Paint over the flaw: it's rebuilt from what surrounds it.";

    explicit BrushOptions(ProjectEditor& editor, QWidget* parent = nullptr);

    // "123 px": the size cut to a whole number.
    static std::string sizeText(double size);

    SliderRow* sizeRow() const { return size_; }
    SliderRow* hardnessRow() const { return hardness_; }
    SliderRow* opacityRow() const { return opacity_; }
    ColorWell* colorWell() const { return well_; }
    QLabel* hintLabel() const { return hint_; }

private:
    void follow(EditorField field);
    void change(const std::function<void(BrushSettings&)>& edit);

    QPointer<ProjectEditor> editor_;
    SliderRow* size_;
    SliderRow* hardness_;
    SliderRow* opacity_;
    ColorWell* well_ = nullptr;
    QLabel* hint_ = nullptr;
};

}  // namespace pelmora
