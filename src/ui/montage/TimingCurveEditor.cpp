/*
 * Draws a timing curve and lets the user reshape it by dragging two handles, clicking a preset
 * chip or moving a bounciness slider. Edits do not write the stored curve: they go out through
 * onChange_, with onEnd_ closing the gesture, and a new value comes in through setCurve, which
 * refreshes title, chips, slider and graph together. The graph widget only forwards mouse events
 * to its owner and reads the owner's state back when it paints. While the pointer is over the
 * graph or a handle is held, a preview runs, one scheduled frame at a time.
 */
#include "ui/montage/TimingCurveEditor.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/SoftShadow.h"
#include "platform/ui/Squircle.h"
#include "ui/kit/Controls.h"
#include "ui/kit/FlowLayout.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

constexpr double curveHandleSize = 11;
constexpr int curveSamples = 96;
constexpr auto frameInterval = std::chrono::microseconds(16667);  // at most 60 a second

// Keeps reported coordinates to hundredths, so 0.3349 becomes 0.33.
double roundTo2(double x) {
    return std::round(x * 100) / 100;
}

// Passes the length along because a string_view need not end in a null byte.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A preset or Auto chip: 11 pt medium, a capsule tinted with the accent while selected.
class CurveChip : public QAbstractButton {
public:
    CurveChip(const QString& label, QWidget* parent) : QAbstractButton(parent) {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // A click must not toggle the chip by itself; rebuild() alone decides which chip is lit,
        // from the current curve.
        setCheckable(false);
    }
    static const QFont& labelFont() {
        static const QFont font = makeInterfaceFont(11, QFont::Medium);
        return font;
    }
    void setSelected(bool selected) {
        if (selected_ == selected) return;
        selected_ = selected;
        // Mirrored as a property so that isChipSelected can read it from a plain QWidget.
        setProperty("selected", selected);
        update();
    }
    bool selected() const { return selected_; }
    QSize sizeHint() const override {
        // 9 points of padding on each side, rounded up so the label is never short of room: a 30.2
        // wide label gives 49.
        return {int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(text()) + 18)), 24};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        QColor fill = selected_ ? Theme::accent() : QColor(Qt::white);
        fill.setAlphaF(selected_ ? 0.22f : 0.06f);
        p.fillPath(makeCapsule(box), fill);
        QColor edge = selected_ ? Theme::accent() : QColor(Qt::white);
        edge.setAlphaF(selected_ ? 0.9f : 0.09f);
        // Inset by half the pen's width, so the whole outline falls inside the widget.
        p.setPen(QPen(edge, 1));
        p.drawPath(makeCapsule(box.adjusted(0.5, 0.5, -0.5, -0.5)));
        p.setFont(labelFont());
        p.setPen(selected_ ? QColor(Qt::white) : Theme::textSecondary());
        p.drawText(box, Qt::AlignCenter, text());
    }

private:
    bool selected_ = false;
};

}  // namespace

// The graph: the curve, its handles and the preview; takes the handle drag and the hover.
class CurveGraph : public QWidget {
public:
    explicit CurveGraph(TimingCurveEditor& owner) : QWidget(&owner), owner_(owner) {
        setObjectName("curveGraph");
        setFixedHeight(TimingCurveEditor::graphHeight);
        // Tracking also delivers moves with no button held; mouseMoveEvent drops those because
        // start_ is empty.
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
        setAccessibleName(QStringLiteral("Curve"));
    }
    QRectF plot() const { return TimingCurveEditor::plotRect(QRectF(rect())); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { owner_.setHovering(true); }
    void leaveEvent(QEvent*) override { owner_.setHovering(false); }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        start_ = event->position();
        // The press is already a drag step with no travel: the nearer handle jumps to the pointer,
        // so a plain click reports a change and then an end.
        owner_.dragChanged(*start_, *start_);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (start_) owner_.dragChanged(*start_, event->position());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !start_) return;
        start_.reset();
        owner_.dragEnded();
    }

private:
    TimingCurveEditor& owner_;
    // Where the left button went down, in the graph's coordinates; empty when no drag is on.
    std::optional<QPointF> start_;
};

void CurveGraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QRectF r = plot();
    p.fillPath(makeSquircle(bounds, 10), QColor::fromRgbF(0, 0, 0, 0.28f));
    const Curve curve = owner_.effectiveCurve();

    QPen dashed(QColor::fromRgbF(1, 1, 1, 0.14f), 1, Qt::CustomDashLine, Qt::FlatCap);
    // Dash lengths count in pen widths, so with a pen of 1 this is 3 on, 3 off.
    dashed.setDashPattern({3, 3});
    p.setPen(dashed);
    for (const double v : {0.0, 1.0})
        p.drawLine(TimingCurveEditor::pointAt(r, 0, v), TimingCurveEditor::pointAt(r, 1, v));
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.05f), 1));
    for (const double t : {0.25, 0.5, 0.75})
        p.drawLine(QPointF(r.left() + t * r.width(), r.bottom()), QPointF(r.left() + t * r.width(), r.top()));

    QPainterPath line;
    // The inclusive bound gives 97 points over 96 segments, so both t = 0 and t = 1 are sampled
    // exactly.
    for (int i = 0; i <= curveSamples; ++i) {
        const double t = double(i) / curveSamples;
        const QPointF at = TimingCurveEditor::pointAt(r, t, curve.evaluate(t));
        if (i == 0) line.moveTo(at);
        else line.lineTo(at);
    }
    // Both ends share the same y, so the colour changes only from left to right.
    QLinearGradient gradient(r.left(), 0, r.right(), 0);
    gradient.setColorAt(0, Theme::cyan());
    gradient.setColorAt(1, Theme::violet());
    p.setPen(QPen(QBrush(gradient), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(line);

    // Handles are drawn for a Bezier only. The other kinds show none, yet a press on them still
    // starts a drag, from the points controlPoints gives.
    if (const auto* bezier = std::get_if<Curve::Bezier>(&curve.value)) {
        const QPointF a = TimingCurveEditor::pointAt(r, bezier->x1, bezier->y1);
        const QPointF b = TimingCurveEditor::pointAt(r, bezier->x2, bezier->y2);
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.5f), 1));
        p.drawLine(TimingCurveEditor::pointAt(r, 0, 0), a);
        p.drawLine(TimingCurveEditor::pointAt(r, 1, 1), b);
        // Counts from 1 to match the handle numbers that dragStep returns and grabbed() reports.
        for (int n = 1; n <= 2; ++n) {
            const QPointF c = n == 1 ? a : b;
            const QRectF dot(c.x() - curveHandleSize / 2, c.y() - curveHandleSize / 2,
                             curveHandleSize, curveHandleSize);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgbF(0, 0, 0, 0.25f));
            p.drawEllipse(dot.adjusted(-1.5, -1.5, 1.5, 1.5));
            p.setBrush(owner_.grabbed() == n ? Theme::accent() : QColor(Qt::white));
            p.drawEllipse(dot);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Theme::backgroundDeep(), 1.5));
            p.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
        }
    }

    if (owner_.isHovering() || owner_.grabbed()) {
        // The phase comes from the scheduler's clock rather than from the start of the hover, so
        // the preview can appear in the middle of a run.
        const double seconds =
            std::chrono::duration<double>(owner_.scheduler_.now().time_since_epoch()).count();
        const auto [progress, value] = TimingCurveEditor::previewAt(curve, seconds);
        const QPointF dot = TimingCurveEditor::pointAt(r, progress, value);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(dot, 3.5, 3.5);
        // Keeps the 14 wide capsule inside the plot for values 0 to 1: in a plot 200 wide its
        // centre runs from 7 to 193. A curve that overshoots carries it further out.
        const double x = r.left() + 7 + value * (r.width() - 14);
        p.fillPath(makeCapsule(QRectF(x - 7, r.bottom() - 2 - 3, 14, 6)), Theme::accent());
    }
}

