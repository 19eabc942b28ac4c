#pragma once
// One card of the templates panel: the template's preview on a faint rounded plate 150 points
// high, its name below. The preview is laid out at the project's canvas size and rendered on
// the thread pool, at most 260 pixels on its longer side, each time the card comes on screen
// (one render at a time); a result that arrives after the card is gone changes nothing.

#include <cstdint>
#include <optional>

#include <QAbstractButton>
#include <QImage>

#include "model/Geometry.h"
#include "templates/DesignTemplates.h"

namespace pelmora {

class TemplateThumb : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int plateHeight = 150;
    static constexpr int nameGap = 5;
    static constexpr double previewSide = 260;

    TemplateThumb(DesignTemplate entry, Size size, QWidget* parent = nullptr);

    const DesignTemplate& entry() const { return entry_; }
    Size canvasSize() const { return size_; }
    const std::optional<QImage>& image() const { return image_; }
    bool isRendering() const { return running_; }
    std::uint64_t rendersStarted() const { return started_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The preview of a template at a canvas size: laid out, text frames fitted, composited at
    // k = min(260 / w, 260 / h). None when the picture would be empty or 20000 pixels or more
    // on a side. Any thread.
    static std::optional<QImage> render(const DesignTemplate& entry, Size size);

signals:
    // A render's result was stored.
    void rendered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void start();

    DesignTemplate entry_;
    Size size_;
    std::optional<QImage> image_;
    std::uint64_t started_ = 0;
    bool running_ = false;
};

}  // namespace pelmora
