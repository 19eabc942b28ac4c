/*
 * Builds the controls of one filter and turns clicks and slider steps into edits on the project
 * editor. The controls do not write filter_ themselves: an edit goes to the editor, and the new
 * value comes back through setFilter, which refreshes the card through showFilter. The rows are
 * built once, from the kind given to the constructor, so a filter that changes kind needs a new
 * card. Edits are dropped once the editor is gone or no longer alive, and slider steps must also
 * pass the shared drag watch.
 */
#include "ui/image/FilterCard.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "platform/ui/Symbols.h"
#include "ui/image/FilterFormats.h"
#include "ui/image/SliderDragWatch.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ValueFormats.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

constexpr double filterCardRadius = 10;
constexpr double filterSymbolSize = 14;

QString filterText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

// --- FilterCardButton ---------------------------------------------------------------------

FilterCardButton::FilterCardButton(std::string symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), tint_(Theme::textPrimary()) {
    setFixedSize(side, side);
    setToolTip(help);
    setAccessibleName(help);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void FilterCardButton::setSymbol(std::string symbol, QColor tint) {
    // showFilter comes here on slider changes too, so an unchanged symbol and tint skip the
    // repaint.
    if (symbol == symbol_ && tint == tint_) return;
    symbol_ = std::move(symbol);
    tint_ = tint;
    update();
}

void FilterCardButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the symbol in the fixed square: (22 - 14) / 2 leaves 4 pixels on each side.
    const double inset = (side - filterSymbolSize) / 2;
    drawSymbol(p, symbol_, QRectF(inset, inset, filterSymbolSize, filterSymbolSize),
               isEnabled() ? tint_ : Theme::textTertiary());
}

// --- FilterCard ---------------------------------------------------------------------------

