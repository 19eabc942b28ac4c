/*
 * Keeps the layers panel in step with the editor. A change of project, selection or current design
 * reaches follow, and refresh then updates the header, rows, background, buttons and footer in
 * that order. The rows come from makeRows, which flattens the page, and refreshRows matches them
 * by layer id to the widgets already there. Slider steps travel the other way: sliderStep edits
 * the selected layers and marks a gesture as open, and finishSliderDrag closes it. Editor access
 * in these paths depends on the editor being alive, so a panel that outlives its editor goes
 * quiet.
 */
#include "ui/design/LayersList.h"

#include <cmath>
#include <set>
#include <unordered_map>

#include <QDrag>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorLayerPanel.h"
#include "platform/ui/Symbols.h"
#include "ui/design/LayerControls.h"
#include "ui/image/AdjustmentLayerEditor.h"
#include "ui/image/EditorParts.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

// One pixel of gap follows each row, so row i starts at i * rowPitch and the background row starts
// right after the last gap.
constexpr int rowPitch = LayerRow::height + 1;

// The header's mark of a clipped layer.
class ClipMarkView : public QWidget {
public:
    explicit ClipMarkView(QWidget* parent) : QWidget(parent) {
        setObjectName("clipMark");
        setFixedSize(16, 24);
        setToolTip("Clipped to the layer below (Ctrl+Alt+G to release)");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        drawSymbol(p, "arrow.turn.left.down", QRectF(2, 6, 12, 12), Theme::cyan());
    }
};

// Walks one parent's members depth first. The page lists its layers bottom first, so they are read
// in reverse. For layers A, G, B, C, where B and C sit in the open group G, the rows are G at
// depth 0, C and B at depth 1, then A at depth 0.
void appendRowsOf(const std::optional<Uuid>& key,
                  const std::map<std::optional<Uuid>, std::vector<const Layer*>>& members, int depth,
                  std::set<Uuid>& placed, std::vector<LayersList::Row>& out) {
    const auto found = members.find(key);
    if (found == members.end()) return;
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
        const Layer& layer = **it;
        // An id gets one row at most. Without this, two layers with the same id would claim one
        // widget in refreshRows, and a repeated id inside its own group could make the recursion
        // endless.
        if (!placed.insert(layer.id).second) continue;
        out.push_back({layer, depth});
        const GroupContent* group = layer.content.get<LayerContent::Group>();
        if (group && !group->collapsed) appendRowsOf(layer.id, members, depth + 1, placed, out);
    }
}

}  // namespace

// Runs in two passes because a child may come before its parent in the page: ids are indexed
// first, then layers are sorted under their parents. The maps hold pointers into page.layers,
// which stay good for this call, while the rows hold copies and may outlive the page.
std::vector<LayersList::Row> LayersList::makeRows(const Design& page) {
    std::unordered_map<Uuid, const Layer*> byID;
    // With repeated ids the first layer wins the lookup.
    for (const Layer& layer : page.layers) byID.try_emplace(layer.id, &layer);
    std::map<std::optional<Uuid>, std::vector<const Layer*>> members;
    for (const Layer& layer : page.layers) {
        // An empty key means top level. It is replaced only when the parent passes the checks
        // below, so a layer with a bad link still gets listed instead of hanging under a key that
        // is never visited.
        std::optional<Uuid> key;
        if (layer.parentID && *layer.parentID != layer.id) {
            const auto parent = byID.find(*layer.parentID);
            if (parent != byID.end() && parent->second->isGroupLayer()) key = layer.parentID;
        }
        members[key].push_back(&layer);
    }
    std::vector<Row> rows;
    rows.reserve(page.layers.size());
    std::set<Uuid> placed;
    appendRowsOf(std::nullopt, members, 0, placed, rows);
    return rows;
}

