#pragma once
// The small editor of one easing curve that the clip inspector embeds: a header with the
// curve's name, a graph with the two bezier handles to drag and an eased dot that plays while
// the pointer is over it, a row of preset chips (and "Auto" when allowed), and a bounciness
// slider for springs. It owns no document state: every change goes to `onChange` (empty =
// Auto) and the end of an edit to `onEnd`; the host passes each reported curve back.

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include "model/Curve.h"
#include "platform/core/Scheduler.h"

class QLabel;

namespace pelmora {

class SliderRow;

class TimingCurveEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr double lo = -0.35;
    static constexpr double hi = 1.35;
    static constexpr int graphHeight = 124;

    using OnChange = std::function<void(const std::optional<Curve>&)>;
    using OnEnd = std::function<void()>;

    TimingCurveEditor(std::optional<Curve> curve, Curve fallback, bool allowsAuto, OnChange onChange,
                      OnEnd onEnd, Scheduler& scheduler = Scheduler::main(), QWidget* parent = nullptr);
    ~TimingCurveEditor() override;

    // The curve the host holds now (after applying a reported change).
    void setCurve(std::optional<Curve> curve);
    const std::optional<Curve>& curve() const { return curve_; }
    Curve effectiveCurve() const { return curve_.value_or(fallback_); }

    // --- Pure pieces ---
    // The plot inside the graph's bounds.
    static QRectF plotRect(const QRectF& bounds);
    static QPointF pointAt(const QRectF& plot, double t, double v);
    static std::pair<double, double> valuesAt(const QRectF& plot, QPointF location);
    // The two control points the handle drag starts from.
    static std::pair<QPointF, QPointF> controlPoints(const Curve& curve);
    // One drag step: which point is grabbed (decided at the first step by the drag's start) and
    // the bezier reported, with the grabbed point at the location (limited, two decimals).
    static std::pair<int, Curve> dragStep(const Curve& effective, std::optional<int> grabbed,
                                          const QRectF& plot, QPointF start, QPointF location);
    // The header's title: the curve's, or "Auto · " and the fallback's.
    static QString headerTitle(const std::optional<Curve>& curve, const Curve& fallback);
    // The bounciness slider's text of a value (0 … 0.8): "53 %".
    static std::string bouncinessText(double value);
    // The preview's progress and value at a time in seconds.
    static std::pair<double, double> previewAt(const Curve& curve, double seconds);

    // --- What shows ---
    QString title() const;
    QWidget* graph() const { return graph_; }
    std::optional<int> grabbed() const { return grabbed_; }
    bool isHovering() const { return hovering_; }
    // The preview's frames are scheduled only while hovered or grabbed.
    bool isPreviewRunning() const;
    // The chip with the label, none when absent.
    QWidget* chip(const QString& label) const;
    bool isChipSelected(const QString& label) const;
    // The bounciness slider, shown for a spring only.
    SliderRow* bounciness() const { return bounciness_; }

private:
    friend class CurveGraph;
    void rebuild();
    void dragChanged(QPointF start, QPointF location);
    void dragEnded();
    void setHovering(bool hovering);
    void followPreview();

    std::optional<Curve> curve_;
    Curve fallback_;
    bool allowsAuto_;
    OnChange onChange_;
    OnEnd onEnd_;
    Scheduler& scheduler_;
    std::optional<int> grabbed_;
    bool hovering_ = false;
    std::unique_ptr<ScheduledTask> frame_;
    std::unique_ptr<ScheduledTask> running_;
    QLabel* title_ = nullptr;
    QWidget* graph_ = nullptr;
    QWidget* chips_ = nullptr;
    SliderRow* bounciness_ = nullptr;
};

}  // namespace pelmora
