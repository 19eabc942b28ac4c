#pragma once
// The design workspace's "Uploads" side panel: the media library one kind at a time, narrowed
// by where the media came from, with the AI generations still running; a tile puts its asset
// in the open project and has a menu of the other uses. Files come in from the dialog, a drop
// or the clipboard; the copy and probe of an import run on the worker pool.
//
// The view state (kind, filter, drop highlight) starts over each time the panel is built; every
// project change goes through a named editor operation.

#include <filesystem>
#include <vector>

#include <QWidget>

#include "model/Asset.h"
#include "state/MediaLibrary.h"

class QLabel;
class QMenu;
class QVBoxLayout;

namespace pelmora {

class ProjectEditor;
class AppModel;
class Chip;
class PendingCard;
class PrimaryButton;
class SegmentedControl;
class UploadGrid;

class UploadsPanel : public QWidget {
    Q_OBJECT

public:
    enum Filter { all = 0, ai = 1, imported = 2, stock = 3 };

    UploadsPanel(AppModel& app, ProjectEditor& editor, QWidget* parent = nullptr);
    // The panel for the editor of an application model; none for an editor without one.
    static QWidget* make(ProjectEditor& editor, QWidget* parent);

    // Whether an asset passes a provenance filter.
    static bool passesFilter(const Asset& asset, int filter);
    // The assets shown for a kind and filter, in library order.
    static std::vector<Asset> filteredAssets(const std::vector<Asset>& visible, AssetKind kind,
                                             int filter);
    // The empty state's line for a filter.
    static QString emptyText(int filter);

    AssetKind kind() const { return kind_; }
    int filter() const { return filter_; }
    bool isDropping() const { return dropping_; }
    void setKind(AssetKind kind);
    void setFilter(int filter);

    // A click on a tile, and "Add to page".
    void use(const Asset& asset);
    // A tile's menu, its entries wired to the editor and the library.
    QMenu* buildMenu(const Asset& asset, QWidget* parent);
    // The header's "more" menu.
    QMenu* buildMoreMenu(QWidget* parent);
    // "Import files": the dialog, then the import of what was chosen.
    void chooseFiles();
    // Imports files into the library (the dialog's and a drop's), off the main thread.
    void importFiles(std::vector<std::filesystem::path> files);

    UploadGrid* grid() const { return grid_; }
    PrimaryButton* importButton() const { return importButton_; }
    SegmentedControl* kindPicker() const { return kindPicker_; }
    const std::vector<Chip*>& chips() const { return chips_; }
    const std::vector<PendingCard*>& pendingCards() const { return pendingCards_; }
    // The empty state (shown or not).
    QWidget* emptyState() const { return empty_; }
    QWidget* moreButton() const { return more_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void followLibrary();
    void showPending();
    void setDropping(bool dropping);

    AppModel& app_;
    ProjectEditor& editor_;
    AssetKind kind_ = AssetKind::image;
    int filter_ = all;
    bool dropping_ = false;
    PrimaryButton* importButton_;
    QWidget* more_;
    SegmentedControl* kindPicker_;
    std::vector<Chip*> chips_;
    QVBoxLayout* pendingColumn_;
    std::vector<PendingCard*> pendingCards_;
    std::vector<PendingGeneration> shownPending_;
    QWidget* empty_;
    QLabel* emptyLabel_;
    UploadGrid* grid_;
    QWidget* highlight_;
    // The editor went (another project opened): the panel changes nothing more.
    bool editorGone_ = false;
};

}  // namespace pelmora
