/*
 * Builds two grids of buttons from two constant lists and turns a press into a change of the
 * editor's state. The action of a Tile picks the branch in run, and its tool or panel is the
 * argument for that branch. The buttons refer to the list entries instead of copying them, which
 * works because the lists last as long as the process.
 */
#include "ui/design/ToolsPanel.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "ui/kit/Controls.h"
#include "ui/kit/QuietScrollArea.h"
#include "ui/kit/Theme.h"
#include "ui/shell/AdaptiveGrid.h"
#include "ui/shell/SharedViews.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {

namespace {

constexpr int toolsPanelPadding = 14;

QColor freeTileCyan() { return QColor::fromRgbF(0.133f, 0.827f, 0.933f); }
QColor freeTileBlue() { return QColor::fromRgbF(0.231f, 0.51f, 0.965f); }

constexpr std::string_view missingPicture = "Select an image on the page first";
// The literal is split before "Content" because a hex escape takes in every hex digit after it:
// the C would join \x9C and make a value too large for a char. The G of "Generative" is no hex
// digit, so the first quotation needs no split.
constexpr std::string_view eraserHint =
    "Circle the object, then use \xE2\x80\x9CGenerative fill\xE2\x80\x9D with no text, or "
    "\xE2\x80\x9C" "Content-aware fill\xE2\x80\x9D";

}  // namespace

// run dereferences tool and panel without testing them, so in either list a proTool or magicEraser
// tile must name a tool, and a montagePanel tile a panel.
const std::vector<ToolsPanel::Tile>& ToolsPanel::freeTiles() {
    static const std::vector<Tile> tiles = {
        {"Remove BG", "person.crop.rectangle", Action::editSelectedPicture, {}, {}},
        {"Healing", "bandage", Action::proTool, CanvasTool::heal, {}},
        {"Magic wand", "wand.and.rays", Action::proTool, CanvasTool::wand, {}},
        {"Brush", "paintbrush.pointed", Action::proTool, CanvasTool::brush, {}},
        {"Voice-over", "waveform", Action::montagePanel, {}, MontagePanel::audio},
        {"Auto captions", "captions.bubble", Action::montagePanel, {}, MontagePanel::captions},
    };
    return tiles;
}

const std::vector<ToolsPanel::Tile>& ToolsPanel::aiTiles() {
    static const std::vector<Tile> tiles = {
        {"Generate an image", "photo.badge.plus", Action::focusPrompt, {}, {}},
        {"Magic edit", "wand.and.stars", Action::editSelectedPicture, {}, {}},
        {"Magic eraser", "eraser.line.dashed", Action::magicEraser, CanvasTool::lasso, {}},
        {"Enhance image", "sparkle.magnifyingglass", Action::editSelectedPicture, {}, {}},
        {"Image \xE2\x86\x92 video", "film", Action::editSelectedPicture, {}, {}},
        {"AI sticker", "star.square.on.square", Action::stickers, {}, {}},
    };
    return tiles;
}

QWidget* ToolsPanel::make(ProjectEditor& editor, QWidget* parent) {
    return new ToolsPanel(editor, parent);
}

ToolsPanel::ToolsPanel(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("toolsPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = makeQuietScrollArea(this);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(toolsPanelPadding, toolsPanelPadding, toolsPanelPadding,
                               toolsPanelPadding);
    column->setSpacing(16);
    // Appends a heading and its grid to the column, so the order of the calls is the display order
    // and also the order of tiles_.
    const auto addGroup = [&](const QString& heading, const std::vector<Tile>& group,
                              std::optional<QString> badge, std::vector<QColor> gradient) {
        column->addWidget(new SectionTitle(heading, std::nullopt, content));
        auto* grid = new QWidget(content);
        grid->setObjectName(heading);
        auto* layout = AdaptiveGrid::adaptive(minColumn, {columnGap, rowGap}, grid);
        for (const Tile& t : group) {
            const QString title = QString::fromStdString(t.title);
            // The press handler keeps a reference to the list entry, not a copy. A group passed in
            // from a local vector would leave it dangling once the constructor returns.
            auto* button = new ToolTile(title, t.symbol, [this, &t] { run(t); }, badge, gradient, grid);
            button->setObjectName("tile-" + title);
            button->setAccessibleName(title);
            button->setToolTip(title);
            layout->addWidget(button);
            tiles_.push_back(button);
        }
        column->addWidget(grid);
    };
    addGroup(QStringLiteral("Free, on this computer"), freeTiles(), std::nullopt,
             {freeTileCyan(), freeTileBlue()});
    addGroup(QStringLiteral("AI Studio"), aiTiles(), QStringLiteral("AI"), ToolTile::defaultGradient());
    column->addStretch(1);
    // The content was made without a parent; the scroll area becomes its owner here, once its
    // layout is filled.
    scroll->setWidget(content);
}

// Searches both groups by the text on the button, in display order; an unknown title gives null.
ToolTile* ToolsPanel::tile(const QString& title) const {
    for (ToolTile* t : tiles_)
        if (t->text() == title) return t;
    return nullptr;
}

void ToolsPanel::run(const Tile& tile) {
    switch (tile.action) {
        case Action::editSelectedPicture: openSelectedPicture(); break;
        case Action::proTool: openProTool(*tile.tool); break;
        case Action::montagePanel: openMontagePanel(*tile.panel); break;
        // The request for focus is a number that goes up by one, so a repeated press still changes
        // the value, say from 3 to 4.
        case Action::focusPrompt: editor_.setPromptFocus(editor_.getPromptFocus() + 1); break;
        case Action::magicEraser:
            // openProTool returns true on its single path, so the hint follows each press, after
            // the lasso has been set.
            if (openProTool(*tile.tool))
                editor_.getApp().showToast(std::string(eraserHint), Toast::Style::info);
            break;
        case Action::stickers: editor_.setPanel(DesignPanel::elements); break;
    }
}

void ToolsPanel::openSelectedPicture() {
    // No layer and a layer of another kind end in the same toast, with the image editor's layer
    // left as it was.
    const std::optional<Layer> layer = editor_.getSelectedLayer();
    if (!layer || !layer->isImageLayer()) {
        editor_.getApp().showToast(std::string(missingPicture), Toast::Style::info);
        return;
    }
    editor_.setImageEditLayerID(layer->id);
}

bool ToolsPanel::openProTool(CanvasTool tool) {
    editor_.setShowsPro(true);
    editor_.setTool(tool);
    return true;
}

void ToolsPanel::openMontagePanel(MontagePanel panel) {
    // Asked before anything is set, so a panel on the list of unbuilt views gets its answer while
    // workspace and montage panel stay as they are.
    if (const std::optional<UnbuiltView> view = UnbuiltViews::viewOf(panel)) {
        UnbuiltViews::answer(editor_.getApp(), *view);
        return;
    }
    editor_.setWorkspace(Workspace::montage);
    editor_.setMontagePanel(panel);
}

}  // namespace pelmora
