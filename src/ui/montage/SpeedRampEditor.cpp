/*
 * Draws a speed ramp as a curve on a logarithmic axis and turns mouse gestures into new lists of
 * points. The graph widget tells drags from double clicks and passes positions to the editor,
 * which maps them through the axis, finds the point meant and computes the changed list. Gestures
 * do not write ramp_: the result goes out through onChange_, and the curve changes when setRamp
 * brings a ramp back. onEnd_ closes a gesture. Points are handled in sorted order, and grabbed_ is
 * an index into that order.
 */
#include "ui/montage/SpeedRampEditor.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

constexpr double handleSize = 11;
constexpr int samples = 120;
const double log2Five = std::log2(5.0);

// The axis value of a speed: log2, held within ×0.1 … ×5.
double axisValue(double speed) {
    // Written as a negated test so that NaN also lands on the top limit. The log scale puts equal
    // ratios at equal distances: ×0.25 gives -2, ×1 gives 0 and ×4 gives 2.
    if (!(speed < 5)) return log2Five;
    return std::log2(std::max(speed, 0.1));
}

}  // namespace

// The graph: reference lines, the playhead, the curve and the points; takes the gestures.
class RampGraph : public QWidget {
public:
    explicit RampGraph(SpeedRampEditor& owner) : QWidget(&owner), owner_(owner) {
        setObjectName("rampGraph");
        setFixedHeight(SpeedRampEditor::graphHeight);
        setAccessibleName(QStringLiteral("Speed curve"));
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        start_ = event->position();
        dragging_ = false;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!start_) return;
        const QPointF d = event->position() - *start_;
        // A press that moves less than dragDistance stays a click. Once the drag has begun the
        // distance no longer matters, so moving back near the start still counts.
        if (!dragging_ && std::hypot(d.x(), d.y()) < SpeedRampEditor::dragDistance) return;
        dragging_ = true;
        owner_.dragChanged(*start_, event->position());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !start_) return;
        start_.reset();
        // The flag is cleared before the callback runs. The release after a double click does not
        // get here, as start_ is already empty.
        if (std::exchange(dragging_, false)) owner_.dragEnded();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        start_.reset();
        dragging_ = false;
        owner_.doubleClick(event->position());
    }

private:
    SpeedRampEditor& owner_;
    std::optional<QPointF> start_;
    bool dragging_ = false;
};

void RampGraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SpeedRampEditor::Axis axis = owner_.axis();
    const QRectF r = axis.plot;
    p.fillPath(makeSquircle(QRectF(rect()), 10), QColor::fromRgbF(0, 0, 0, 0.28f));

    static const QFont labelFont = makeInterfaceFont(9, QFont::Medium);
    p.setFont(labelFont);
    const std::pair<double, const char*> references[] = {{0.25, "×¼"}, {1, "×1"}, {4, "×4"}};
    for (const auto& [speed, label] : references) {
        const QPointF a = SpeedRampEditor::pointAt(axis, 0, speed);
        const QPointF b = SpeedRampEditor::pointAt(axis, 1, speed);
        QPen dashed(QColor::fromRgbF(1, 1, 1, speed == 1 ? 0.28f : 0.1f), 1, Qt::CustomDashLine, Qt::FlatCap);
        dashed.setDashPattern({3, 3});
        p.setPen(dashed);
        p.drawLine(a, b);
        p.setPen(QColor::fromRgbF(1, 1, 1, 0.4f));
        p.drawText(QPointF(r.left() + 2, a.y() - 7 + QFontMetricsF(labelFont).ascent() / 2), QString::fromUtf8(label));
    }

    if (const std::optional<double> playhead = owner_.playhead_) {
        QColor line = Theme::accent();
        line.setAlphaF(0.7f);
        p.setPen(QPen(line, 1));
        const double x = r.left() + *playhead * r.width();
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    }

    // The 121 samples follow the evaluated speed, not straight lines between the points. The area
    // takes the same path but begins and ends on the plot's bottom edge, so that it can be closed
    // and filled.
    QPainterPath curve, area;
    for (int i = 0; i <= samples; ++i) {
        const double x = double(i) / samples;
        const QPointF at(r.left() + x * r.width(),
                         SpeedRampEditor::pointAt(axis, x, owner_.ramp_.evaluateSpeed(x)).y());
        if (i == 0) {
            curve.moveTo(at);
            area.moveTo(r.left(), r.bottom());
            area.lineTo(at);
        } else {
            curve.lineTo(at);
            area.lineTo(at);
        }
    }
    area.lineTo(r.right(), r.bottom());
    area.closeSubpath();
    QLinearGradient fill(0, r.top(), 0, r.bottom());
    QColor amber = Theme::amber();
    amber.setAlphaF(0.22f);
    fill.setColorAt(0, amber);
    amber.setAlphaF(0.02f);
    fill.setColorAt(1, amber);
    p.fillPath(area, fill);
    p.setPen(QPen(Theme::amber(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(curve);

    // Sorted as in dragChanged, since grabbed_ is an index into that order and not into
    // ramp_.points.
    const std::vector<SpeedRamp::Point> points = SpeedRampEditor::sortedPoints(owner_.ramp_);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF c = SpeedRampEditor::pointAt(axis, points[i].at, points[i].speed);
        const QRectF dot(c.x() - handleSize / 2, c.y() - handleSize / 2, handleSize, handleSize);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.25f));
        p.drawEllipse(dot.adjusted(-1.5, -1.5, 1.5, 1.5));
        p.setBrush(owner_.grabbed_ == i ? Theme::accent() : QColor(Qt::white));
        p.drawEllipse(dot);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Theme::backgroundDeep(), 1.5));
        p.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

SpeedRampEditor::SpeedRampEditor(SpeedRamp ramp, std::optional<double> playhead, QString summary,
                                 OnChange onChange, OnEnd onEnd, double lo, double hi, QWidget* parent)
    : QWidget(parent),
      ramp_(std::move(ramp)),
      playhead_(playhead),
      summary_(std::move(summary)),
      onChange_(std::move(onChange)),
      onEnd_(std::move(onEnd)),
      lo_(lo),
      hi_(hi) {
    setObjectName("speedRampEditor");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->addWidget(makeLabel(QStringLiteral("Speed curve"), makeInterfaceFont(12.5, QFont::Normal),
                                Theme::textSecondary(), this));
    header->addStretch(1);
    readout_ = makeLabel(QString(), makeFixedDigitsFont(11, QFont::Medium), Theme::textPrimary(), this);
    readout_->setObjectName("rampReadout");
    header->addWidget(readout_);
    column->addLayout(header);
    graph_ = new RampGraph(*this);
    column->addWidget(graph_);
    column->addWidget(makeLabel(QString::fromUtf8(hint), makeInterfaceFont(11, QFont::Normal),
                                Theme::textTertiary(), this));
    column->addStretch(1);
    refresh();
}

void SpeedRampEditor::setRamp(SpeedRamp ramp) {
    ramp_ = std::move(ramp);
    // The grabbed index may lie past the end of a shorter list, such as index 4 with 3 points.
    // dragLost_ then makes the rest of the drag do nothing; without it the next move could grab
    // another point near the old start.
    if (grabbed_ && *grabbed_ >= ramp_.points.size()) {
        grabbed_.reset();
        dragLost_ = true;
    }
    refresh();
}

void SpeedRampEditor::setPlayhead(std::optional<double> playhead) {
    playhead_ = playhead;
    graph_->update();
}

void SpeedRampEditor::setSummary(QString summary) {
    summary_ = std::move(summary);
    refresh();
}

