#pragma once
// The waveform inside a timeline clip: one bar every 2 points, 1.2 points wide, as high as the
// sound's peak there (at most 0.9 of the height, at least 1 point), centred, filled in the
// clip's colour at opacity 0.75. The peaks load on a worker when the asset changes; `changed`
// is called on the main thread when they arrive.

#include <functional>
#include <memory>
#include <vector>

#include <QColor>
#include <QRectF>

#include "model/Uuid.h"

class QPainter;

namespace pelmora {

class WaveformView {
public:
    static constexpr double kBarSpacing = 2;
    static constexpr double kBarWidth = 1.2;
    static constexpr double kMaxHeight = 0.9;
    static constexpr double kOpacity = 0.75;

    struct Values {
        Uuid assetID;
        double trimIn = 0;          // seconds into the source
        double sourceDuration = 0;  // source seconds the clip plays
        QColor color = Qt::white;
    };

    explicit WaveformView(std::function<void()> changed = {});
    ~WaveformView();
    WaveformView(const WaveformView&) = delete;
    WaveformView& operator=(const WaveformView&) = delete;

    // New values; a new asset loads its peaks.
    void setValues(const Values& values);
    const Values& values() const { return values_; }
    const std::vector<float>& peaks() const;

    // The bars of `peaks` over a w × h canvas.
    static std::vector<QRectF> bars(const std::vector<float>& peaks, double trimIn,
                                    double sourceDuration, double w, double h);
    void paint(QPainter& painter, const QRectF& rect) const;
    // Paints the bars of the whole `rect` that stand between x `from` and `to` (the painter's
    // x): each bar where the whole paint puts it, whatever stretch is drawn, and a long sound
    // costs only what shows of it.
    void paintBetween(QPainter& painter, const QRectF& rect, double from, double to) const;

private:
    struct State;
    std::shared_ptr<State> state_;
    Values values_;
    bool loaded_ = false;
};

}  // namespace pelmora
