/*
 * Lays fixed-size cards out in as many columns as fit, paints them from cached pictures, and calls
 * onOpen when a press and its release meet on the same card. projects_ and faces_ run in parallel
 * by index, while thumbnails_ goes by project id and so survives a new list of projects. The
 * setters only blank the faces that are out of date; paintCards draws a blank one again when its
 * card comes into view. Painting, hit testing and the height all count columns through columnsFor,
 * so a card is clicked where it is drawn.
 */
#include "ui/home/ProjectGrid.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

constexpr double textInset = 14;

QString detailOf(const ProjectSummary& project) {
    const QString kind = project.workspace == Workspace::montage ? "Video" : "Design";
    return QString::fromStdString(project.formatName) + QStringLiteral(" \u00b7 ") + kind;
}

}  // namespace

ProjectGrid::ProjectGrid(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events would come only while a button is held, and the hover ring
    // would not follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ProjectGrid::setProjects(std::vector<ProjectSummary> projects) {
    projects_ = std::move(projects);
    // faces_ must keep the length of projects_, since paintCards uses one index for both. The null
    // images mark every face as still to be drawn.
    faces_.assign(projects_.size(), QImage());
    // The old indices could lie past the end of the new list or on another project; the next mouse
    // move finds the hovered card again.
    hovered_ = pressed_ = -1;
    updateGeometry();
    update();
}

// A picture for an id that is not in the list is kept too, and shows once setProjects brings that
// project.
void ProjectGrid::setThumbnail(const Uuid& id, QImage picture) {
    if (picture.isNull())
        thumbnails_.erase(id);
    else
        thumbnails_[id] = std::move(picture);
    for (std::size_t i = 0; i < projects_.size(); ++i)
        if (projects_[i].id == id) faces_[i] = QImage();
    update();
}

QImage ProjectGrid::makeFace(int index, double ratio) const {
    const QRectF card(0, 0, cardWidth, cardHeight);
    // The face is sized in device pixels, 324 by 294 at a ratio of 1.5. Setting the ratio on the
    // image lets the drawing below stay in card units of 216 by 196.
    QImage face(QSize(int(std::ceil(cardWidth * ratio)), int(std::ceil(cardHeight * ratio))),
                QImage::Format_ARGB32_Premultiplied);
    face.setDevicePixelRatio(ratio);
    face.fill(Qt::transparent);
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const ProjectSummary& project = projects_[index];
    Theme::drawCardBody(p, card, radius);

    const QRectF picture(0, 0, cardWidth, thumbnailHeight);
    p.save();
    // The clip rounds the picture area's top corners with the card. It is lifted again before the
    // edge line and the texts.
    p.setClipPath(Theme::cardShape(card, radius));
    p.fillRect(picture, Theme::stage());
    const auto thumbnail = thumbnails_.find(project.id);
    if (thumbnail != thumbnails_.end()) {
        // Fitted inside the picture area, centred.
        const QSizeF size = QSizeF(thumbnail->second.size()) / thumbnail->second.devicePixelRatio();
        // The smaller factor fits both sides: a picture of 400 by 200 gets min(0.54, 0.68) = 0.54
        // and is shown 216 by 108, with 14 free above and below. setThumbnail stores no null
        // image, so neither division is by zero.
        const double scale = std::min(picture.width() / size.width(), picture.height() / size.height());
        const QSizeF shown = size * scale;
        p.drawImage(QRectF(picture.center() - QPointF(shown.width(), shown.height()) / 2, shown),
                    thumbnail->second);
    } else {
        const QRectF icon(picture.center() - QPointF(16, 16), QSizeF(32, 32));
        drawSymbol(p, project.workspace == Workspace::montage ? "film" : "photo", icon,
                   Theme::textTertiary());
    }
    p.restore();
    Theme::drawEdgeLine(p, picture, Theme::Edge::bottom);

    const double room = cardWidth - 2 * textInset;
    const QFont nameFont = Theme::bodyMedium();
    const QFont detailFont = Theme::caption();
    const QFontMetricsF nameMetrics(nameFont), detailMetrics(detailFont);
    p.setPen(Theme::textPrimary());
    p.setFont(nameFont);
    p.drawText(QPointF(textInset, picture.bottom() + 12 + nameMetrics.ascent()),
               nameMetrics.elidedText(QString::fromStdString(project.name), Qt::ElideRight, room));
    p.setPen(Theme::textSecondary());
    p.setFont(detailFont);
    p.drawText(QPointF(textInset, picture.bottom() + 32 + detailMetrics.ascent()),
               detailMetrics.elidedText(detailOf(project), Qt::ElideRight, room));
    return face;
}