FilterCard::FilterCard(ProjectEditor& editor, const Uuid& layerID, const SmartFilter& filter,
                       bool first, bool last, SliderDragWatch& watch, QWidget* parent)
    : QWidget(parent),
      editor_(&editor),
      layerID_(layerID),
      filter_(filter),
      first_(first),
      last_(last),
      watch_(watch) {
    setObjectName("filterCard");
    setAccessibleName(filterText(getDisplayName(filter.kind)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    eye_ = new FilterCardButton("eye", "Hide filter", this);
    connect(eye_, &QAbstractButton::clicked, this, [this] {
        if (!editor_ || !editor_->isAlive()) return;
        // filter_ is read at click time, so the entry's name follows the newest state, not the one
        // the card was made with.
        editor_->updateSmartFilterLive(layerID_, filter_.id, SmartFilterChanges::toggleName(filter_),
                                       SmartFilterChanges::toggleEnabled());
    });
    header->addWidget(eye_);
    title_ = makeLabel(filterText(getDisplayName(filter.kind)), Theme::bodyMedium(), Theme::textPrimary(), this);
    // With no minimum and an ignored size hint, a long title cannot widen the card; it gets the
    // width the buttons leave.
    title_->setMinimumWidth(0);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(title_, 1);
    // Copied into the three button handlers below, because this local is gone by the time a button
    // is clicked.
    const auto layerEdit = [this](std::string_view name, SmartFilterChanges::LayerChange change) {
        if (editor_ && editor_->isAlive()) editor_->updateLayer(layerID_, name, change);
    };
    earlier_ = new FilterCardButton("chevron.up", "Earlier", this);
    connect(earlier_, &QAbstractButton::clicked, this,
            [this, layerEdit] { layerEdit("Reorder filters", SmartFilterChanges::move(filter_.id, -1)); });
    later_ = new FilterCardButton("chevron.down", "Later", this);
    connect(later_, &QAbstractButton::clicked, this,
            [this, layerEdit] { layerEdit("Reorder filters", SmartFilterChanges::move(filter_.id, 1)); });
    delete_ = new FilterCardButton("trash", "Delete", this);
    connect(delete_, &QAbstractButton::clicked, this,
            [this, layerEdit] { layerEdit("Delete filter", SmartFilterChanges::remove(filter_.id)); });
    header->addWidget(earlier_);
    header->addWidget(later_);
    header->addWidget(delete_);
    column->addLayout(header);

    const SmartFilterKind kind = filter.kind;
    const SmartFilterControl amount = getAmountControl(kind);
    // The formatter keeps its own copy of the upper end, which sets the number of decimals, since
    // amount does not outlive the constructor.
    addRow(SmartFilterValue::amount, filterText(amount.label), amount.minimum, amount.maximum,
           [upper = amount.maximum](double v) { return formatFilterAmount(v, upper); });
    if (const std::optional<SmartFilterControl> radius = getRadiusControl(kind)) {
        addRow(SmartFilterValue::radius, filterText(radius->label), radius->minimum, radius->maximum,
               [upper = radius->maximum](double v) { return formatFilterRadius(v, upper); });
    }
    if (getUsesAngle(kind)) addRow(SmartFilterValue::angle, "Angle", -180, 180, &ValueFormats::degrees);
    if (getUsesCenter(kind)) {
        addRow(SmartFilterValue::centerX, "Centre across", 0, 1, &formatPercent);
        addRow(SmartFilterValue::centerY, "Centre down", 0, 1, &formatPercent);
    }
    addRow(SmartFilterValue::opacity, "Fade", 0, 1, &formatPercent);
    // rows_ keeps the order of the addRow calls, so that order is the order on screen.
    for (const auto& [value, row] : rows_) column->addWidget(row);

    // The effect covers the whole card with its child controls; showFilter enables it only while
    // the filter is off.
    dim_ = new QGraphicsOpacityEffect(this);
    dim_->setOpacity(offOpacity);
    setGraphicsEffect(dim_);
    // Must come last: it uses the buttons, the rows and dim_, which have to exist by now.
    showFilter();
}

void FilterCard::addRow(SmartFilterValue value, const QString& label, double lower, double upper,
                        std::function<std::string(double)> format) {
    // The row is found by its setting when it steps, once it is in the list.
    auto* made = new SliderRow(
        label, SmartFilterChanges::read(filter_, value), {lower, upper},
        [this, value](double v) {
            // A step that arrives while the row is still being constructed finds null here and is
            // dropped.
            if (SliderRow* stepped = row(value)) live(stepped, value, v);
        },
        [] {}, std::move(format), this);
    made->setObjectName(QStringLiteral("filterRow-") + label);
    rows_.emplace_back(value, made);
    watch_.watch(made);
}

void FilterCard::live(SliderRow* row, SmartFilterValue value, double v) {
    // A step the watch does not allow stops here, so it neither reaches the editor nor is noted as
    // a live step below.
    if (!editor_ || !editor_->isAlive() || !watch_.allows(row)) return;
    editor_->updateSmartFilterLive(layerID_, filter_.id, SmartFilterChanges::gestureName(filter_.kind, value),
                                   SmartFilterChanges::setValue(value, v));
    watch_.noteLiveStep();
}

SliderRow* FilterCard::row(SmartFilterValue value) const {
    for (const auto& [v, row] : rows_)
        if (v == value) return row;
    return nullptr;
}

std::vector<SliderRow*> FilterCard::rows() const {
    std::vector<SliderRow*> out;
    for (const auto& entry : rows_) out.push_back(entry.second);
    return out;
}

void FilterCard::setFilter(const SmartFilter& filter, bool first, bool last) {
    // The place counts as a change too: a neighbour added, moved or deleted can make this card
    // first or last while its filter stays the same.
    if (filter == filter_ && first == first_ && last == last_) return;
    filter_ = filter;
    first_ = first;
    last_ = last;
    showFilter();
}

void FilterCard::showFilter() {
    const bool on = filter_.enabled;
    eye_->setSymbol(on ? "eye" : "eye.slash", on ? Theme::textPrimary() : Theme::textTertiary());
    eye_->setToolTip(on ? "Hide filter" : "Show filter");
    // A single filter is both first and last, so both arrows are off.
    earlier_->setEnabled(!first_);
    later_->setEnabled(!last_);
    for (const auto& [value, row] : rows_) row->setValue(SmartFilterChanges::read(filter_, value));
    dim_->setEnabled(!on);
    update();
}

void FilterCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), filterCardRadius, filterCardRadius);
    p.fillPath(box, whiteAt(filter_.enabled ? 0.04 : 0.02));
}

}  // namespace pelmora
