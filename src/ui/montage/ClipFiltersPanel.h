#pragma once
// The montage's "Filters" panel: for exactly one selected clip that is not a sound, the filter
// strip of its layer and a button that gives the whole main track that clip's look; otherwise
// a line asking for a clip. It follows the selection and the project.

#include <optional>

#include <QWidget>

#include "model/Clip.h"
#include "model/Uuid.h"

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace pelmora {

class ProjectEditor;
class FilterStrip;

class ClipFiltersPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr std::string_view selectHint = "Select a clip in the timeline to apply a filter.";

    explicit ClipFiltersPanel(ProjectEditor& editor, QWidget* parent = nullptr);
    // The clip whose look the panel edits: the one selected clip, unless it is a sound.
    static std::optional<Clip> filteredClip(const ProjectEditor& editor);

    FilterStrip* strip() const { return strip_; }
    QAbstractButton* trackButton() const { return trackButton_; }
    QLabel* hintLabel() const { return hint_; }

private:
    void follow();

    ProjectEditor& editor_;
    QVBoxLayout* rows_;
    std::optional<Uuid> shownClip_;
    bool built_ = false;
    FilterStrip* strip_ = nullptr;
    QAbstractButton* trackButton_ = nullptr;
    QLabel* hint_ = nullptr;
};

}  // namespace pelmora
