/*
 * Builds the panel once, then keeps its lists in step with two sources: the media library feeds
 * the running generations and the asset tiles, and the project feeds the page and scene rows. The
 * kind and the AI filter are panel state; changing either runs followLibrary() again, as do the
 * library's own signals. followProject() runs when the editor settles its project field. Clicks on
 * tiles and rows act on the editor and leave the lists to those signals.
 */
#include "ui/montage/MediaPanel.h"

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorScenes3D.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "editor/StudyRequest.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/MontagePanelHost.h"
#include "ui/montage/PanelRows.h"
#include "ui/montage/TimelineToolbar.h"
#include "ui/shell/AdaptiveGrid.h"
#include "ui/shell/DragText.h"
#include "ui/shell/PendingCard.h"
#include "ui/shell/UnbuiltViews.h"
#include "ui/shell/UploadTile.h"

namespace pelmora {

namespace {

// A symbol drawn in a colour, 16 points square.
class MediaRowSymbol : public QWidget {
public:
    MediaRowSymbol(std::string symbol, QColor colour, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), colour_(colour) {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawSymbol(p, symbol_, QRectF(rect()), colour_);
    }

private:
    std::string symbol_;
    QColor colour_;
};

// A row of a page or a scene: symbol, name, and its small buttons. A page row can be dragged
// onto the timeline as "design:" and the page's id.
class MediaItemRow : public QWidget {
public:
    MediaItemRow(std::string symbol, QColor colour, const QString& name,
                 std::optional<QString> dragText, QWidget* parent)
        : QWidget(parent), dragText_(std::move(dragText)) {
        row_ = new QHBoxLayout(this);
        row_->setContentsMargins(0, 0, 0, 0);
        row_->setSpacing(8);
        row_->addWidget(new MediaRowSymbol(std::move(symbol), colour, this));
        QLabel* label = makeLabel(name, Theme::body(), Theme::textPrimary(), this);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row_->addWidget(label, 1);
        setAccessibleName(name);
    }
    // The action is moved into a connection owned by the button, so it lives as long as the button
    // does. Buttons join the row after the stretched name, which puts them at the far end in the
    // order added.
    QAbstractButton* addButton(const QString& title, std::function<void()> action) {
        auto* button = new QuietButton(title, this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedHeight(24);
        QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
        row_->addWidget(button);
        return button;
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // A row without drag text never arms the tracker, so scene rows, built with none, can't be
        // dragged; other mouse buttons don't arm it either.
        if (dragText_ && event->button() == Qt::LeftButton) press_.press(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (dragText_ && press_.movedToDrag(event->position().toPoint()))
            DragText::startTextDrag(this, *dragText_);
    }
    void mouseReleaseEvent(QMouseEvent*) override { press_.release(); }

private:
    QHBoxLayout* row_;
    std::optional<QString> dragText_;
    DragText::PressTracker press_;
};

}  // namespace

std::vector<Asset> MediaPanel::listedAssets(const std::vector<Asset>& visible, AssetKind kind,
                                            bool aiOnly) {
    std::vector<Asset> listed;
    for (const Asset& asset : visible) {
        if (asset.kind == kind && (!aiOnly || isAICreation(asset.origin))) listed.push_back(asset);
    }
    return listed;
}

std::vector<PendingGeneration> MediaPanel::listedPending(
    const std::vector<PendingGeneration>& pending, AssetKind kind) {
    std::vector<PendingGeneration> listed;
    for (const PendingGeneration& p : pending) {
        if (p.kind == kind) listed.push_back(p);
    }
    return listed;
}

// The menu can stay open while the editor closes, so its actions hold no bare reference to the
// editor. Each copies what it needs of the asset and goes through live(), which yields null once
// the editor object is destroyed or reports itself not alive; the choice then does nothing. The
// caller decides how the menu is shown and deleted.
QMenu* MediaPanel::buildMenu(ProjectEditor& editor, const Asset& asset, QWidget* parent) {
    auto* menu = new QMenu(parent);
    const QPointer<ProjectEditor> target(&editor);
    auto live = [target] { return target && target->isAlive() ? target.data() : nullptr; };
    menu->addAction(QStringLiteral("Add to the main track"), menu, [live, asset] {
        if (ProjectEditor* e = live()) e->addAssetClip(asset, e->getPlayhead(), false);
    });
    menu->addAction(QStringLiteral("Add as an overlay"), menu, [live, asset] {
        if (ProjectEditor* e = live()) e->addAssetClip(asset, e->getPlayhead(), true);
    });
    menu->addAction(QStringLiteral("Open in Design"), menu, [live, asset] {
        if (ProjectEditor* e = live()) {
            e->addImageLayer(asset, std::nullopt, false);
            e->setWorkspace(Workspace::design);
        }
    });
    // A video can be studied once the study sheet is there to show it.
    if (asset.kind == AssetKind::video && TimelineSheets::installed().study) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Study this video…"), menu, [live, id = asset.id] {
            if (ProjectEditor* e = live()) e->setStudyRequest(StudyRequest{id});
        });
    }
    return menu;
}

