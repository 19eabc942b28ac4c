#pragma once
// The small editor of a clip's speed ramp that the clip inspector embeds: time in the clip left
// to right, speed bottom to top on a log scale (×0.1 … ×5), points to drag (their speed snaps
// to ×¼, ×½, ×1, ×2, ×3, ×4) and to add or remove with a double click, and the playhead's place
// in the clip. It owns no document state: each change goes to `onChange` with the sorted points
// and no preset name, the end of an edit to `onEnd`; the host passes the ramp back.

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include "model/SpeedRamp.h"

class QLabel;

namespace pelmora {

class SpeedRampEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr int graphHeight = 118;
    static constexpr double hitRadius = 16;
    static constexpr double neighbourGap = 0.02;
    static constexpr double dragDistance = 2;
    static constexpr const char* hint = "Drag the points · double-click to add or remove one";

    using OnChange = std::function<void(const SpeedRamp&)>;
    using OnEnd = std::function<void()>;

    SpeedRampEditor(SpeedRamp ramp, std::optional<double> playhead, QString summary, OnChange onChange,
                    OnEnd onEnd, double lo = std::log2(0.1), double hi = std::log2(5.0),
                    QWidget* parent = nullptr);

    // What the host holds now. A ramp whose points no longer include the grabbed one ends the
    // drag quietly.
    void setRamp(SpeedRamp ramp);
    void setPlayhead(std::optional<double> playhead);
    void setSummary(QString summary);
    const SpeedRamp& ramp() const { return ramp_; }

    // --- Pure pieces (the plot's rectangle, the axis bounds) ---
    struct Axis {
        QRectF plot;
        double lo = 0;
        double hi = 1;
    };
    static QRectF plotRect(const QRectF& bounds);
    static std::vector<SpeedRamp::Point> sortedPoints(const SpeedRamp& ramp);
    static QPointF pointAt(const Axis& axis, double at, double speed);
    // (at, speed) of a location: limited, the speed on its detents or to two decimals.
    static std::pair<double, double> valuesAt(const Axis& axis, QPointF location);
    // The index (in the sorted points) within 16 of the location, the nearest first.
    static std::optional<std::size_t> hitPoint(const Axis& axis, const std::vector<SpeedRamp::Point>& points,
                                               QPointF location);
    // The points after point `index` is dragged to the location.
    static std::vector<SpeedRamp::Point> dragPoint(const Axis& axis, std::vector<SpeedRamp::Point> points,
                                                   std::size_t index, QPointF location);
    // The points after a double click, none when it changes nothing.
    static std::optional<std::vector<SpeedRamp::Point>> doubleClickPoints(
        const Axis& axis, std::vector<SpeedRamp::Point> points, QPointF location);
    // "×1.5 at 40 %".
    static QString pointReadout(const SpeedRamp::Point& point);

    QString readout() const;
    QWidget* graph() const { return graph_; }
    Axis axis() const;
    std::optional<std::size_t> grabbed() const { return grabbed_; }

private:
    friend class RampGraph;
    void dragChanged(QPointF start, QPointF location);
    void dragEnded();
    void doubleClick(QPointF location);
    void refresh();

    SpeedRamp ramp_;
    std::optional<double> playhead_;
    QString summary_;
    OnChange onChange_;
    OnEnd onEnd_;
    double lo_, hi_;
    std::optional<std::size_t> grabbed_;
    // A drag whose point went away under it (the ramp was replaced) does nothing more.
    bool dragLost_ = false;
    QLabel* readout_ = nullptr;
    QWidget* graph_ = nullptr;
};

}  // namespace pelmora
