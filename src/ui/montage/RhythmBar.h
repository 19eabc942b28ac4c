#pragma once
// The painted bar of a study's timing: loudness, beat ticks, the music's hits, cuts and flashes
// over the whole video, with the selected shot lit. Holds the study it shows and takes no
// clicks; drawn in one pass over the study's lists, without a cache.

#include <cstdint>
#include <optional>

#include <QSizeF>
#include <QWidget>

#include "study/VideoStudy.h"

class QPainter;

namespace pelmora {

class RhythmBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 64;
    static constexpr const char* helpText =
        "White: cuts · yellow: flashes · ticks: beats · blue: the music's hits · violet: loudness";

    explicit RhythmBar(QWidget* parent = nullptr);

    void setStudy(const VideoStudy& study, std::optional<std::int64_t> selected);
    const VideoStudy& study() const { return study_; }
    const std::optional<std::int64_t>& selected() const { return selected_; }

    // Paints the bar over (0, 0, size), y growing downwards.
    static void draw(QPainter& painter, QSizeF size, const VideoStudy& study,
                     std::optional<std::int64_t> selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VideoStudy study_;
    std::optional<std::int64_t> selected_;
};

}  // namespace pelmora
