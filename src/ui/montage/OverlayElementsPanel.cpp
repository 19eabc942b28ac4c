/*
 * Turns clicks on tiles into calls that add blocks, shapes or pictures to the open project, and
 * keeps those tiles in step with the project and the library. Shape cells are made once. Block
 * tiles are replaced when another group is picked and refreshed in place when the project settles,
 * while sticker cells are rebuilt whenever the library reports a change. Both signal handlers stop
 * early once their widget is retired along with its editor. The chosen group outlives the panel
 * because it goes through the user defaults as raw text.
 */
#include "ui/montage/OverlayElementsPanel.h"

#include <algorithm>

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "editor/MontagePanelEdits.h"
#include "editor/ProjectEditorBlocks.h"
#include "platform/defaults/UserDefaults.h"
#include "render/ShapePaths.h"
#include "state/MediaLibrary.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/BlockTile.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/MontagePanelHost.h"
#include "ui/montage/PanelRows.h"
#include "ui/shell/AdaptiveGrid.h"
#include "ui/shell/SharedViews.h"

namespace pelmora {

namespace {

constexpr int stickerHeight = 76;

// A sticker: the picture fitted over the checkerboard, clipped to rounded corners.
class StickerCell : public QWidget {
public:
    // Holds its own copy of the asset, so a click still has valid data if the library's list has
    // changed since the cell was made.
    StickerCell(Asset asset, std::function<void(const Asset&)> add, QWidget* parent)
        : QWidget(parent), asset_(std::move(asset)), add_(std::move(add)) {
        setObjectName(QStringLiteral("stickerCell"));
        setFixedHeight(stickerHeight);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QString::fromStdString(asset_.name));
        thumb_ = new AssetThumb(asset_, ContentMode::fit, this);
        // The thumbnail covers the whole cell and would otherwise receive the mouse events that
        // the cell's release handler needs.
        thumb_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void click() { add_(asset_); }

protected:
    // The checkerboard shows through transparent pixels and in the bands a fitted picture leaves
    // at its sides.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        p.setClipPath(shape);
        drawCheckerboard(p, width(), height());
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        thumb_->setGeometry(rect());
        // The clip set in paintEvent applies to the cell's own painting, not to its child widget,
        // so the thumbnail needs a mask with the same 8 px corners. It depends on the size and is
        // therefore rebuilt at each resize.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        thumb_->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Dragging off the cell before letting go cancels the click, as with an ordinary button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) click();
    }

private:
    Asset asset_;
    std::function<void(const Asset&)> add_;
    AssetThumb* thumb_;
};

QString groupTitle(BlockKindGroup group) {
    switch (group) {
        case BlockKindGroup::names: return QStringLiteral("Names");
        case BlockKindGroup::social: return QStringLiteral("Social");
        case BlockKindGroup::numbers: return QStringLiteral("Numbers");
    }
    // Reached only by a value outside the cases above.
    return {};
}

}  // namespace

UserDefaults& defaultsOf(ProjectEditor& editor) {
    // The pointer form of the cast gives null for another kind of application instead of throwing,
    // which leads to the fallback. BlocksSection keeps the returned reference, so the defaults
    // must outlive it.
    if (auto* app = dynamic_cast<AppModel*>(&editor.getApp())) return app->getDefaults();
    return UserDefaults::standard();
}

// --- ShapeCell ---------------------------------------------------------------------------------

ShapeCell::ShapeCell(ShapeKind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
    const std::string_view title = getTitle(kind);
    // A string_view need not end in a null character, so the length is passed along.
    setText(QString::fromUtf8(title.data(), qsizetype(title.size())));
    setAccessibleName(text());
    setToolTip(text());
    setObjectName(QString::fromStdString("shape-" + std::string(getRawValue(kind))));
    setFixedHeight(cellHeight);
    setCursor(Qt::PointingHandCursor);
    // Clicking a shape leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void ShapeCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(tile, whiteAt(0.04));
    // Centres a fixed square whatever the cell's width: at 60 by 54 the 36-wide frame starts at
    // (12, 9). The gradient below runs across this frame, not across the tile.
    const QRectF frame(QPointF(width() / 2.0 - outlineSide / 2, height() / 2.0 - outlineSide / 2),
                       QSizeF(outlineSide, outlineSide));
    QLinearGradient accent(frame.topLeft(), frame.bottomRight());
    accent.setColorAt(0, QColor::fromRgbF(0.31f, 0.56f, 1.0f));
    accent.setColorAt(1, Theme::violet());
    p.fillPath(makeShapePath(kind_, frame), accent);
}