// Either callback may be empty; each call checks first. The scheduler is held by reference and has
// to outlive the editor.
TimingCurveEditor::TimingCurveEditor(std::optional<Curve> curve, Curve fallback, bool allowsAuto,
                                     OnChange onChange, OnEnd onEnd, Scheduler& scheduler,
                                     QWidget* parent)
    : QWidget(parent),
      curve_(std::move(curve)),
      fallback_(std::move(fallback)),
      allowsAuto_(allowsAuto),
      onChange_(std::move(onChange)),
      onEnd_(std::move(onEnd)),
      scheduler_(scheduler) {
    setObjectName("timingCurveEditor");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    header->addWidget(makeLabel(QStringLiteral("Curve"), makeInterfaceFont(12.5, QFont::Normal),
                                Theme::textSecondary(), this));
    header->addStretch(1);
    title_ = makeLabel(QString(), makeInterfaceFont(11, QFont::Medium), Theme::textPrimary(), this);
    title_->setObjectName("curveTitle");
    header->addWidget(title_);
    column->addLayout(header);

    graph_ = new CurveGraph(*this);
    column->addWidget(graph_);

    chips_ = new QWidget(this);
    auto* flow = new FlowLayout(6, chips_);
    // A click is a complete edit, so it sends the change and the end together. The handler copies
    // the value, since it runs long after this lambda is gone; nullopt stands for Auto.
    auto addChip = [&](const QString& label, std::optional<Curve> value) {
        auto* chip = new CurveChip(label, chips_);
        connect(chip, &QAbstractButton::clicked, this, [this, value] {
            if (onChange_) onChange_(value);
            if (onEnd_) onEnd_();
        });
        flow->addWidget(chip);
    };
    if (allowsAuto_) addChip(QStringLiteral("Auto"), std::nullopt);
    for (const CurvePreset& preset : Curve::presets()) addChip(text(preset.name), preset.curve);
    column->addWidget(chips_);

    // Bounciness is the complement of damping: the range 0 to 0.8 maps to a damping of 1 down to
    // 0.2, and rebuild() applies the inverse.
    bounciness_ = new SliderRow(
        QStringLiteral("Bounciness"), 0, {0, 0.8},
        [this](double v) {
            if (onChange_) onChange_(Curve::spring(1 - v));
        },
        [this] {
            if (onEnd_) onEnd_();
        },
        &TimingCurveEditor::bouncinessText, this);
    column->addWidget(bounciness_);
    // Rows keep to the top of whatever height the host gives.
    column->addStretch(1);
    // Comes last because it writes to the title, chips, slider and graph created above.
    rebuild();
}

TimingCurveEditor::~TimingCurveEditor() = default;

// Leaves grabbed_ alone, so a host can feed each reported curve back during a drag and the same
// handle stays held.
void TimingCurveEditor::setCurve(std::optional<Curve> curve) {
    curve_ = std::move(curve);
    rebuild();
}

// The 10 at each side leaves room for a handle at t = 0 or 1, whose radius with its shadow is 7.
QRectF TimingCurveEditor::plotRect(const QRectF& bounds) {
    return bounds.adjusted(10, 6, -10, -6);
}

// Widget y grows downwards, so the value is flipped: lo lies on the bottom edge and hi on the top.
QPointF TimingCurveEditor::pointAt(const QRectF& r, double t, double v) {
    return {r.left() + t * r.width(), r.bottom() - (v - lo) / (hi - lo) * r.height()};
}

// The inverse of pointAt, without clamping. A plot with no width or height divides by zero here;
// dragStep deals with the result.
std::pair<double, double> TimingCurveEditor::valuesAt(const QRectF& r, QPointF at) {
    return {(at.x() - r.left()) / r.width(), lo + (r.bottom() - at.y()) / r.height() * (hi - lo)};
}

// Where the handles start when a curve becomes a Bezier through dragging. The linear pair lies on
// the diagonal, so the shape stays straight until a handle moves.
std::pair<QPointF, QPointF> TimingCurveEditor::controlPoints(const Curve& curve) {
    if (const auto* b = std::get_if<Curve::Bezier>(&curve.value)) return {{b->x1, b->y1}, {b->x2, b->y2}};
    if (std::holds_alternative<Curve::Spring>(curve.value) || std::holds_alternative<Curve::Bounce>(curve.value))
        return {{0.34, 1.56}, {0.64, 1}};
    if (std::holds_alternative<Curve::Linear>(curve.value)) return {{0.25, 0.25}, {0.75, 0.75}};
    return {{0.9, 0}, {1, 0}};  // hold
}

// Computes one drag step without touching the editor's state. Without a grabbed handle it picks
// the one nearer to the press, the first on a tie; later steps keep that choice even when the
// handles cross. For a linear curve, dragging handle 1 to t = 0.333, v = 1.8 yields (0.33, 1.6)
// and leaves (0.75, 0.75).
std::pair<int, Curve> TimingCurveEditor::dragStep(const Curve& effective, std::optional<int> grabbed,
                                                  const QRectF& plot, QPointF start, QPointF location) {
    auto [p1, p2] = controlPoints(effective);
    int which = 1;
    if (grabbed) {
        which = *grabbed;
    } else {
        const QPointF a = pointAt(plot, p1.x(), p1.y()) - start;
        const QPointF b = pointAt(plot, p2.x(), p2.y()) - start;
        which = std::hypot(a.x(), a.y()) > std::hypot(b.x(), b.y()) ? 2 : 1;
    }
    auto [t, v] = valuesAt(plot, location);
    // NaN is caught first because clamp would let it through. Holding t within 0 to 1 keeps the
    // Bezier a function of time, while v may overshoot both ends.
    t = std::isnan(t) ? 0 : std::clamp(t, 0.0, 1.0);
    v = std::isnan(v) ? -0.6 : std::clamp(v, -0.6, 1.6);
    (which == 1 ? p1 : p2) = QPointF(t, v);
    return {which, Curve::bezier(roundTo2(p1.x()), roundTo2(p1.y()), roundTo2(p2.x()), roundTo2(p2.y()))};
}

