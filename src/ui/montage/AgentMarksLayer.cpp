/*
 * Draws the agent's marks over the preview, turns pointer drags into new ones, and supplies the
 * buttons that switch drawing on and clear the marks. A drag is gathered point by point in
 * drawing_, as fractions of the layer, and handed to addAgentMark on release; painting scales the
 * fractions back up. The marks and the drawing mode live in the editor, so the layer and the
 * controls never call each other: each changes the editor, and each refreshes itself in follow
 * when the editor reports a settled field.
 */
#include "ui/montage/AgentMarksLayer.h"

#include <algorithm>
#include <map>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "editor/AgentMarks.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/TransportBar.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

// Scales fractions to the layer's current size, so a stroke keeps its place on the picture after a
// resize: (0.5, 0.25) in a layer of 800 by 400 lands at (400, 100). An empty list must return
// early, because front() needs a point.
QPainterPath strokePath(const std::vector<Point>& points, QSizeF size) {
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front().x * size.width(), points.front().y * size.height());
    for (std::size_t i = 1; i < points.size(); ++i) {
        path.lineTo(points[i].x * size.width(), points[i].y * size.height());
    }
    return path;
}

void strokeMark(QPainter& p, const QPainterPath& path) {
    // A single point still shows as a dot with round caps.
    p.setBrush(Qt::NoBrush);
    // The wide white line goes first: the red one, 3 wide, then covers the middle of its 5 and
    // leaves a rim of 1 on each side.
    p.setPen(QPen(whiteAt(0.9), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(AgentMarksLayer::markColour(), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

// The remove button: the number of marks and a cross on a red capsule.
class RemoveMarksButton : public QAbstractButton {
public:
    RemoveMarksButton(ProjectEditor& editor, QWidget* parent)
        : QAbstractButton(parent), editor_(editor) {
        setFocusPolicy(Qt::NoFocus);
        setToolTip("Remove the marks drawn for the agent");
        setFont(makeInterfaceFont(11, QFont::DemiBold));
        retireWithEditor(this, editor_);
    }
    // Read afresh on each call, so the width asked for and the number painted both come from the
    // current list. The retired check comes before the editor is touched.
    QString countText() const {
        if (isRetired(this)) return {};
        return QString::number(editor_.getAgentMarks().size()); }
    QSize sizeHint() const override {
        const double text = QFontMetricsF(font()).horizontalAdvance(countText());
        // Left edge 7, number, gap 3, cross 8, right edge 7: a number 6.2 wide gives 31.2, rounded
        // up to 32. paintEvent places its parts by the same figures, so they must change together.
        return {static_cast<int>(std::ceil(7 + text + 3 + 8 + 7)), 20};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The capsule stays 20 high and is centred in a taller button: at a height of 24 it starts
        // at 2. The corner radius of 10, half its height, makes the ends round.
        const QRectF box(0, (height() - 20) / 2.0, width(), 20);
        QColor fill = AgentMarksLayer::markColour();
        fill.setAlphaF(isDown() ? 0.6f : 0.85f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 10, 10);
        p.setFont(font());
        p.setPen(Qt::white);
        const double text = QFontMetricsF(font()).horizontalAdvance(countText());
        p.drawText(QRectF(box.left() + 7, box.top(), text + 1, box.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, countText());
        drawSymbol(p, "xmark", QRectF(box.left() + 7 + text + 3, box.center().y() - 4, 8, 8),
                   Qt::white);
    }

private:
    ProjectEditor& editor_;
};

}  // namespace

QColor AgentMarksLayer::markColour() { return QColor::fromRgbF(1.0f, 0.23f, 0.19f); }

AgentMarksLayer::AgentMarksLayer(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName("agentMarksLayer");
    retireWithEditor(this, editor_);
    // The playhead, workspace and current design count too, because they can change which marks
    // are shown even when the list itself stays the same.
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::agentMarks || field == EditorField::isMarking ||
            field == EditorField::playhead || field == EditorField::workspace ||
            field == EditorField::currentDesignID) {
            follow();
        }
    });
    follow();
}

void AgentMarksLayer::follow() {
    const bool marking = editor_.getIsMarking();
    // In drawing mode the layer shows even without marks, since a hidden widget would get no press
    // to start the first one.
    setVisible(marking || !editor_.getAgentMarks().empty());
    // Off: clicks reach the handles and the player underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, !marking);
    if (marking) setCursor(Qt::CrossCursor);
    else unsetCursor();
    // Leaving the mode in the middle of a drag drops the stroke; the later release finds stroking_
    // false and adds nothing.
    if (!marking && stroking_) {
        stroking_ = false;
        drawing_.clear();
    }
    update();
}

// Centres the badge on the top left corner of the mark's bounds, held inside the top and left
// edges. For a corner at (0.5, 0.01) in a layer of 400 by 300, x is 200 - 9 = 191 and y is 3 - 9 =
// -6, raised to 0.
QRectF AgentMarksLayer::badgeRect(const Rect& bounds, QSizeF layer) {
    const double half = badgeDiameter / 2;
    return {std::max(layer.width() * bounds.minX() - half, 0.0),
            std::max(layer.height() * bounds.minY() - half, 0.0), badgeDiameter, badgeDiameter};
}

std::vector<std::pair<AgentMark, int>> AgentMarksLayer::numberedVisibleMarks() const {
    const std::vector<AgentMark>& all = editor_.getAgentMarks();
    std::map<Uuid, int> numbers;
    // Numbers come from the whole list, not the visible part: if only the third of three marks is
    // showing, its badge still reads 3.
    for (std::size_t i = 0; i < all.size(); ++i) numbers[all[i].id] = static_cast<int>(i) + 1;
    std::vector<std::pair<AgentMark, int>> shown;
    for (AgentMark& mark : visibleAgentMarks(editor_)) {
        // Looked up before the next line moves the mark away, as the search needs its id.
        const auto number = numbers.find(mark.id);
        shown.emplace_back(std::move(mark), number == numbers.end() ? 0 : number->second);
    }
    return shown;
}

void AgentMarksLayer::paintEvent(QPaintEvent*) {
    if (isRetired(this)) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF area(size());
    const QFont badgeFont = makeInterfaceFont(11, QFont::Bold);
    for (const auto& [mark, number] : numberedVisibleMarks()) {
        strokeMark(p, strokePath(mark.points, area));
        const QRectF badge = badgeRect(getBounds(mark), area);
        p.setPen(Qt::NoPen);
        p.setBrush(markColour());
        p.drawEllipse(badge);
        p.setPen(Qt::white);
        p.setFont(badgeFont);
        p.drawText(badge, Qt::AlignCenter, QString::number(number));
    }
    // The stroke in progress goes on top and has no badge, as it gets a number only once it is in
    // the editor's list.
    if (!drawing_.empty()) strokeMark(p, strokePath(drawing_, area));
}

void AgentMarksLayer::record(QPointF at) {
    // The lower limit of 1 prevents a division by zero in a layer without size.
    drawing_.push_back({at.x() / std::max(width(), 1), at.y() / std::max(height(), 1)});
    update();
}

void AgentMarksLayer::mousePressEvent(QMouseEvent* event) {
    if (isRetired(this) || !editor_.getIsMarking() || event->button() != Qt::LeftButton) {
        // An ignored press goes on to the parent widget.
        event->ignore();
        return;
    }
    stroking_ = true;
    drawing_.clear();
    // The press itself is the first point, so a click without a drag yields a stroke of one point.
    record(event->position());
}

void AgentMarksLayer::mouseMoveEvent(QMouseEvent* event) {
    if (!stroking_) return;
    record(event->position());
}

void AgentMarksLayer::mouseReleaseEvent(QMouseEvent* event) {
    if (isRetired(this) || !stroking_ || event->button() != Qt::LeftButton) return;
    stroking_ = false;
    // The points are taken out before the mark is added, so the stroke is not held both as a
    // drawing and as a mark; clear() gives the moved-from vector a known empty state.
    const std::vector<Point> stroke = std::move(drawing_);
    drawing_.clear();
    addAgentMark(editor_, stroke);
    update();
}

// --- MarksControls -----------------------------------------------------------------------------

MarksControls::MarksControls(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    retireWithEditor(this, editor_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    draw_ = new SymbolButton("scribble.variable", QSize(26, 24), 15, {}, this);
    remove_ = new RemoveMarksButton(editor_, this);
    row->addWidget(draw_);
    row->addWidget(remove_);
    connect(draw_, &QAbstractButton::clicked, this, [this] {
        const bool on = !editor_.getIsMarking();
        editor_.setIsMarking(on);
        // Playback stops when drawing starts, so the picture holds still under the stroke;
        // switching the mode off does not resume it.
        if (on) editor_.getPlayer().pause();
    });
    connect(remove_, &QAbstractButton::clicked, this, [this] { clearAgentMarks(editor_); });
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::agentMarks || field == EditorField::isMarking) follow();
    });
    follow();
}

