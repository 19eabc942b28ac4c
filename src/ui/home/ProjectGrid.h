#pragma once
// The saved projects as a grid of painted cards: the thumbnail (or the workspace's symbol while
// there is none), the name and the format. A click on a card opens its project. Everything a
// card shows is drawn once into a picture of its own (again only when its project or thumbnail
// changes), and shadows come from the theme's cache, so a screen of cards repaints within a frame.

#include <functional>
#include <map>
#include <vector>

#include <QImage>
#include <QWidget>

#include "model/Uuid.h"
#include "state/ProjectStore.h"

namespace pelmora {

class ProjectGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr double cardWidth = 216;
    static constexpr double thumbnailHeight = 136;
    static constexpr double cardHeight = 196;
    static constexpr double spacing = 20;
    static constexpr double radius = 14;
    static constexpr double shadowRoom = 28;  // room around the grid for the cards' shadows

    explicit ProjectGrid(QWidget* parent = nullptr);

    void setProjects(std::vector<ProjectSummary> projects);
    const std::vector<ProjectSummary>& projects() const { return projects_; }
    // A project's picture, already scaled for its card; a null image removes it.
    void setThumbnail(const Uuid& id, QImage picture);
    bool hasThumbnail(const Uuid& id) const { return thumbnails_.count(id) > 0; }

    // Called with the project whose card was clicked.
    std::function<void(const Uuid&)> onOpen;

    // Where the card of the index lies, at the current width.
    QRectF cardRect(int index) const;
    int columns() const;
    // The card under a point, or -1.
    int cardAt(QPointF point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Paints the cards meeting `exposed` (the paint event's work, for measuring).
    void paintCards(QPainter& painter, const QRectF& exposed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int columnsFor(double width) const;
    // The card's face (body, picture and texts; no shadow), at the pixel ratio.
    QImage makeFace(int index, double ratio) const;

    std::vector<ProjectSummary> projects_;
    std::vector<QImage> faces_;  // null while a card's face is to be drawn again
    double facesRatio_ = 0;
    std::map<Uuid, QImage> thumbnails_;
    int hovered_ = -1;
    int pressed_ = -1;
};

}  // namespace pelmora
