#pragma once
// The design workspace's "Tools" side panel: a launcher of two grids of tiles, "Free, on this
// computer" and "AI Studio". A tile does no work itself: it opens the place where the work is
// done (the Pro panel with a raster tool, the photo editor on the selected picture, the
// montage with a side panel, the prompt bar, the elements panel). No tile edits the project.
// A tile whose place is not built yet answers from the list of views not built yet and
// changes nothing.

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "editor/EditorTools.h"

namespace pelmora {

class ProjectEditor;
class ToolTile;

class ToolsPanel : public QWidget {
    Q_OBJECT

public:
    enum class Action {
        editSelectedPicture,  // the photo editor on the one selected picture
        proTool,              // the Pro panel with `tool`
        montagePanel,         // the montage with `panel`
        focusPrompt,          // the prompt bar takes the keyboard focus
        magicEraser,          // the lasso in the Pro panel, and its hint
        stickers,             // the elements panel, which makes AI stickers
    };
    struct Tile {
        std::string title;
        std::string symbol;
        Action action;
        std::optional<CanvasTool> tool;
        std::optional<MontagePanel> panel;
    };

    static constexpr int minColumn = 86;
    static constexpr int columnGap = 8;
    static constexpr int rowGap = 14;

    ToolsPanel(ProjectEditor& editor, QWidget* parent = nullptr);
    static QWidget* make(ProjectEditor& editor, QWidget* parent);

    // The two groups, in display order.
    static const std::vector<Tile>& freeTiles();
    static const std::vector<Tile>& aiTiles();

    // What pressing a tile does.
    void run(const Tile& tile);
    ToolTile* tile(const QString& title) const;

private:
    void openSelectedPicture();
    bool openProTool(CanvasTool tool);
    void openMontagePanel(MontagePanel panel);

    ProjectEditor& editor_;
    std::vector<ToolTile*> tiles_;
};

}  // namespace pelmora
