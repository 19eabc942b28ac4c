#pragma once
// The montage's "Media" panel: import into the library and onto the timeline; the library's
// videos or pictures (all, or only the AI-made ones) with the generations still running; a
// tile adds its asset to the main track on a click, is dragged onto a lane as "asset:" and its
// id, and has a menu; the project's design pages become clips; the 3D scenes are listed.

#include <optional>
#include <vector>

#include <QWidget>

#include "model/Asset.h"
#include "state/MediaLibrary.h"

class QAbstractButton;
class QMenu;
class QVBoxLayout;

namespace pelmora {

class ProjectEditor;
class AdaptiveGrid;
class Chip;
class PendingCard;
class SegmentedControl;
class UploadTile;

class MediaPanel : public QWidget {
    Q_OBJECT

public:
    explicit MediaPanel(ProjectEditor& editor, QWidget* parent = nullptr);

    // The assets listed for a kind and filter, in library order.
    static std::vector<Asset> listedAssets(const std::vector<Asset>& visible, AssetKind kind,
                                           bool aiOnly);
    static std::vector<PendingGeneration> listedPending(const std::vector<PendingGeneration>& pending,
                                                        AssetKind kind);
    // A tile's menu, its actions wired to the editor.
    static QMenu* buildMenu(ProjectEditor& editor, const Asset& asset, QWidget* parent);

    AssetKind kind() const { return kind_; }
    bool aiOnly() const { return aiOnly_; }
    void setKind(AssetKind kind);
    void setAIOnly(bool aiOnly);
    // Asks for files and imports the chosen ones (nothing when the dialog is cancelled).
    void importMedia();

    SegmentedControl* kindPicker() const { return kindPicker_; }
    Chip* allChip() const { return allChip_; }
    Chip* aiChip() const { return aiChip_; }
    QAbstractButton* importButton() const { return importButton_; }
    const std::vector<UploadTile*>& tiles() const { return tiles_; }
    const std::vector<PendingCard*>& pendingCards() const { return pendingCards_; }
    const std::vector<QWidget*>& pageRows() const { return pageRows_; }
    const std::vector<QWidget*>& sceneRows() const { return sceneRows_; }

private:
    void followLibrary();
    void followProject();
    void clearRows(QVBoxLayout* layout);

    ProjectEditor& editor_;
    AssetKind kind_ = AssetKind::video;
    bool aiOnly_ = false;
    QAbstractButton* importButton_;
    SegmentedControl* kindPicker_;
    Chip* allChip_;
    Chip* aiChip_;
    QVBoxLayout* pending_;
    QWidget* grid_;
    AdaptiveGrid* cells_;
    QVBoxLayout* pages_;
    QVBoxLayout* scenes_;
    std::vector<UploadTile*> tiles_;
    std::vector<PendingCard*> pendingCards_;
    std::vector<QWidget*> pageRows_;
    std::vector<QWidget*> sceneRows_;
    std::vector<std::pair<Uuid, std::string>> shownPageNames_;
    std::vector<std::pair<Uuid, std::string>> shownScenes_;
};

}  // namespace pelmora
