#pragma once
// The design workspace's "Text" side panel: a button that adds a text box and opens it for
// typing, the brand kit's heading and body texts (when the kit names a font), three default
// styles, the eight ready-made text looks with rendered previews, and the first 24 font
// families, each of which restyles the one selected text layer or adds a sample in its face.
// Every addition is one "Add text" entry centred on the current page and selected.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QWidget>

#include "model/Geometry.h"
#include "model/TextStyle.h"
#include "state/BrandKit.h"
#include "ui/design/TextCombo.h"

namespace pelmora {

class ProjectEditor;
class PrimaryButton;
class TextComboTile;
class TextPanelRow;

class TextPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t fontRowCount = 24;

    struct DefaultStyle {
        std::string_view label;
        double labelSize;
        QFont::Weight labelWeight;
        FontWeight weight;
        double size;  // on a canvas whose shorter side is 1080
    };
    // "Add a heading", "Add a subheading", "Add some body text".
    static const std::vector<DefaultStyle>& defaultStyles();

    explicit TextPanel(ProjectEditor& editor, QWidget* parent = nullptr);
    static QWidget* make(ProjectEditor& editor, QWidget* parent);

    // The panel's base style: white, centred, line height 1.1, nothing else set.
    static TextStyle makeBaseStyle(std::string family, FontWeight weight, double size);
    // The words a default-style button adds: its label without "Add a " and "Add some ", each
    // word capitalised.
    static std::string makeDefaultStyleText(std::string_view label);
    // The face of a label set in a family: resolved through the text styles at scale 1 and
    // sized in interface points; resolved once per process for each family, weight and size.
    static QFont makeFamilyFont(std::string_view family, FontWeight weight, double size);

    // The view's actions, as the controls run them.
    void addTextBox();
    void addBrandHeading();
    void addBrandBody();
    void addDefaultStyle(const DefaultStyle& style);
    void addCombo(const TextCombo& combo);
    void pickFont(std::string_view family);

    PrimaryButton* addTextBoxButton() const { return addTextBox_; }
    QWidget* brandBlock() const { return brandBlock_; }
    TextPanelRow* brandHeadingRow() const { return brandHeading_; }
    TextPanelRow* brandBodyRow() const { return brandBody_; }
    const std::vector<TextPanelRow*>& defaultStyleRows() const { return defaultRows_; }
    const std::vector<TextComboTile*>& comboTiles() const { return tiles_; }
    const std::vector<TextPanelRow*>& fontRows() const { return fontRows_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showBrand();
    BrandKit currentKit() const;

    ProjectEditor& editor_;
    PrimaryButton* addTextBox_ = nullptr;
    QWidget* addTextBoxPlace_ = nullptr;
    QWidget* brandBlock_ = nullptr;
    TextPanelRow* brandHeading_ = nullptr;
    TextPanelRow* brandBody_ = nullptr;
    std::vector<TextPanelRow*> defaultRows_;
    std::vector<TextComboTile*> tiles_;
    std::vector<TextPanelRow*> fontRows_;
};

}  // namespace pelmora
