/*
 * Loads a small thumbnail once, when the tile is made, and paints it in a rounded square with the
 * picture's name below. A click builds a fresh menu whose two entries lead to inflate() and
 * extrude(), which hand the stored asset to the editor.
 */
#include "ui/scene3d/PictureTile3D.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorScenes3D.h"
#include "storage/AssetFiles.h"
#include "ui/kit/ActionMenu.h"
#include "ui/kit/Theme.h"

namespace pelmora {

PictureTile3D::PictureTile3D(ProjectEditor& editor, Asset picture, QWidget* parent)
    : QAbstractButton(parent), editor_(editor), picture_(std::move(picture)) {
    setToolTip(QString::fromStdString(picture_.name));
    setAccessibleName(QString::fromStdString(picture_.name));
    setCursor(Qt::PointingHandCursor);
    if (const auto path = AssetFiles::makeAssetURL(picture_)) {
        QImageReader reader(QString::fromStdString(path->string()));
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // The size comes from the file before decoding, and the scaled size must be set before
        // read(). The box is twice the tile's side for sharp displays: 4000 by 3000 becomes 172 by
        // 129. A file whose size can't be told is read unscaled.
        if (size.isValid() && !size.isEmpty())
            reader.setScaledSize(size.scaled(QSize(side * 2, side * 2), Qt::KeepAspectRatio));
        thumb_ = reader.read();
    }
    connect(this, &QAbstractButton::clicked, this, [this] {
        QMenu* menu = makeMenu();
        // Each click makes a new menu, so without this the closed ones would pile up. popup()
        // returns at once, which is why the menu can't be deleted here.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(rect().bottomLeft()));
    });
}

QMenu* PictureTile3D::makeMenu() {
    auto* menu = new ActionMenu(this);
    menu->addAction(QString::fromUtf8(inflateTitle.data(), int(inflateTitle.size())), this,
                    [this] { inflate(); });
    menu->addAction(QString::fromUtf8(extrudeTitle.data(), int(extrudeTitle.size())), this,
                    [this] { extrude(); });
    return menu;
}

void PictureTile3D::inflate() { inflatePicture3D(editor_, picture_); }

void PictureTile3D::extrude() { extrudePicture3D(editor_, picture_); }

void PictureTile3D::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, width(), width());
    QPainterPath shape;
    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, Theme::panelRaised());
    if (!thumb_.isNull()) {
        painter.save();
        painter.setClipPath(shape);
        // Fits the whole picture and centres it: 172 by 129 in an 86 square is drawn 86 by 64.5,
        // with 10.75 free above and below.
        const QSizeF fitted = QSizeF(thumb_.size()).scaled(box.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(box.center().x() - fitted.width() / 2,
                                 box.center().y() - fitted.height() / 2, fitted.width(),
                                 fitted.height()),
                          thumb_);
        // Drops the clip, which would otherwise cut the border and hide the name under the square.
        painter.restore();
    }
    painter.setPen(underMouse() ? Theme::strokeStrong() : Theme::stroke());
    painter.drawPath(shape);
    painter.setFont(Theme::micro());
    painter.setPen(Theme::textSecondary());
    const QRectF label(0, width() + 2, width(), height() - width() - 2);
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                     painter.fontMetrics().elidedText(QString::fromStdString(picture_.name),
                                                      Qt::ElideRight, width()));
}

}  // namespace pelmora