QSize MarksControls::sizeHint() const {
    if (isRetired(this)) return {0, 0};
    int width = draw_->sizeHint().width();
    // The gap and the second button count only while there are marks: hints of 26 and 32 give 26 +
    // 6 + 32 = 64, otherwise 26.
    if (!editor_.getAgentMarks().empty()) width += spacing + remove_->sizeHint().width();
    return {width, 24};
}

void MarksControls::follow() {
    const bool marking = editor_.getIsMarking();
    draw_->setToolTip(marking ? "Stop drawing (esc)"
                              : "Point at something for the agent: draw on the picture, then "
                                "ask about “this”");
    draw_->setAccessibleName(marking ? "Stop drawing marks" : "Draw marks for the agent");
    draw_->setTint(marking ? Theme::accent() : Theme::textPrimary());
    draw_->setBackdrop(marking ? withAlpha(Theme::accent(), 0.22) : QColor(Qt::transparent));
    const std::size_t count = editor_.getAgentMarks().size();
    remove_->setVisible(count > 0);
    remove_->setAccessibleName("Remove " + QString::number(count) + " marks");
    // The count can gain or lose a digit, which changes the button's width, and with it the width
    // of this whole widget, so both hints are announced again.
    remove_->updateGeometry();
    updateGeometry();
    update();
}

}  // namespace pelmora
