#pragma once
// The move tool's bar in the Pro panel: whether a click on the canvas selects the layer or the
// outermost group that holds it.

#include <QPointer>

#include "ui/image/ProOptionBar.h"

namespace pelmora {

class ProjectEditor;
class SegmentedControl;

class MoveOptions : public ProOptionBar {
    Q_OBJECT

public:
    static constexpr int pickerWidth = 130;

    explicit MoveOptions(ProjectEditor& editor, QWidget* parent = nullptr);
    SegmentedControl* picker() const { return picker_; }

private:
    QPointer<ProjectEditor> editor_;
    SegmentedControl* picker_;
};

}  // namespace pelmora
