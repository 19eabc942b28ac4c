#pragma once
// One page in the pages bar: its picture 46 points high (the page's background fill until the
// first render ends), its number over the bottom-left corner and an outline, in the accent
// colour when it is the current page. The picture renders off the main thread whenever the
// page's value changes, its longer side 120 pixels; a render whose page changed meanwhile is
// followed by one of the newest value (one at a time per thumbnail), and a result that
// arrives after the thumbnail is gone changes nothing.

#include <cstdint>
#include <optional>

#include <QImage>
#include <QWidget>

#include "model/Design.h"
#include "render/RenderScope.h"

namespace pelmora {

class PageThumb : public QWidget {
    Q_OBJECT

public:
    static constexpr double height = 46;
    static constexpr double renderSide = 120;

    PageThumb(Design design, int index, bool selected, QWidget* parent = nullptr);

    // A new value of the page (and the scope it is drawn with); renders again only when the
    // page changed.
    void setDesign(const Design& design, const RenderScope& scope);
    void setIndex(int index);
    void setSelected(bool selected);

    const Design& design() const { return design_; }
    int index() const { return index_; }
    bool isSelected() const { return selected_; }
    const std::optional<QImage>& image() const { return image_; }
    QSize sizeHint() const override;
    // Renders started and finished so far, and whether one runs.
    std::uint64_t rendersStarted() const { return started_; }
    std::uint64_t rendersFinished() const { return finished_; }
    bool isRendering() const { return running_; }

    // The picture of a page for its thumbnail: none when it is empty or 20000 pixels or more
    // on a side. Any thread.
    static std::optional<QImage> render(const Design& design, const RenderScope& scope);

signals:
    // A render's result was stored.
    void rendered();
    void clicked();
    void menuRequested(QPoint globalAt);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void start();

    Design design_;
    RenderScope scope_;
    int index_;
    bool selected_;
    std::optional<QImage> image_;
    std::uint64_t generation_ = 0;
    std::uint64_t started_ = 0;
    std::uint64_t finished_ = 0;
    bool running_ = false;
    bool stale_ = false;
    bool everRendered_ = false;
};

}  // namespace pelmora