SpeedRampEditor::Axis SpeedRampEditor::axis() const {
    // Taken from the graph's present size on each call, so drawing and hit testing agree after a
    // resize.
    return {plotRect(QRectF(graph_->rect())), lo_, hi_};
}

QRectF SpeedRampEditor::plotRect(const QRectF& bounds) {
    // The margins keep the end points whole: a dot with its ring reaches 7 px from its centre (11
    // / 2 + 1.5).
    return bounds.adjusted(12, 8, -12, -8);
}

std::vector<SpeedRamp::Point> SpeedRampEditor::sortedPoints(const SpeedRamp& ramp) {
    std::vector<SpeedRamp::Point> points = ramp.points;
    // A stable sort keeps points with equal positions in their order, so a grabbed index means the
    // same point on each move.
    std::stable_sort(points.begin(), points.end(),
                     [](const SpeedRamp::Point& a, const SpeedRamp::Point& b) { return a.at < b.at; });
    return points;
}

// lo and hi are log2 levels and must differ. With lo -2, hi 2 and a plot 80 high, ×2 lies 60 above
// the bottom: (1 + 2) / 4 * 80.
QPointF SpeedRampEditor::pointAt(const Axis& axis, double at, double speed) {
    const QRectF& r = axis.plot;
    return {r.left() + at * r.width(),
            r.bottom() - (axisValue(speed) - axis.lo) / (axis.hi - axis.lo) * r.height()};
}

std::pair<double, double> SpeedRampEditor::valuesAt(const Axis& axis, QPointF location) {
    const QRectF& r = axis.plot;
    double at = (location.x() - r.left()) / r.width();
    // A plot without width can give 0 / 0. NaN is tested first because clamp would let it through.
    at = std::isnan(at) ? 0 : std::clamp(at, 0.0, 1.0);
    double q = (r.bottom() - location.y()) / r.height();
    q = std::isnan(q) ? 0 : std::clamp(q, 0.0, 1.0);
    double m = std::exp2(axis.lo + q * (axis.hi - axis.lo));
    const double r2 = std::log2(m);
    const std::pair<double, double> detents[] = {{-2, 0.25}, {-1, 0.5}, {0, 1},
                                                  {1, 2},   {std::log2(3.0), 3}, {2, 4}};
    for (const auto& [level, speed] : detents) {
        // Snaps to a round speed within 0.08 of its level, about 6 % either way: 0.97 has a log2
        // of -0.044 and becomes exactly 1. The levels lie more than twice that apart, so at most
        // one matches.
        if (std::abs(r2 - level) <= 0.08) {
            m = speed;
            break;
        }
    }
    return {at, std::round(m * 100) / 100};
}

std::optional<std::size_t> SpeedRampEditor::hitPoint(const Axis& axis,
                                                     const std::vector<SpeedRamp::Point>& points,
                                                     QPointF location) {
    std::optional<std::size_t> best;
    double nearest = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF d = pointAt(axis, points[i].at, points[i].speed) - location;
        const double distance = std::hypot(d.x(), d.y());
        // On a tie the earlier point wins. The nearest one counts only if it is closer than
        // hitRadius.
        if (!best || distance < nearest) {
            best = i;
            nearest = distance;
        }
    }
    if (best && nearest < hitRadius) return best;
    return std::nullopt;
}

std::vector<SpeedRamp::Point> SpeedRampEditor::dragPoint(const Axis& axis, std::vector<SpeedRamp::Point> points,
                                                         std::size_t index, QPointF location) {
    if (index >= points.size()) return points;
    auto [at, speed] = valuesAt(axis, location);
    // The end points stay pinned to 0 and 1, so dragging them changes only their speed.
    if (index == 0) {
        at = 0;
    } else if (index + 1 == points.size()) {
        at = 1;
    } else {
        // Keeps an inner point neighbourGap away from its neighbours, as passing one would change
        // the sorted order that grabbed_ refers to.
        at = std::max(at, points[index - 1].at + neighbourGap);
        at = std::min(at, points[index + 1].at - neighbourGap);
    }
    points[index] = {at, speed};
    return points;
}

