#pragma once
// The montage's inspector column while no clip is inspected: the project as a whole. Its name
// (committed with Return only), its format from the catalogue, its frame rate, what shows
// behind clips that don't fill the frame, a few counts, the project file shown in the file
// manager, and a tip for the timeline. Every change is one named editor operation; the view
// keeps only the typed name and the last colour picked in its well.

#include <QPointer>
#include <QWidget>

#include "model/CanvasFormat.h"
#include "model/Project.h"
#include "model/RGBA.h"

class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace pelmora {

class ProjectEditor;
enum class EditorField;
class Chip;
class ColorWell;
class QuietButton;

class ProjectInspector : public QWidget {
    Q_OBJECT

public:
    static constexpr int frameRates[] = {24, 25, 30, 60};
    static constexpr RGBA defaultFill{14.0 / 255, 18.0 / 255, 40.0 / 255, 1};
    static constexpr const char* tip =
        "Select a clip to edit it. Tip: Q and W trim to the playhead, M adds a marker, Ctrl+B splits.";

    explicit ProjectInspector(ProjectEditor& editor, QWidget* parent = nullptr);
    static QWidget* make(ProjectEditor& editor, QWidget* parent);

    // The format button's text: "9:16 · 1080 × 1920".
    static QString formatLabel(const CanvasFormat& format);
    // The stats as shown: Length, Clips, Tracks, Pages.
    static QString lengthText(const Project& project);
    // "Saved 14:05" after a save, else empty.
    QString savedText() const;

    // The format menu: one entry per catalogue format.
    QMenu* buildFormatMenu(QWidget* parent);
    // What the colour well reports: the colour becomes the "Color" choice and is applied.
    void pickFillColor(RGBA color);
    RGBA fillColor() const { return fillColor_; }

    QLineEdit* nameField() const { return name_; }
    QAbstractButton* formatButton() const { return format_; }
    const std::vector<Chip*>& rateChips() const { return rateChips_; }
    const std::vector<Chip*>& fillChips() const { return fillChips_; }
    // The line under the fill chips (none while the well shows).
    QLabel* fillLine() const { return fillLine_; }
    ColorWell* colorWell() const { return well_; }
    QLabel* statValue(int row) const { return stats_[row]; }
    QLabel* savedLabel() const { return saved_; }
    QuietButton* revealButton() const { return reveal_; }
    QLabel* tipLabel() const { return tip_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The room between rows: 18 points, closed up (to no less than 10) while the column would
    // otherwise run past the panel's bottom.
    int rowSpacing() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow(EditorField field);
    void refresh();
    void fitRows();

    ProjectEditor& editor_;
    RGBA fillColor_ = defaultFill;
    std::string shownName_;
    QLabel* saved_;
    QLineEdit* name_;
    QAbstractButton* format_;
    std::vector<Chip*> rateChips_;
    std::vector<Chip*> fillChips_;
    QLabel* fillLine_;
    QWidget* wellRow_;
    ColorWell* well_;
    QLabel* stats_[4];
    QuietButton* reveal_;
    QLabel* tip_;
    QScrollArea* scroll_;
    QVBoxLayout* column_;
};

}  // namespace pelmora
