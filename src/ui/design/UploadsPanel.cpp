/*
 * Shows the library's assets of one kind and one provenance, and sends the chosen ones to the
 * editor. The kind picker, the filter chips and the library's signals all end in followLibrary(),
 * which filters again, refills the grid, updates the pending cards and decides whether the empty
 * state shows. An import is only started here; its assets come back through the library's change
 * signal. The editor can be destroyed before the panel, so direct uses of it test editorGone_
 * first, and menu entries hold a guarded pointer.
 */
#include "ui/design/UploadsPanel.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "cloud/CommunityLibrary.h"
#include "editor/LibraryImports.h"
#include "editor/ProjectEditor.h"
#include "platform/core/Task.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/design/UploadGrid.h"
#include "ui/kit/ActionMenu.h"
#include "ui/kit/Controls.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/DroppedFiles.h"
#include "ui/shell/PendingCard.h"
#include "ui/shell/UploadTile.h"

namespace pelmora {

namespace {

// The order must match the picker's titles: the picker's index is used directly as an index here,
// and setKind() searches the array for the way back.
constexpr AssetKind uploadKinds[] = {AssetKind::image, AssetKind::video, AssetKind::audio};

// The tray symbol over the empty state's line.
class UploadsEmptySymbol : public QWidget {
public:
    explicit UploadsEmptySymbol(QWidget* parent) : QWidget(parent) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawSymbol(p, "tray.and.arrow.down", QRectF(rect()).adjusted(3, 3, -3, -3),
                   Theme::textTertiary());
    }
};

// The dashed frame shown while files hover over the panel.
class UploadsDropHighlight : public QWidget {
public:
    explicit UploadsDropHighlight(QWidget* parent) : QWidget(parent) {
        // The frame covers the whole panel when shown, so the mouse has to reach the widgets
        // beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("uploadsDropHighlight"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Theme::cyan(), 2);
        pen.setDashPattern({3, 2});  // 6 on and 4 off, in units of the pen's width
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(7, 7, -7, -7), 12, 12);
    }
};

// Holds the primary button so its capsule, not its glow room, fills the row's height.
class UploadsButtonHolder : public QWidget {
public:
    UploadsButtonHolder(PrimaryButton* button, QWidget* parent) : QWidget(parent), button_(button) {
        // The button was created as a child of the panel. It is in no layout, so resizeEvent()
        // alone places it.
        button_->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int room = int(PrimaryButton::glowRoom);
        // The button reaches past the holder by the glow room on all four sides, which leaves the
        // capsule inside it at the holder's own size.
        button_->setGeometry(rect().adjusted(-room, -room, room, room));
    }

private:
    PrimaryButton* button_;
};

}  // namespace

QWidget* UploadsPanel::make(ProjectEditor& editor, QWidget* parent) {
    // The cast gives null when the editor belongs to another kind of application object, so
    // callers must expect no panel.
    auto* app = dynamic_cast<AppModel*>(&editor.getApp());
    return app ? new UploadsPanel(*app, editor, parent) : nullptr;
}

bool UploadsPanel::passesFilter(const Asset& asset, int filter) {
    switch (filter) {
        case ai:
            return isAICreation(asset.origin);
        case imported:
            return std::holds_alternative<AssetOrigin::Imported>(asset.origin.value);
        case stock:
            // Elements count as stock, so they appear under that chip too.
            return std::holds_alternative<AssetOrigin::Stock>(asset.origin.value) ||
                   std::holds_alternative<AssetOrigin::Element>(asset.origin.value);
        // Takes in "all" and also any number outside the enum, so an unknown filter hides nothing.
        default:
            return true;
    }
}

std::vector<Asset> UploadsPanel::filteredAssets(const std::vector<Asset>& visible, AssetKind kind,
                                                int filter) {
    // Holds copies, so the result does not depend on the list it was taken from.
    std::vector<Asset> kept;
    for (const Asset& asset : visible)
        if (asset.kind == kind && passesFilter(asset, filter)) kept.push_back(asset);
    return kept;
}

QString UploadsPanel::emptyText(int filter) {
    return filter == ai ? QStringLiteral("Your AI creations land here.")
                        : QStringLiteral("Drop files here.");
}