std::optional<std::vector<SpeedRamp::Point>> SpeedRampEditor::doubleClickPoints(
    const Axis& axis, std::vector<SpeedRamp::Point> points, QPointF location) {
    if (const std::optional<std::size_t> hit = hitPoint(axis, points, location)) {
        // A double click on an inner point removes it; the first and last points stay, since they
        // hold the ends of the curve.
        if (*hit == 0 || *hit + 1 == points.size()) return std::nullopt;
        points.erase(points.begin() + std::ptrdiff_t(*hit));
        return points;
    }
    const auto [at, speed] = valuesAt(axis, location);
    // Too close to an end no point is added: 0.02 itself is refused, 0.03 is accepted.
    if (!(at > 0.02 && at < 0.98)) return std::nullopt;
    points.push_back({at, speed});
    std::stable_sort(points.begin(), points.end(),
                     [](const SpeedRamp::Point& a, const SpeedRamp::Point& b) { return a.at < b.at; });
    return points;
}

QString SpeedRampEditor::pointReadout(const SpeedRamp::Point& point) {
    QString speed = QLocale().toString(point.speed, 'f', 2);
    const QString decimal = QLocale().decimalPoint();
    // Zeros are cut only behind a decimal sign: 1.50 becomes 1.5, and 2.00 loses the sign as well
    // and becomes 2. The sign is taken from the same locale that formatted the number.
    if (speed.contains(decimal)) {
        while (speed.endsWith(QLatin1Char('0'))) speed.chop(1);
        if (speed.endsWith(decimal)) speed.chop(decimal.size());
    }
    return QStringLiteral("×") + speed + QStringLiteral(" at ") +
           QString::number(static_cast<long long>(std::round(point.at * 100))) + QStringLiteral(" %");
}

QString SpeedRampEditor::readout() const {
    const std::vector<SpeedRamp::Point> points = sortedPoints(ramp_);
    if (grabbed_ && *grabbed_ < points.size()) return pointReadout(points[*grabbed_]);
    return summary_;
}

void SpeedRampEditor::refresh() {
    readout_->setText(readout());
    graph_->update();
}

void SpeedRampEditor::dragChanged(QPointF start, QPointF location) {
    if (dragLost_) return;
    const Axis shown = axis();
    std::vector<SpeedRamp::Point> points = sortedPoints(ramp_);
    // Searched from where the press began, because the pointer has already left that spot when the
    // drag is recognised.
    if (!grabbed_) grabbed_ = hitPoint(shown, points, start);
    if (!grabbed_) return;
    if (*grabbed_ >= points.size()) {
        // The ramp was replaced under the drag: it ends here, changing nothing.
        grabbed_.reset();
        dragLost_ = true;
        refresh();
        return;
    }
    points = dragPoint(shown, std::move(points), *grabbed_, location);
    refresh();
    // The ramp is rebuilt from the points alone, with its second member left empty.
    if (onChange_) onChange_(SpeedRamp{std::move(points), std::nullopt});
}

void SpeedRampEditor::dragEnded() {
    grabbed_.reset();
    dragLost_ = false;
    refresh();
    // Runs also after a drag that grabbed no point, so onEnd_ can arrive without an earlier
    // onChange_.
    if (onEnd_) onEnd_();
}

void SpeedRampEditor::doubleClick(QPointF location) {
    std::optional<std::vector<SpeedRamp::Point>> points =
        doubleClickPoints(axis(), sortedPoints(ramp_), location);
    if (!points) return;
    if (onChange_) onChange_(SpeedRamp{std::move(*points), std::nullopt});
    // A double click is a complete edit, so its end follows at once. When no point is added or
    // removed, neither callback runs.
    if (onEnd_) onEnd_();
}

}  // namespace pelmora