int ProjectGrid::columnsFor(double width) const {
    // n cards need n widths and n - 1 gaps, so adding one gap to the room makes each column cost
    // 236. A width of 980 leaves 924, and 944 / 236 gives exactly 4 columns; 979 gives 3. A width
    // too small for one card still answers 1, which keeps the divisions by the column count valid.
    const double room = width - 2 * shadowRoom;
    return std::max(1, static_cast<int>(std::floor((room + spacing) / (cardWidth + spacing))));
}

int ProjectGrid::columns() const { return columnsFor(width()); }

QRectF ProjectGrid::cardRect(int index) const {
    const int n = columns();
    const int row = index / n, column = index % n;
    return {shadowRoom + column * (cardWidth + spacing), shadowRoom + row * (cardHeight + spacing),
            cardWidth, cardHeight};
}

int ProjectGrid::heightForWidth(int width) const {
    if (projects_.empty()) return 0;
    const int n = columnsFor(width);
    // Rounds up to whole rows: 9 projects in 4 columns give (9 + 3) / 4 = 3 rows, and a height of
    // 56 + 588 + 40 = 684.
    const int rows = (static_cast<int>(projects_.size()) + n - 1) / n;
    return static_cast<int>(std::ceil(2 * shadowRoom + rows * cardHeight + (rows - 1) * spacing));
}

QSize ProjectGrid::sizeHint() const {
    // Wide enough for exactly four columns, however many projects there are.
    const int width = static_cast<int>(2 * shadowRoom + 4 * cardWidth + 3 * spacing);
    return {width, heightForWidth(width)};
}

int ProjectGrid::cardAt(QPointF point) const {
    // Cards don't overlap, so the first hit is the only one; a point in a gap or the margin gives
    // -1.
    for (int i = 0; i < static_cast<int>(projects_.size()); ++i)
        if (cardRect(i).contains(point)) return i;
    return -1;
}

void ProjectGrid::paintCards(QPainter& p, const QRectF& exposed) {
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // facesRatio_ starts at 0, so the first paint always comes through here; later it happens when
    // the device's pixel ratio changes, as on a move to another screen. Old faces would look
    // blurred there.
    if (ratio != facesRatio_) {
        faces_.assign(projects_.size(), QImage());
        facesRatio_ = ratio;
    }
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < static_cast<int>(projects_.size()); ++i) {
        const QRectF card = cardRect(i);
        // The shadow reaches beyond the card.
        if (!exposed.intersects(card.adjusted(-shadowRoom, -shadowRoom, shadowRoom, shadowRoom)))
            continue;
        Theme::drawCardShadow(p, card, radius);
        if (faces_[i].isNull()) faces_[i] = makeFace(i, ratio);
        p.drawImage(card.topLeft(), faces_[i]);

        // The ring is painted over the cached face, so hovering and pressing never redraw a face.
        // The stronger ring needs both states: a pressed card the pointer has left shows none.
        if (i == hovered_) {
            QColor ring = Theme::accent();
            ring.setAlphaF(i == pressed_ ? 0.9 : 0.55);
            p.setPen(QPen(ring, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(Theme::cardShape(card.adjusted(0.75, 0.75, -0.75, -0.75), radius - 0.75));
        }
    }
}

void ProjectGrid::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    paintCards(p, event->rect());
}

void ProjectGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();
}

void ProjectGrid::mouseMoveEvent(QMouseEvent* event) {
    const int at = cardAt(event->position());
    if (at != hovered_) {
        hovered_ = at;
        setCursor(at >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void ProjectGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = cardAt(event->position());
    update();
}

void ProjectGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int at = cardAt(event->position());
    // The press is cleared whatever the release hits, so it can't pair with a later one.
    const int pressed = std::exchange(pressed_, -1);
    update();
    // The test for at >= 0 matters because a press and a release both in gaps are equal at -1.
    // onOpen receives a reference into projects_, so a handler that calls setProjects must copy
    // the id first.
    if (at >= 0 && at == pressed && onOpen) onOpen(projects_[at].id);
}

void ProjectGrid::leaveEvent(QEvent*) {
    hovered_ = -1;
    update();
}

}  // namespace pelmora
