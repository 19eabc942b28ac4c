#pragma once
// The montage's "Transitions" panel: the seventeen transition kinds as tiles that show a still
// of their sample and play it while the pointer rests on them; a click gives the selected clip
// that transition. Two buttons crossfade every cut of the main track or remove its transitions.

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include "model/Project.h"
#include "model/TransitionKind.h"
#include "ui/shell/FrameTicker.h"

namespace pelmora {

class ProjectEditor;

class TransitionTile : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int previewHeight = 64;
    using StillRenderer =
        std::function<std::optional<QImage>(const Project& project, double time, double maxSide)>;
    // The renderer of the previews (the composition's stills unless a test replaces it).
    static StillRenderer& stillRenderer();

    TransitionTile(TransitionKind kind, Scheduler& scheduler, QWidget* parent = nullptr);
    TransitionKind kind() const { return kind_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    bool isHovering() const { return hovering_; }
    bool isTicking() const { return ticker_.isRunning(); }
    bool hasPreview() const { return !preview_.isNull(); }
    QSize sizeHint() const override;

    // The pointer comes to rest on the tile or leaves it.
    void setHovering(bool hovering);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void render(double time);

    TransitionKind kind_;
    Scheduler& scheduler_;
    FrameTicker ticker_;
    bool selected_ = false;
    bool hovering_ = false;
    bool stillShown_ = false;
    QImage preview_;
};

class TransitionsPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr std::string_view noClipToast = "Select a clip";

    explicit TransitionsPanel(ProjectEditor& editor, QWidget* parent = nullptr);

    const std::vector<TransitionTile*>& tiles() const { return tiles_; }
    TransitionTile* tile(TransitionKind kind) const;
    QAbstractButton* crossfadeButton() const { return crossfade_; }
    QAbstractButton* removeButton() const { return remove_; }

private:
    void follow();
    void choose(TransitionKind kind);

    ProjectEditor& editor_;
    std::vector<TransitionTile*> tiles_;
    QAbstractButton* crossfade_;
    QAbstractButton* remove_;
};

}  // namespace pelmora
