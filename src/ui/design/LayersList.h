#pragma once
// The layers panel: the header of the single selected layer (blend picker, clip mark,
// "Opacity", "Fill"), the page's layer tree as one indented list (top of the stack first) with
// the background row under it, the layer buttons, and the footer of a single selected
// adjustment layer (its editor) or group (a note). Rows are kept by layer id and moved, never
// made again for a change of the project; a slider drag is one "Edit" entry, and the gesture
// it opened ends on every way the drag can end (release, a hidden header, a hidden or
// destroyed panel, a lost grab).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "model/Design.h"
#include "model/Layer.h"
#include "ui/design/LayerRow.h"

class QLabel;
class QVBoxLayout;

namespace pelmora {

class ProjectEditor;
enum class EditorField;
class AdjustmentLayerEditor;
class BackgroundRow;
class BlendPicker;
class LayerButtons;
class SliderRow;

class LayersList : public QWidget {
    Q_OBJECT

public:
    struct Row {
        Layer layer;
        int depth = 0;
    };

    // The page's tree flattened, top of the stack first: a layer whose parent link is
    // missing, not a group or itself stands at top level; a collapsed group's members give no
    // rows.
    static std::vector<Row> makeRows(const Design& page);
    // The value × 100 rounded (halves away from zero), then " %".
    static std::string formatPercent(double value);
    // The group note: "<n> layers inside. …".
    static std::string groupNote(std::size_t count);

    explicit LayersList(ProjectEditor& editor, QWidget* parent = nullptr);
    ~LayersList() override;

    // The drag seam: the default runs the platform's drag (which blocks until the drop).
    void setDragStarter(LayerRow::DragStarter starter);

    // The rows on show, in order, and a row by layer id.
    std::vector<LayerRow*> rows() const;
    LayerRow* row(const Uuid& layerID) const;
    BackgroundRow* backgroundRow() const { return background_; }
    LayerButtons* buttons() const { return buttons_; }
    QWidget* header() const { return header_; }
    BlendPicker* blendPicker() const { return blend_; }
    QWidget* clipMark() const { return clipMark_; }
    SliderRow* opacityRow() const { return opacity_; }
    SliderRow* fillRow() const { return fill_; }
    QWidget* footer() const { return footer_; }
    QLabel* groupNoteLabel() const { return note_; }
    AdjustmentLayerEditor* adjustmentEditor() const { return adjustmentEditor_; }
    // Rows made since the panel was (for checks that rows are kept).
    int rowsMade() const { return rowsMade_; }
    // The gesture of a slider drag is open.
    bool isSliderDragOpen() const { return sliderDrag_; }

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(EditorField field);
    void refresh();
    void refreshHeader(const std::optional<Layer>& single);
    void refreshRows(const Design& page);
    void refreshFooter(const std::optional<Layer>& single, const Design& page);
    void sliderStep(bool fill, double value);
    void finishSliderDrag();
    void startDrag(QMimeData* data, QWidget* source);

    QPointer<ProjectEditor> editor_;
    LayerRow::DragStarter dragStarter_;
    QVBoxLayout* column_;
    QWidget* header_;
    BlendPicker* blend_ = nullptr;
    QWidget* clipMark_;
    SliderRow* opacity_;
    SliderRow* fill_;
    QWidget* rowsColumn_;
    std::map<Uuid, LayerRow*> rows_;
    std::vector<LayerRow*> order_;
    BackgroundRow* background_;
    LayerButtons* buttons_;
    QWidget* footer_;
    QLabel* note_;
    AdjustmentLayerEditor* adjustmentEditor_ = nullptr;
    std::optional<std::pair<Uuid, AdjustmentKind>> adjustmentKey_;
    int rowsMade_ = 0;
    bool sliderDrag_ = false;
    bool editorGone_ = false;
};

}  // namespace pelmora
