#pragma once
// The base editor's "Transition in" for a clip of the main track: "None" and one chip per kind
// of transition. A choice reaches the shown clip, or with several clips selected every selected
// clip of the main track but its first.

#include <optional>
#include <vector>

#include <QWidget>

#include "model/Clip.h"

namespace pelmora {

class Chip;
class ProjectEditor;

class TransitionSection : public QWidget {
    Q_OBJECT

public:
    TransitionSection(ProjectEditor& editor, const Clip& clip, QWidget* parent = nullptr);
    void refresh(const Clip& clip);

    // "None" first, then the seventeen kinds in their order.
    const std::vector<Chip*>& chips() const { return chips_; }

private:
    void choose(std::optional<TransitionKind> kind);

    ProjectEditor& editor_;
    Clip clip_;
    std::vector<Chip*> chips_;
};

}  // namespace pelmora