// For example 0.125 gives 12.5, which rounds to 13 and reads "13 %"; -0.125 reads "-13 %".
std::string LayersList::formatPercent(double value) {
    const double rounded = std::round(value * 100);  // halves away from zero
    // NaN and infinity show as 0, since converting them to an integer is undefined.
    const long long whole = std::isfinite(rounded) ? static_cast<long long>(rounded) : 0;
    return std::to_string(whole == 0 ? 0 : whole) + " %";
}

std::string LayersList::groupNote(std::size_t count) {
    return std::to_string(count) +
           " layers inside. Its handles scale and turn all of them; Ctrl+G groups, Shift+Ctrl+G ungroups.";
}

// Builds the widgets from top to bottom, then connects to the editor and refreshes last, because
// refresh touches nearly every child made here.
LayersList::LayersList(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(&editor) {
    setObjectName("layersList");
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(10);

    header_ = new QWidget(this);
    header_->setObjectName("layersHeader");
    auto* headerColumn = new QVBoxLayout(header_);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(8);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    // An empty layer stands in until refreshHeader hands over the selected one.
    blend_ = new BlendPicker(editor, Layer{}, header_);
    clipMark_ = new ClipMarkView(header_);
    line->addWidget(blend_, 1);
    line->addWidget(clipMark_);
    headerColumn->addLayout(line);
    const auto percent = [](double v) { return formatPercent(v); };
    opacity_ = new SliderRow("Opacity", 1, {0, 1}, [this](double v) { sliderStep(false, v); },
                             [this] { finishSliderDrag(); }, percent, header_);
    fill_ = new SliderRow("Fill", 1, {0, 1}, [this](double v) { sliderStep(true, v); },
                          [this] { finishSliderDrag(); }, percent, header_);
    opacity_->setObjectName("opacityRow");
    fill_->setObjectName("fillRow");
    // The filters go on after both slider rows exist, because eventFilter reads both to tell which
    // object it is watching.
    opacity_->slider()->installEventFilter(this);
    fill_->slider()->installEventFilter(this);
    headerColumn->addWidget(opacity_);
    headerColumn->addWidget(fill_);
    column_->addWidget(header_);

    rowsColumn_ = new QWidget(this);
    rowsColumn_->setObjectName("layerRows");
    rowsColumn_->installEventFilter(this);
    background_ = new BackgroundRow(editor, rowsColumn_);
    column_->addWidget(rowsColumn_);

    buttons_ = new LayerButtons(editor, this);
    column_->addWidget(buttons_);

    footer_ = new QWidget(this);
    footer_->setObjectName("layersFooter");
    auto* footerColumn = new QVBoxLayout(footer_);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(8);
    auto* divider = makeEditorDivider(footer_);
    footerColumn->addSpacing(2);
    footerColumn->addWidget(divider);
    footerColumn->addSpacing(2);
    note_ = makeEditorNote(QString(), Theme::textSecondary(), footer_);
    note_->setObjectName("groupNote");
    footerColumn->addWidget(note_);
    column_->addWidget(footer_);

    connect(&editor, &ProjectEditor::settled, this, &LayersList::follow);
    // The panel may outlive the editor. Once this flag is set, refresh, sliderStep and
    // finishSliderDrag no longer call into it.
    connect(&editor, &QObject::destroyed, this, [this] { editorGone_ = true; });
    refresh();
}

// Ends an open gesture while the members are still there; otherwise the editor would be left with
// a gesture that nobody closes.
LayersList::~LayersList() { finishSliderDrag(); }

void LayersList::setDragStarter(LayerRow::DragStarter starter) { dragStarter_ = std::move(starter); }

std::vector<LayerRow*> LayersList::rows() const { return order_; }

LayerRow* LayersList::row(const Uuid& layerID) const {
    const auto found = rows_.find(layerID);
    return found == rows_.end() ? nullptr : found->second;
}

// Only the fields that change what the panel shows lead to a refresh; the rest are ignored, which
// spares a rebuild of the row list.
void LayersList::follow(EditorField field) {
    if (editorGone_) return;
    switch (field) {
        case EditorField::project:
        case EditorField::selection:
        case EditorField::currentDesignID:
            refresh();
            break;
        default:
            break;
    }
}

void LayersList::refresh() {
    if (!editor_ || editorGone_ || !editor_->isAlive()) return;
    const Design& page = editor_->getCurrentDesign();
    const std::optional<Layer> single = editor_->getSelectedLayer();
    refreshHeader(single);
    refreshRows(page);
    background_->refresh();
    buttons_->refresh();
    refreshFooter(single, page);
}

// Without a single selected layer the header is hidden, and its controls keep their last values
// until a layer is selected again.
void LayersList::refreshHeader(const std::optional<Layer>& single) {
    if (!single) {
        // The drag's slider goes with the header: its gesture ends here.
        finishSliderDrag();
        header_->hide();
        return;
    }
    blend_->setLayer(*single);
    clipMark_->setVisible(single->isClipped());
    opacity_->setValue(single->opacity);
    fill_->setVisible(!single->isAdjustmentLayer());
    // A layer without a fill opacity of its own counts as fully filled, so the slider stands at
    // 100 %.
    fill_->setValue(single->fillOpacity.value_or(1));
    header_->show();
}

// Reuses the widget of a layer that still has a row, makes one for a new id and drops the ones
// left over. Layers inside a collapsed group give no rows, so collapsing removes their widgets and
// opening the group makes new ones.
void LayersList::refreshRows(const Design& page) {
    const std::vector<Row> made = makeRows(page);
    const std::set<Uuid>& selection = editor_->getSelection();
    std::vector<LayerRow*> order;
    order.reserve(made.size());
    std::set<Uuid> shown;
    for (const Row& r : made) {
        LayerRow::State state{r.layer, r.depth, selection.contains(r.layer.id),
                              page.isEffectivelyVisible(r.layer.id)};
        shown.insert(r.layer.id);
        // Indexing adds a null pointer for an unknown id. The reference lets the branch below
        // store the new widget straight into the map.
        LayerRow*& row = rows_[r.layer.id];
        if (row) {
            row->setState(state);
        } else {
            row = new LayerRow(*editor_, std::move(state),
                               [this](QMimeData* data, QWidget* source) { startDrag(data, source); }, rowsColumn_);
            ++rowsMade_;
            // Qt leaves a child hidden when it is added to a parent already on screen, so it has
            // to be shown by hand.
            row->show();
        }
        order.push_back(row);
    }
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (shown.contains(it->first)) {
            ++it;
            continue;
        }
        // A row may be the source of a drag under way: it goes from the event loop.
        it->second->hide();
        it->second->deleteLater();
        it = rows_.erase(it);
    }
    // Replaces the old order before control returns to the event loop, so order_ holds no row by
    // the time the dropped ones are deleted.
    order_ = std::move(order);
    const int width = rowsColumn_->width();
    for (std::size_t i = 0; i < order_.size(); ++i) {
        // The rows are placed by hand, without a layout. The third row, for instance, starts at 2
        // * (LayerRow::height + 1). Comparing first avoids needless geometry changes when nothing
        // moved.
        const QRect place(0, static_cast<int>(i) * rowPitch, width, LayerRow::height);
        if (order_[i]->geometry() != place) order_[i]->setGeometry(place);
    }
    const QRect backgroundPlace(0, static_cast<int>(order_.size()) * rowPitch, width, BackgroundRow::height);
    if (background_->geometry() != backgroundPlace) background_->setGeometry(backgroundPlace);
    const int total = static_cast<int>(order_.size()) * rowPitch + BackgroundRow::height;
    // A fixed height sets minimum and maximum together, so checking the minimum is enough. The
    // outer layout needs it because rowsColumn_ has no layout that could report a size.
    if (rowsColumn_->minimumHeight() != total) rowsColumn_->setFixedHeight(total);
}