// --- BlocksSection -----------------------------------------------------------------------------

std::string BlocksSection::storedGroup(UserDefaults& defaults) {
    return defaults.text(groupKey).value_or("names");
}

BlockKindGroup BlocksSection::shownGroup(std::string_view raw) {
    // Text that matches no group is tolerated here and stays stored until the user picks one.
    return parseRawValue<BlockKindGroup>(raw).value_or(BlockKindGroup::names);
}

std::vector<BlockKind> BlocksSection::kindsOf(BlockKindGroup group) {
    std::vector<BlockKind> kinds;
    for (BlockKind kind : allCases<BlockKind>()) {
        if (getGroup(kind) == group) kinds.push_back(kind);
    }
    return kinds;
}

// groupRaw_ is read through defaults_, so defaults_ has to stay declared before it in the class.
BlocksSection::BlocksSection(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor), defaults_(defaultsOf(editor)), groupRaw_(storedGroup(defaults_)) {
    setObjectName(QStringLiteral("blocksSection"));
    retireWithEditor(this, editor_);
    QVBoxLayout* rows = MontagePanelHost::makeRows(this);
    rows->addWidget(new SectionTitle(QStringLiteral("Blocks"), std::nullopt, this));
    std::vector<QString> titles;
    for (BlockKindGroup group : allCases<BlockKindGroup>()) titles.push_back(groupTitle(group));
    // A stored value that is no group selects no segment (and shows the names).
    const std::optional<BlockKindGroup> stored = parseRawValue<BlockKindGroup>(groupRaw_);
    // Segments follow the order of allCases, and the callback turns an index back into a group by
    // position. Selecting with int(*stored) works only while each group's numeric value equals its
    // position there.
    picker_ = new SegmentedControl(
        SegmentedControl::titled(titles), stored ? int(*stored) : SegmentedControl::none,
        [this](int index) { choose(allCases<BlockKindGroup>()[std::size_t(index)]); }, this);
    rows->addWidget(picker_);
    grid_ = new QWidget(this);
    cells_ = AdaptiveGrid::fixed(2, {8, 8}, grid_);
    rows->addWidget(grid_);
    rows->addWidget(PanelRows::hint(
        QStringLiteral("Each one builds itself, holds, then leaves. Its words and its colour are in "
                       "the inspector."),
        this));
    rebuildTiles();
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::project) followBlocks();
    });
}

void BlocksSection::choose(BlockKindGroup group) {
    // Must be set before rebuildTiles, which reads the group from this text.
    groupRaw_ = std::string(getRawValue(group));
    defaults_.setText(groupKey, groupRaw_);
    picker_->setSelected(int(group));
    rebuildTiles();
}

// Old tiles are hidden at once but deleted later, since deletion waits for the event loop and they
// would otherwise linger beside the new ones.
void BlocksSection::rebuildTiles() {
    for (BlockTile* tile : tiles_) {
        tile->hide();
        tile->deleteLater();
    }
    // Deleting a layout item frees only the layout's entry; the tile itself goes through
    // deleteLater above.
    tiles_.clear();
    while (QLayoutItem* item = cells_->takeAt(0)) delete item;
    for (BlockKind kind : kindsOf(shownGroup(groupRaw_))) {
        auto* tile = new BlockTile(ProjectEditorBlocks::makeBlockContent(editor_, kind), grid_);
        connect(tile, &QAbstractButton::clicked, this, [this, kind] {
            ProjectEditorBlocks::addBlock(editor_, kind, {}, std::nullopt, std::nullopt, {});
        });
        cells_->addWidget(tile);
        tiles_.push_back(tile);
        // A child created after its parent is already on screen stays hidden until shown.
        tile->show();
    }
    // Groups can differ in their number of tiles, so the surrounding layout has to ask for the
    // height again.
    grid_->updateGeometry();
}

// Keeps the tiles and their click connections, since a project change does not alter which kinds
// the group has.
void BlocksSection::followBlocks() {
    if (isRetired(this)) return;
    // A change of canvas gives other blocks; each tile renders its own again when it differs.
    for (BlockTile* tile : tiles_) {
        tile->setBlock(ProjectEditorBlocks::makeBlockContent(editor_, tile->block().kind));
    }
}