MediaPanel::MediaPanel(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("mediaPanel"));
    // followLibrary() and followProject() ask isRetired() before they use editor_, a plain
    // reference that does not keep the editor alive.
    retireWithEditor(this, editor_);
    QVBoxLayout* rows = MontagePanelHost::makeRows(this);

    QWidget* import = PanelRows::primary(QStringLiteral("Import media"), 36, [this] { importMedia(); }, this);
    importButton_ = PanelRows::buttonOf(import);
    rows->addWidget(import);

    // Index 0 stands for videos here and in setKind(), and the initial selection of 0 matches the
    // default of kind_; the three must change together.
    kindPicker_ = new SegmentedControl(
        SegmentedControl::titled({QStringLiteral("Videos"), QStringLiteral("Images")}), 0,
        [this](int index) { setKind(index == 0 ? AssetKind::video : AssetKind::image); }, this);
    rows->addWidget(kindPicker_);

    auto* chips = new QWidget(this);
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    allChip_ = new Chip(QStringLiteral("All"), true, [this] { setAIOnly(false); }, chips);
    aiChip_ = new Chip(QStringLiteral("✦ AI"), false, [this] { setAIOnly(true); }, chips);
    chipRow->addWidget(allChip_);
    chipRow->addWidget(aiChip_);
    chipRow->addStretch(1);
    rows->addWidget(chips);

    // The layout sits in a box of its own so that the whole section can be hidden through
    // parentWidget() when it has no rows; the page and scene sections are built the same way.
    auto* pendingBox = new QWidget(this);
    pending_ = new QVBoxLayout(pendingBox);
    pending_->setContentsMargins(0, 0, 0, 0);
    pending_->setSpacing(MontagePanelHost::rowSpacing);
    rows->addWidget(pendingBox);

    grid_ = new QWidget(this);
    cells_ = AdaptiveGrid::fixed(2, {8, 8}, grid_);
    rows->addWidget(grid_);

    rows->addWidget(new SectionTitle(QStringLiteral("Project pages"), std::nullopt, this));
    rows->addWidget(PanelRows::hint(
        QStringLiteral("Your designs become clips: title cards, end screens, thumbnails."), this));
    auto* pagesBox = new QWidget(this);
    pages_ = new QVBoxLayout(pagesBox);
    pages_->setContentsMargins(0, 0, 0, 0);
    pages_->setSpacing(MontagePanelHost::rowSpacing);
    rows->addWidget(pagesBox);
    rows->addWidget(PanelRows::quiet(QStringLiteral("+ New page in Design"), [this] {
        editor_.addPage();
        editor_.setWorkspace(Workspace::design);
    }, this));

    rows->addWidget(new SectionTitle(QStringLiteral("3D scenes"), std::nullopt, this));
    rows->addWidget(PanelRows::hint(
        QStringLiteral("Solids, 3D text and your pictures given depth, over the video."), this));
    auto* scenesBox = new QWidget(this);
    scenes_ = new QVBoxLayout(scenesBox);
    scenes_->setContentsMargins(0, 0, 0, 0);
    scenes_->setSpacing(MontagePanelHost::rowSpacing);
    rows->addWidget(scenesBox);
    rows->addWidget(PanelRows::quiet(QStringLiteral("+ New 3D scene"), [this] {
        // Scenes are made and edited in the 3D workspace.
        if (UnbuiltViews::answer(editor_.getApp(), UnbuiltView::scene3D)) return;
        editor_.newScene3D();
        editor_.setWorkspace(Workspace::scene3D);
    }, this));

    MediaLibrary& library = editor_.getApp().getLibrary();
    connect(&library, &MediaLibrary::assetsChanged, this, [this] { followLibrary(); });
    connect(&library, &MediaLibrary::pendingChanged, this, [this] { followLibrary(); });
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::project) followProject();
    });
    // The signals report later changes, so both follow methods are also called once here to fill
    // the panel with what exists already. They come after the widgets are built because they use
    // pending_, cells_, pages_ and scenes_.
    followLibrary();
    followProject();
}