// Picks one of three footers: the adjustment editor, the group note or nothing. The editor is
// removed before the note is considered, so the two do not stand together.
void LayersList::refreshFooter(const std::optional<Layer>& single, const Design& page) {
    const AdjustmentLayerContent* adjustment =
        single ? single->content.get<LayerContent::Adjustment>() : nullptr;
    if (adjustment) {
        // The editor is kept while both layer and kind stay the same, so a change of a value
        // updates it in place. Another layer, or another kind on the same layer, gets a new
        // editor.
        const std::pair<Uuid, AdjustmentKind> key{single->id, adjustment->kind};
        if (adjustmentEditor_ && adjustmentKey_ == key) {
            adjustmentEditor_->setLayer(*single, *adjustment);
        } else {
            if (adjustmentEditor_) adjustmentEditor_->deleteLater();
            adjustmentEditor_ = new AdjustmentLayerEditor(*editor_, *single, *adjustment, footer_);
            adjustmentEditor_->setObjectName("footerAdjustmentEditor");
            footer_->layout()->addWidget(adjustmentEditor_);
            adjustmentKey_ = key;
        }
        note_->hide();
        footer_->show();
        return;
    }
    if (adjustmentEditor_) {
        adjustmentEditor_->hide();
        adjustmentEditor_->deleteLater();
        adjustmentEditor_ = nullptr;
        adjustmentKey_.reset();
    }
    if (single && single->isGroupLayer()) {
        note_->setText(QString::fromStdString(groupNote(page.findDescendants(single->id).size())));
        note_->show();
        footer_->show();
        return;
    }
    footer_->hide();
}

