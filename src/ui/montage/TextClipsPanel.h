#pragma once
// The montage's "Text" panel: a one-click text clip, the script-to-video box, the eight
// ready-made text styles as tiles that show their sample in their own look, and a tip pointing
// to the clip inspector.

#include <QAbstractButton>
#include <QWidget>

#include "ui/design/TextCombo.h"

namespace pelmora {

class ProjectEditor;
class ScriptToVideoBox;

// A style's sample in its own font and colour, shrunk to fit one line (to 0.4 at least).
class TextPresetTile : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int tileHeight = 58;
    static constexpr double minimumShrink = 0.4;

    explicit TextPresetTile(const TextCombo& combo, QWidget* parent = nullptr);
    const TextCombo& combo() const { return combo_; }
    // The label's font before shrinking: the style for 300 × 300 at scale 0.6.
    QFont labelFont() const { return font_; }
    QColor labelColour() const { return colour_; }
    QSize sizeHint() const override { return {120, tileHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TextCombo& combo_;
    QFont font_;
    QColor colour_;
};

class TextClipsPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr double clipLength = 3;
    static constexpr std::string_view addedText = "Your text";

    explicit TextClipsPanel(ProjectEditor& editor, QWidget* parent = nullptr);
    // The style "Add text" always uses.
    static TextStyle defaultStyle();

    QAbstractButton* addTextButton() const { return addText_; }
    const std::vector<TextPresetTile*>& tiles() const { return tiles_; }
    ScriptToVideoBox* scriptBox() const { return scriptBox_; }

private:
    ProjectEditor& editor_;
    QAbstractButton* addText_;
    ScriptToVideoBox* scriptBox_ = nullptr;
    std::vector<TextPresetTile*> tiles_;
};

}  // namespace pelmora