// kind_ is stored before the picker moves: should the picker report the selection back, the second
// call finds the same kind and ends at the guard.
void MediaPanel::setKind(AssetKind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    kindPicker_->setSelected(kind == AssetKind::video ? 0 : 1);
    followLibrary();
}

void MediaPanel::setAIOnly(bool aiOnly) {
    aiOnly_ = aiOnly;
    allChip_->setSelected(!aiOnly_);
    aiChip_->setSelected(aiOnly_);
    followLibrary();
}

void MediaPanel::importMedia() {
    OpenPanelRequest request;
    request.title = "Import media";
    request.multiple = true;
    request.filters = {
        "Movies (*.mp4 *.mov *.m4v *.mkv *.webm *.avi)",
        "Pictures (*.png *.jpg *.jpeg *.heic *.heif *.gif *.webp *.bmp *.tif *.tiff)",
        "Sounds (*.mp3 *.m4a *.wav *.aac *.aif *.aiff *.flac *.ogg)",
    };
    // The callback captures the editor weakly and not the panel, because the panel may be gone by
    // the time files are chosen.
    const QPointer<ProjectEditor> target(&editor_);
    Desktop::chooseFiles(window(), request, [target](std::vector<std::filesystem::path> files) {
        // A cancelled dialog, or an editor closed meanwhile, imports nothing.
        if (files.empty() || !target || !target->isAlive()) return;
        target->importDroppedFiles(files, std::nullopt);
    });
}

// takeAt() hands the layout item to the caller but leaves its widget alive, so both are disposed
// of here. The widget is hidden at once and deleted later, because the rebuild may run from a
// click on one of its own buttons: "Add" on a page row can change the project, which may bring
// followProject() back while that click is still being delivered.
void MediaPanel::clearRows(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
}