// --- OverlayElementsPanel ----------------------------------------------------------------------

const std::vector<ShapeKind>& OverlayElementsPanel::shapes() {
    static const std::vector<ShapeKind> kinds = {
        ShapeKind::rectangle, ShapeKind::roundedRectangle, ShapeKind::ellipse, ShapeKind::triangle,
        ShapeKind::diamond,   ShapeKind::pentagon,         ShapeKind::hexagon, ShapeKind::octagon,
        ShapeKind::star,      ShapeKind::star4,            ShapeKind::heart,   ShapeKind::arrowRight,
        ShapeKind::chevron,   ShapeKind::plus,             ShapeKind::cross,   ShapeKind::speech};
    return kinds;
}

std::vector<Asset> OverlayElementsPanel::stickers(const std::vector<Asset>& visible) {
    std::vector<Asset> found;
    for (const Asset& asset : visible) {
        // The kind is checked first: a video tagged "element" is left out, while an opaque image
        // with that tag is kept. The tag must match exactly, including case.
        if (asset.kind != AssetKind::image) continue;
        const bool tagged = std::find(asset.tags.begin(), asset.tags.end(), "element") != asset.tags.end();
        if (asset.hasAlpha || tagged) found.push_back(asset);
    }
    return found;
}

OverlayElementsPanel::OverlayElementsPanel(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("overlayElementsPanel"));
    retireWithEditor(this, editor_);
    QVBoxLayout* rows = MontagePanelHost::makeRows(this);
    blocks_ = new BlocksSection(editor_, this);
    rows->addWidget(blocks_);
    rows->addWidget(new SectionTitle(QStringLiteral("Shapes"), std::nullopt, this));
    auto* shapeGrid = new QWidget(this);
    AdaptiveGrid* shapeCells = AdaptiveGrid::fixed(4, {8, 8}, shapeGrid);
    for (ShapeKind kind : shapes()) {
        auto* cell = new ShapeCell(kind, shapeGrid);
        connect(cell, &QAbstractButton::clicked, this,
                [this, kind] { MontagePanelEdits::addShapeClip(editor_, kind); });
        shapeCells->addWidget(cell);
        shapeCells_.push_back(cell);
    }
    rows->addWidget(shapeGrid);
    rows->addWidget(new SectionTitle(QStringLiteral("Stickers & cutouts"), std::nullopt, this));
    stickerHint_ = PanelRows::hint(
        QStringLiteral("Your AI stickers and cutouts will show up here. Make some in Design → "
                       "Elements."),
        this);
    rows->addWidget(stickerHint_);
    stickerGrid_ = new QWidget(this);
    stickerCellsLayout_ = AdaptiveGrid::fixed(3, {8, 8}, stickerGrid_);
    rows->addWidget(stickerGrid_);
    // Fills the grid once by hand, as the signal reports later changes only. The hint, the grid
    // and its layout must exist by now.
    followLibrary();
    connect(&editor_.getApp().getLibrary(), &MediaLibrary::assetsChanged, this,
            [this] { followLibrary(); });
}

void OverlayElementsPanel::followLibrary() {
    // The signal comes from the library and not from the editor, so this check stands before any
    // use of editor_.
    if (isRetired(this)) return;
    for (QWidget* cell : stickerCells_) {
        cell->hide();
        cell->deleteLater();
    }
    stickerCells_.clear();
    while (QLayoutItem* item = stickerCellsLayout_->takeAt(0)) delete item;
    std::vector<Asset> found = stickers(editor_.getApp().getLibrary().listVisibleAssets());
    // Looks at the full list; the cut below never empties it. With 45 matches the first 30 in
    // library order get cells, filling ten rows of three.
    stickerHint_->setVisible(found.empty());
    if (found.size() > stickerLimit) found.resize(stickerLimit);
    for (const Asset& asset : found) {
        auto* cell = new StickerCell(asset, [this](const Asset& a) {
            // The playhead is read at the moment of the click, not when the cell is built.
            editor_.addAssetClip(a, editor_.getPlayhead(), true);
        }, stickerGrid_);
        stickerCellsLayout_->addWidget(cell);
        stickerCells_.push_back(cell);
        cell->show();
    }
    stickerGrid_->updateGeometry();
}

}  // namespace pelmora
