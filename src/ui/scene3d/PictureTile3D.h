#pragma once
// A picture of the media library in the 3D add panel: its thumbnail and name; a click offers
// the two ways of turning it into a 3D object.

#include <QAbstractButton>
#include <QImage>

#include "model/Asset.h"

class QMenu;

namespace pelmora {

class ProjectEditor;

class PictureTile3D : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr std::string_view inflateTitle = "Inflate (rounded, both sides)";
    static constexpr std::string_view extrudeTitle = "Extrude (a slab with its outline)";
    static constexpr int side = 86;

    PictureTile3D(ProjectEditor& editor, Asset picture, QWidget* parent = nullptr);
    const Asset& picture() const { return picture_; }
    // The menu of the two actions (made for each click; tests read it).
    QMenu* makeMenu();
    void inflate();
    void extrude();
    QSize sizeHint() const override { return {side, side + 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProjectEditor& editor_;
    Asset picture_;
    QImage thumb_;
};

}  // namespace pelmora
