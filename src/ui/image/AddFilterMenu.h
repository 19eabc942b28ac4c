#pragma once
// "Add": a plus and its title that opens, at once on a press, one submenu per group of filter
// kinds ("Blur" … "Pixelate"), each kind by its display name. Choosing one adds a filter of
// that kind to every selected layer of the current page that can carry one
// (ProjectEditor::addSmartFilter), not only to the layer an editor shows.

#include <QPointer>
#include <QToolButton>

#include "model/SmartFilter.h"

class QAction;
class QMenu;

namespace pelmora {

class ProjectEditor;

class AddFilterMenu : public QToolButton {
    Q_OBJECT

public:
    static constexpr double symbolSize = 14;
    static constexpr int height = 24;

    explicit AddFilterMenu(ProjectEditor& editor, QWidget* parent = nullptr);

    QMenu* popup() const { return menu(); }
    // The action of a kind in its submenu.
    QAction* action(SmartFilterKind kind) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ProjectEditor> editor_;
};

}  // namespace pelmora