QString TimingCurveEditor::headerTitle(const std::optional<Curve>& curve, const Curve& fallback) {
    if (curve) return text(curve->getTitle());
    return QStringLiteral("Auto · ") + text(fallback.getTitle());
}

// Shows the slider's range as 0 to 100 %: 0.2 reads "25 %". The integer cast avoids the decimals
// to_string prints for a double.
std::string TimingCurveEditor::bouncinessText(double value) {
    return std::to_string(static_cast<long long>(std::round(value / 0.8 * 100))) + " %";
}

// A cycle lasts 1.6 s: 1.2 s of travel, then 0.4 s resting at the end. At 4.1 s the cycle is 0.9 s
// in, so progress is 0.75.
std::pair<double, double> TimingCurveEditor::previewAt(const Curve& curve, double seconds) {
    const double n = std::fmod(std::max(seconds, 0.0), 1.6);
    const double progress = std::min(n / 1.2, 1.0);
    return {progress, curve.evaluate(progress)};
}

QString TimingCurveEditor::title() const {
    return title_->text();
}

bool TimingCurveEditor::isPreviewRunning() const {
    return frame_ && frame_->isPending();
}

// Finds a chip by its exact label; null when there is none, which isChipSelected reports as not
// selected.
QWidget* TimingCurveEditor::chip(const QString& label) const {
    for (auto* chip : chips_->findChildren<QAbstractButton*>())
        if (chip->text() == label) return chip;
    return nullptr;
}

bool TimingCurveEditor::isChipSelected(const QString& label) const {
    const QWidget* found = chip(label);
    return found && found->property("selected").toBool();
}

void TimingCurveEditor::rebuild() {
    title_->setText(headerTitle(curve_, fallback_));
    for (auto* button : chips_->findChildren<QAbstractButton*>()) {
        // The cast relies on addChip putting nothing but CurveChip buttons into chips_; another
        // kind of button there would break it.
        auto* chip = static_cast<CurveChip*>(button);
        bool selected = false;
        if (chip->text() == QStringLiteral("Auto") && allowsAuto_) {
            selected = !curve_;
        } else if (curve_) {
            for (const CurvePreset& preset : Curve::presets())
                if (text(preset.name) == chip->text()) selected = preset.curve == *curve_;
        }
        chip->setSelected(selected);
    }
    const Curve effective = effectiveCurve();
    // The slider has a meaning for springs only and is hidden otherwise. A damping of 0.7 sets it
    // to 0.3.
    if (const auto* spring = std::get_if<Curve::Spring>(&effective.value)) {
        bounciness_->setValue(1 - spring->damping);
        bounciness_->show();
    } else {
        bounciness_->hide();
    }
    graph_->update();
}

void TimingCurveEditor::dragChanged(QPointF start, QPointF location) {
    const auto [which, bezier] = dragStep(effectiveCurve(), grabbed_,
                                          plotRect(QRectF(graph_->rect())), start, location);
    // Read before grabbed_ is set, as only the first step has to start the preview; followPreview
    // in turn needs grabbed_ already set.
    const bool first = !grabbed_;
    grabbed_ = which;
    if (first) followPreview();
    graph_->update();
    // Called last, once the editor's own state is settled, because the host may answer with
    // setCurve at once.
    if (onChange_) onChange_(bezier);
}

void TimingCurveEditor::dragEnded() {
    // Cleared before followPreview, which then stops the preview unless the pointer is still
    // hovering.
    grabbed_.reset();
    followPreview();
    graph_->update();
    if (onEnd_) onEnd_();
}

void TimingCurveEditor::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    followPreview();
    graph_->update();
}

// Starts, continues or stops the preview according to hover and grab, so it is called after either
// changes. Each frame schedules the next through it, and the chain ends at the first call that
// finds neither.
void TimingCurveEditor::followPreview() {
    if (!hovering_ && !grabbed_) {
        frame_.reset();
        return;
    }
    // A frame is already due; a second one would run two chains side by side.
    if (isPreviewRunning()) return;
    frame_ = scheduler_.after(frameInterval, [this] {
        graph_->update();
        // The running task is kept until the next frame's: it must not die inside itself.
        running_ = std::move(frame_);
        followPreview();
    });
}

}  // namespace pelmora
