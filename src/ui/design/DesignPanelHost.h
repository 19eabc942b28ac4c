#pragma once
// The content of the column beside the design dock: the view of the chosen side panel, made
// afresh for the editor each time the panel changes (so its search texts and filters start
// over). A panel whose view is not installed yet shows its title and one line saying what will
// appear there. The workspace gives the host its width and its panel surface.

#include <QPointer>
#include <QWidget>

#include "editor/EditorTools.h"

namespace pelmora {

class ProjectEditor;

class DesignPanelHost : public QWidget {
    Q_OBJECT

public:
    DesignPanelHost(ProjectEditor& editor, DesignPanel panel, QWidget* parent = nullptr);

    DesignPanel panel() const { return panel_; }
    // Shows another panel (its view made afresh); nothing when it is the one shown.
    void setPanel(DesignPanel panel);
    // The installed panel's view, or none.
    QWidget* content() const { return content_; }
    // The line shown while the panel has no view.
    QString emptyLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();

    ProjectEditor& editor_;
    DesignPanel panel_;
    QPointer<QWidget> content_;
};

}  // namespace pelmora
