/*
 * Shows filter controls for the selected clip and rebuilds them when the selection moves to
 * another clip. The editor's settled signal leads to `follow`, which compares the clip's id with
 * the one last shown: the same id just passes the layer to the existing strip, while a new one
 * empties the layout and fills it again.
 */
#include "ui/montage/ClipFiltersPanel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

#include "editor/MontagePanelEdits.h"
#include "ui/image/FilterStrip.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/MontagePanelHost.h"
#include "ui/montage/PanelRows.h"

namespace pelmora {

std::optional<Clip> ClipFiltersPanel::filteredClip(const ProjectEditor& editor) {
    std::optional<Clip> clip = editor.getSelectedClip();
    if (!clip || clip->layer.content.is<LayerContent::Audio>()) return std::nullopt;
    return clip;
}

ClipFiltersPanel::ClipFiltersPanel(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("clipFiltersPanel"));
    retireWithEditor(this, editor_);
    rows_ = MontagePanelHost::makeRows(this);
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::project || field == EditorField::selectedClips) follow();
    });
    follow();
}

void ClipFiltersPanel::follow() {
    if (isRetired(this)) return;
    const std::optional<Clip> clip = filteredClip(editor_);
    const std::optional<Uuid> id = clip ? std::optional<Uuid>(clip->id) : std::nullopt;
    // `built_` is needed because an empty `shownClip_` equals "no clip": without it a panel opened
    // with nothing selected would never get its hint.
    if (built_ && id == shownClip_) {
        // The same clip: the strip follows its layer and keeps a slider that is being dragged.
        if (strip_ && clip) strip_->setLayer(clip->layer);
        return;
    }
    built_ = true;
    shownClip_ = id;
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Deletion waits for the event loop, so the old widget is hidden now to keep it from
            // showing beside its replacement.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // Cleared before the rebuild, so the accessors answer null for whatever the new state does not
    // show.
    strip_ = nullptr;
    trackButton_ = nullptr;
    hint_ = nullptr;
    if (!clip) {
        hint_ = PanelRows::bodyHint(QString::fromUtf8(selectHint.data(), qsizetype(selectHint.size())),
                                    this);
        rows_->addWidget(hint_);
        return;
    }
    strip_ = new FilterStrip(clip->layer, MontagePanelEdits::selectedClipsEditing(editor_), this);
    rows_->addWidget(strip_);
    trackButton_ = PanelRows::quiet(QStringLiteral("Apply this filter to the whole main track"), [this] {
        // The selection is read again at the click, since the layer captured at build time could
        // hold an older filter.
        const std::optional<Clip> selected = filteredClip(editor_);
        if (selected) MontagePanelEdits::applyFilterToMainTrack(editor_, selected->layer.filter);
    }, this);
    rows_->addWidget(trackButton_);
}

}  // namespace pelmora
