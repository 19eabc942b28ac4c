#pragma once
// The montage's "Elements" panel: ready-made animated blocks by group (the group kept in the
// user defaults under "blocksGroup"), sixteen shapes and the library's stickers and cut-outs,
// each added on an overlay track at the playhead with one click.

#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "model/Asset.h"
#include "model/BlockContent.h"
#include "model/ShapeContent.h"

class QLabel;

namespace pelmora {

class ProjectEditor;
class AdaptiveGrid;
class BlockTile;
class SegmentedControl;
class UserDefaults;

// A shape's outline in the accent gradient on a faint tile.
class ShapeCell : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int cellHeight = 54;
    static constexpr double outlineSide = 36;

    explicit ShapeCell(ShapeKind kind, QWidget* parent = nullptr);
    ShapeKind kind() const { return kind_; }
    QSize sizeHint() const override { return {60, cellHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShapeKind kind_;
};

class BlocksSection : public QWidget {
    Q_OBJECT

public:
    static constexpr std::string_view groupKey = "blocksGroup";

    explicit BlocksSection(ProjectEditor& editor, QWidget* parent = nullptr);
    // The stored group's raw value, "names" when none is stored.
    static std::string storedGroup(UserDefaults& defaults);
    // The group a raw value shows: its own, else names.
    static BlockKindGroup shownGroup(std::string_view raw);
    static std::vector<BlockKind> kindsOf(BlockKindGroup group);

    const std::vector<BlockTile*>& tiles() const { return tiles_; }
    SegmentedControl* picker() const { return picker_; }

private:
    void choose(BlockKindGroup group);
    void rebuildTiles();
    void followBlocks();

    ProjectEditor& editor_;
    UserDefaults& defaults_;
    std::string groupRaw_;
    SegmentedControl* picker_;
    QWidget* grid_;
    AdaptiveGrid* cells_;
    std::vector<BlockTile*> tiles_;
};

class OverlayElementsPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t stickerLimit = 30;

    explicit OverlayElementsPanel(ProjectEditor& editor, QWidget* parent = nullptr);
    // The first sixteen shapes of the panel, in order.
    static const std::vector<ShapeKind>& shapes();
    // The library's pictures that have transparency or the tag "element", in library order.
    static std::vector<Asset> stickers(const std::vector<Asset>& visible);

    BlocksSection* blocks() const { return blocks_; }
    const std::vector<ShapeCell*>& shapeCells() const { return shapeCells_; }
    const std::vector<QWidget*>& stickerCells() const { return stickerCells_; }
    QLabel* stickerHint() const { return stickerHint_; }

private:
    void followLibrary();

    ProjectEditor& editor_;
    BlocksSection* blocks_;
    std::vector<ShapeCell*> shapeCells_;
    QLabel* stickerHint_;
    QWidget* stickerGrid_;
    AdaptiveGrid* stickerCellsLayout_;
    std::vector<QWidget*> stickerCells_;
};

// The user defaults of the editor's application (the standard ones without an application).
UserDefaults& defaultsOf(ProjectEditor& editor);

}  // namespace pelmora