UploadsPanel::UploadsPanel(AppModel& app, ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), app_(app), editor_(editor) {
    setObjectName(QStringLiteral("uploadsPanel"));
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    importButton_ = new PrimaryButton(QStringLiteral("Import files"), this);
    importButton_->setFont(makeInterfaceFont(13, QFont::DemiBold));
    connect(importButton_, &QAbstractButton::clicked, this, &UploadsPanel::chooseFiles);
    auto* holder = new UploadsButtonHolder(importButton_, this);
    holder->setFixedHeight(38);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->addWidget(holder, 1);
    auto* more = new IconButton("ellipsis", QStringLiteral("More"), {}, this);
    more->setFixedSize(30, 38);
    connect(more, &QAbstractButton::clicked, this, [this, more] {
        QMenu* menu = buildMoreMenu(this);
        // popup() returns at once while the menu is still open, so the menu has to free itself on
        // closing. Each click builds a new one from the current state.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
    more_ = more;
    header->addWidget(more);
    column->addLayout(header);

    kindPicker_ = new SegmentedControl(
        SegmentedControl::titled({QStringLiteral("Images"), QStringLiteral("Videos"),
                                  QStringLiteral("Audio")}),
        0, [this](int index) { setKind(uploadKinds[index]); }, this);
    column->addWidget(kindPicker_);

    auto* chipRow = new QHBoxLayout();
    chipRow->setSpacing(6);
    // The positions are the values of Filter (0 all, 1 ai, 2 imported, 3 stock): the loop below
    // passes the index straight to setFilter(), so the two orders must stay the same.
    const QString titles[] = {QStringLiteral("All"), QStringLiteral("✦ AI"),
                              QStringLiteral("Imported"), QStringLiteral("Stock")};
    for (int value = 0; value < 4; ++value) {
        auto* chip = new Chip(titles[value], value == filter_, [this, value] { setFilter(value); }, this);
        chipRow->addWidget(chip);
        chips_.push_back(chip);
    }
    chipRow->addStretch(1);
    column->addLayout(chipRow);

    auto* pending = new QWidget(this);
    pendingColumn_ = new QVBoxLayout(pending);
    pendingColumn_->setContentsMargins(0, 0, 0, 0);
    pendingColumn_->setSpacing(8);
    column->addWidget(pending);

    empty_ = new QWidget(this);
    empty_->setObjectName(QStringLiteral("uploadsEmptyState"));
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(0, 40, 0, 0);
    emptyColumn->setSpacing(8);
    emptyColumn->addWidget(new UploadsEmptySymbol(empty_), 0, Qt::AlignHCenter);
    emptyLabel_ = makeLabel(emptyText(filter_), Theme::body(), Theme::textSecondary(), empty_);
    emptyLabel_->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyLabel_);
    column->addWidget(empty_);

    grid_ = new UploadGrid(this);
    connect(grid_, &UploadGrid::assetClicked, this, [this](const Asset& asset) { use(asset); });
    connect(grid_, &UploadGrid::menuRequested, this, [this](const Asset& asset, QPoint at) {
        // Built for this asset at the moment of the request, and freed when it closes.
        QMenu* menu = buildMenu(asset, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    column->addWidget(grid_, 1);
    // Once the grid is hidden, this spacer can take up the spare height below the other rows.
    column->addStretch(0);

    // Kept out of the layout so that it can lie over everything else; setDropping() gives it its
    // size.
    highlight_ = new UploadsDropHighlight(this);
    highlight_->hide();

    // After this signal editor_ refers to an object that is gone. Setting the flag is what stops
    // later clicks, menus and drops from touching it.
    connect(&editor_, &QObject::destroyed, this, [this] {
        editorGone_ = true;
        hide();
    });
    MediaLibrary& library = app_.getLibrary();
    connect(&library, &MediaLibrary::assetsChanged, this, &UploadsPanel::followLibrary);
    connect(&library, &MediaLibrary::pendingChanged, this, &UploadsPanel::followLibrary);
    // Fills the panel for the first time, since the signals report only later changes.
    followLibrary();
}

void UploadsPanel::setKind(AssetKind kind) {
    // kind_ is set before the picker is told, so if the picker reports the change back to this
    // method, that second call ends here.
    if (kind == kind_) return;
    kind_ = kind;
    // Brings the picker in line when the kind was set from code and not by a click on it.
    for (int i = 0; i < 3; ++i)
        if (uploadKinds[i] == kind) kindPicker_->setSelected(i);
    followLibrary();
}

void UploadsPanel::setFilter(int filter) {
    filter_ = filter;
    // Exactly the chip at the filter's index is selected. This also runs when the filter is
    // unchanged, so a second click on the same chip leaves it selected.
    for (std::size_t i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(int(i) == filter);
    emptyLabel_->setText(emptyText(filter_));
    followLibrary();
}

void UploadsPanel::followLibrary() {
    const MediaLibrary& library = app_.getLibrary();
    // The whole list is replaced on each change; thumbnails already in the grid's cache are found
    // again by id.
    grid_->assets().setAssets(filteredAssets(library.listVisibleAssets(), kind_, filter_));
    showPending();
    // Pending work of any kind keeps the empty state away.
    const bool empty = grid_->assets().assets().empty() && library.pending().empty();
    // With no images and one video still generating, the Images view shows neither the empty state
    // nor the grid.
    empty_->setVisible(empty);
    grid_->setVisible(!grid_->assets().assets().empty());
}

void UploadsPanel::showPending() {
    std::vector<PendingGeneration> shown;
    // Only work of the chosen kind gets a card, so changing the kind can change the cards with no
    // change in the library.
    for (const PendingGeneration& p : app_.getLibrary().pending())
        if (p.kind == kind_) shown.push_back(p);
    // followLibrary() also runs for asset and filter changes. An equal list keeps its cards
    // instead of building them anew.
    if (shown == shownPending_ && pendingCards_.size() == shown.size()) return;
    shownPending_ = shown;
    for (PendingCard* card : pendingCards_) {
        // deleteLater() acts only once control is back in the event loop, so the old cards are
        // hidden now and do not show among the new ones.
        card->hide();
        card->deleteLater();
    }
    // Emptying the layout deletes its items, not the card widgets, which are already due for
    // deletion.
    pendingCards_.clear();
    while (QLayoutItem* item = pendingColumn_->takeAt(0)) delete item;
    for (const PendingGeneration& p : shown) {
        auto* card = new PendingCard(p, pendingColumn_->parentWidget());
        pendingColumn_->addWidget(card);
        pendingCards_.push_back(card);
        card->show();
    }
    // A hidden container takes no room in the panel's column.
    pendingColumn_->parentWidget()->setVisible(!pendingCards_.empty());
}

void UploadsPanel::use(const Asset& asset) {
    if (editorGone_) return;
    // Sound has no place on the page, so it becomes a clip, and a toast tells the user where it
    // went.
    if (asset.kind == AssetKind::audio) {
        editor_.addAssetClip(asset, std::nullopt, false);
        editor_.getApp().showToast("Sound added to the video", Toast::Style::success);
        return;
    }
    // Videos take this path as well as images: only audio is treated apart.
    editor_.addImageLayer(asset, std::nullopt, false);
}

QMenu* UploadsPanel::buildMenu(const Asset& asset, QWidget* parent) {
    auto* menu = new ActionMenu(parent);
    // The entries run later, when the editor may be gone; the pointer is null by then and they do
    // nothing. They capture the asset by value because the library's list may change while the
    // menu is open.
    const QPointer<ProjectEditor> editor(editorGone_ ? nullptr : &editor_);
    menu->addAction(QStringLiteral("Add to page"), this, [this, asset] { use(asset); });
    menu->addAction(QStringLiteral("Add to video"), this, [editor, asset] {
        if (editor) editor->addAssetClip(asset, std::nullopt, false);
    });
    if (asset.kind == AssetKind::image) {
        // Read while the menu is built, and only the id is kept: the entry replaces the layer
        // selected at that moment, even if the selection changes before the click.
        const std::optional<Layer> selected =
            editorGone_ ? std::nullopt : editor_.getSelectedLayer();
        if (selected && selected->isImageLayer()) {
            const Uuid layerID = selected->id;
            menu->addAction(QStringLiteral("Replace selected image"), this, [editor, layerID, asset] {
                if (editor) replaceLayerPicture(*editor, layerID, asset);
            });
        }
        // Offered only for images made by AI and not shared yet; videos and audio never reach this
        // test.
        if (!asset.isShared && isAICreation(asset.origin)) {
            menu->addAction(QStringLiteral("Share with the community"), this,
                            [asset] { CommunityLibrary::shared().enqueue({asset}); });
        }
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Show in File Manager"), this, [this, asset] {
        // An asset for which no path is returned leaves the entry without effect.
        if (const std::optional<std::filesystem::path> file = MediaLibrary::makeAssetURL(asset))
            Desktop::revealItemOrTell(*file, [this](const std::string& text) {
                app_.showToast(text, Toast::Style::info);
            });
    });
    // The id is enough here. The library is reached through the application, so this entry works
    // even after the editor is gone.
    QAction* trash = menu->addAction(QStringLiteral("Move to Trash"), this, [this, id = asset.id] {
        app_.getLibrary().trashAssets({id});
    });
    ActionMenu::markDestructive(trash);
    return menu;
}

QMenu* UploadsPanel::buildMoreMenu(QWidget* parent) {
    auto* menu = new ActionMenu(parent);
    // Null from the start if the editor has already gone, in which case both entries do nothing.
    const QPointer<ProjectEditor> editor(editorGone_ ? nullptr : &editor_);
    menu->addAction(QStringLiteral("Record my voice…"), this, [editor] {
        if (!editor) return;
        // Voice-overs are recorded in the montage's audio panel.
        editor->setWorkspace(Workspace::montage);
        editor->setMontagePanel(MontagePanel::audio);
    });
    menu->addAction(QStringLiteral("Paste from clipboard"), this, [editor] {
        if (editor) editor->paste();
    });
    return menu;
}

void UploadsPanel::chooseFiles() {
    OpenPanelRequest request;
    request.title = "Import files";
    request.multiple = true;
    // Narrows the dialog only: dropped files reach importFiles() without passing this list.
    request.filters = {
        "Media (*.png *.jpg *.jpeg *.heic *.heif *.gif *.webp *.bmp *.tif *.tiff *.svg *.mp4 *.mov "
        "*.m4v *.webm *.mkv *.avi *.mp3 *.m4a *.wav *.aac *.aif *.aiff *.flac *.ogg)",
    };
    // The answer may come after the panel was closed, so the callback checks that it still exists.
    const QPointer<UploadsPanel> self(this);
    Desktop::chooseFiles(window(), request, [self](std::vector<std::filesystem::path> files) {
        // A cancelled dialog imports nothing.
        if (files.empty() || !self) return;
        self->importFiles(std::move(files));
    });
}

void UploadsPanel::importFiles(std::vector<std::filesystem::path> files) {
    // Drops arrive here unchecked, so an empty list has to be stopped at this point too. The flag
    // is tested before a pointer is made from editor_, which must not be done once the editor is
    // destroyed.
    if (files.empty() || editorGone_) return;
    // The new assets appear as the library's list changes; the result is not used.
    startTask(importIntoLibrary(QPointer<ProjectEditor>(&editor_), std::move(files)));
}

void UploadsPanel::setDropping(bool dropping) {
    dropping_ = dropping;
    // No layout resizes the frame, so it takes the panel's current size each time, and it is
    // raised over its siblings.
    highlight_->setGeometry(rect());
    highlight_->setVisible(dropping);
    highlight_->raise();
}

void UploadsPanel::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    // Qt delivers the later move and drop events only if the enter event was accepted.
    event->acceptProposedAction();
    setDropping(true);
}

void UploadsPanel::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void UploadsPanel::dragLeaveEvent(QDragLeaveEvent*) { setDropping(false); }

void UploadsPanel::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the frame is taken away here, before the early
    // return.
    setDropping(false);
    if (!event->mimeData()->hasUrls()) return;
    // Accepted at once; a drop of nothing importable (web links too) changes nothing.
    event->acceptProposedAction();
    importFiles(localDroppedFiles(event->mimeData()));
}

}  // namespace pelmora