// Called for each value a slider reports. Steps of a held thumb leave the gesture open, so they
// add up to one change.
void LayersList::sliderStep(bool fill, double value) {
    if (!editor_ || editorGone_ || !editor_->isAlive()) return;
    // Marked before the edit, so that anything that ends the drag from here on also ends the
    // gesture.
    sliderDrag_ = true;
    if (fill) {
        setSelectedLayersFillDuringDrag(*editor_, value);
    } else {
        setSelectedLayersOpacityDuringDrag(*editor_, value);
    }
    // A step without a held thumb (keys, the wheel) is a whole change of its own.
    SliderRow* row = fill ? fill_ : opacity_;
    if (!row->slider()->isSliderDown()) finishSliderDrag();
}

// Several paths may report the end of the same drag, such as a release followed by a lost grab.
// The flag is cleared first, so the first call ends the gesture and later ones do nothing.
void LayersList::finishSliderDrag() {
    if (!sliderDrag_) return;
    sliderDrag_ = false;
    if (editor_ && !editorGone_ && editor_->isAlive()) editor_->endGesture();
}

void LayersList::hideEvent(QHideEvent* event) {
    finishSliderDrag();
    QWidget::hideEvent(event);
}

// Watches without consuming: the result of the base class is returned, so the widgets still handle
// their own events.
bool LayersList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == rowsColumn_ && event->type() == QEvent::Resize) {
        const int width = rowsColumn_->width();
        // refreshRows sets widths only when it runs, so a panel that is resized between refreshes
        // needs its rows stretched here. Their positions do not depend on the width.
        for (LayerRow* row : order_) row->resize(width, LayerRow::height);
        background_->resize(width, BackgroundRow::height);
        background_->refresh();
    } else if ((watched == opacity_->slider() || watched == fill_->slider()) &&
               (event->type() == QEvent::UngrabMouse || event->type() == QEvent::Hide)) {
        finishSliderDrag();
    }
    return QWidget::eventFilter(watched, event);
}

// A starter that has been set replaces the platform drag entirely.
void LayersList::startDrag(QMimeData* data, QWidget* source) {
    if (dragStarter_) {
        dragStarter_(data, source);
        return;
    }
    auto* drag = new QDrag(source);
    // The drag takes ownership of the data, and Qt disposes of the drag object itself, so neither
    // is deleted here.
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
}

}  // namespace pelmora