// Rebuilds the cards and tiles from scratch on each call, whatever changed, so pointers from
// tiles() or pendingCards() must not be kept across a library signal, setKind() or setAIOnly().
void MediaPanel::followLibrary() {
    if (isRetired(this)) return;
    const MediaLibrary& library = editor_.getApp().getLibrary();
    clearRows(pending_);
    pendingCards_.clear();
    for (const PendingGeneration& p : listedPending(library.pending(), kind_)) {
        auto* card = new PendingCard(p, this);
        pending_->addWidget(card);
        pendingCards_.push_back(card);
    }
    pending_->parentWidget()->setVisible(!pendingCards_.empty());

    // Tiles get the same deferred delete as rows, since a tile's own click can lead here. Their
    // layout items are deleted separately below, before new tiles go in.
    for (UploadTile* tile : tiles_) {
        tile->hide();
        tile->deleteLater();
    }
    tiles_.clear();
    while (QLayoutItem* item = cells_->takeAt(0)) delete item;
    for (const Asset& asset : listedAssets(library.listVisibleAssets(), kind_, aiOnly_)) {
        auto* tile = new UploadTile(asset, grid_);
        // The asset is copied into the connection, since the listed vector is a temporary that
        // ends with the loop.
        connect(tile, &UploadTile::clicked, this, [this, asset] {
            editor_.addAssetClip(asset, editor_.getPlayhead(), false);
        });
        connect(tile, &UploadTile::dragStarted, tile, [tile, id = asset.id] {
            DragText::startTextDrag(tile, DragText::assetItem(id));
        });
        connect(tile, &UploadTile::menuRequested, this, [this, asset](QPoint at) {
            QMenu* menu = buildMenu(editor_, asset, this);
            // popup() returns at once, so the menu can't be a local; closing it deletes it,
            // otherwise menus would pile up under the panel until it is destroyed.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        });
        cells_->addWidget(tile);
        tiles_.push_back(tile);
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
    }
    grid_->setVisible(!tiles_.empty());
    grid_->updateGeometry();
}

// Compares id and name pairs with those last shown and rebuilds a list when they differ. Renaming,
// adding, removing or reordering pages rebuilds the page rows; a change inside a page leaves its
// row and buttons in place. Without that test every settled project edit would replace all rows.
void MediaPanel::followProject() {
    if (isRetired(this)) return;
    const Project& project = editor_.getProject();
    std::vector<std::pair<Uuid, std::string>> pages;
    for (const Design& page : project.designs) pages.emplace_back(page.id, page.name);
    if (pages != shownPageNames_ || pageRows_.empty() != pages.empty()) {
        shownPageNames_ = pages;
        clearRows(pages_);
        pageRows_.clear();
        for (const auto& [id, name] : pages) {
            auto* row = new MediaItemRow("paintbrush.pointed.fill", Theme::violet(),
                                         QString::fromStdString(name), DragText::designItem(id), this);
            row->setObjectName(QStringLiteral("pageRow"));
            // The id is copied because the loop variable refers into a local list, and the button
            // outlives this call.
            row->addButton(QStringLiteral("Add"), [this, id = id] { editor_.addDesignToVideo(id, false); });
            row->addButton(QStringLiteral("Overlay"), [this, id = id] { editor_.addDesignToVideo(id, true); });
            pages_->addWidget(row);
            pageRows_.push_back(row);
        }
    }
    std::vector<std::pair<Uuid, std::string>> scenes;
    if (project.scenes) {
        for (const Scene3D& scene : *project.scenes) scenes.emplace_back(scene.id, scene.name);
    }
    if (scenes != shownScenes_) {
        shownScenes_ = scenes;
        clearRows(scenes_);
        sceneRows_.clear();
        for (const auto& [id, name] : scenes) {
            auto* row = new MediaItemRow("cube.transparent.fill", Theme::cyan(),
                                         QString::fromStdString(name), std::nullopt, this);
            row->setObjectName(QStringLiteral("sceneRow"));
            // Editing and placing scenes go through the 3D workspace, which answers until built.
            row->addButton(QStringLiteral("Edit"), [this, id = id] {
                if (UnbuiltViews::answer(editor_.getApp(), UnbuiltView::scene3D)) return;
                editor_.setCurrentSceneID(id);
                editor_.setWorkspace(Workspace::scene3D);
            });
            row->addButton(QStringLiteral("Add"), [this, id = id] {
                if (UnbuiltViews::answer(editor_.getApp(), UnbuiltView::scene3D)) return;
                addSceneToVideo(editor_, id);
            });
            scenes_->addWidget(row);
            sceneRows_.push_back(row);
        }
    }
    // A hidden box also drops out of the panel's column, so an empty section leaves no extra 16
    // point gap.
    scenes_->parentWidget()->setVisible(!sceneRows_.empty());
    pages_->parentWidget()->setVisible(!pageRows_.empty());
}

}  // namespace pelmora
