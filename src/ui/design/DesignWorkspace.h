#pragma once
// The design side of the open project, a row padded 8 points on the workspace's deep
// background: the dock, the left column (the photo editor while its picture is the one
// selected layer, else the chosen side panel, 330 wide), the centre, and the Pro panel
// (304 wide) while it is on. The centre is the page canvas clipped to continuous corners of
// radius 16, the refine panel over its top-left while a cut-out is refined, and the floating
// bars: the context toolbar and the selection's action bar at the top, the prompt bar and the
// pages bar at the bottom. The bars are children of the workspace placed over the canvas, so
// the canvas takes every click between them. Columns slide in and out over 0.28 s with a
// painted fade; the refine panel closes when the selection stops holding its layer.
//
// The workspace keeps no state of the project: every decision reads the editor. A field that
// asks for a view not installed (WorkspaceSlots) is put back at once with that view's toast.

#include <optional>

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;
enum class EditorField;
class ContextToolbar;
class DesignCanvas;
class DesignDock;
class FloatingColumn;
class PagesBar;

class DesignWorkspace : public QWidget {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 16;
    static constexpr int padding = 8;
    static constexpr int gap = 8;
    static constexpr int leftWidth = 330;
    static constexpr int proWidth = 304;
    static constexpr int slideMs = 280;

    // Where the pieces stand in a workspace of `size`, with the columns shown by these
    // fractions (0 out, 1 in; sliding between).
    struct Layout {
        QRect dock;
        QRect left;
        QRect centre;
        QRect pro;
    };
    static Layout layoutFor(QSize size, double leftShown, double proShown);

    // What shows in the left column.
    enum class Left { none, panel, photoEditor };
    static Left leftFor(const ProjectEditor& editor);
    static bool proFor(const ProjectEditor& editor);

    explicit DesignWorkspace(ProjectEditor& editor, QWidget* parent = nullptr);

    DesignCanvas* canvas() const { return canvas_; }
    ContextToolbar* contextToolbar() const { return toolbar_; }
    DesignDock* dock() const { return dock_; }
    PagesBar* pagesBar() const { return pages_; }
    // The left column's view (the panel host or the photo editor) and the Pro panel while
    // they show; the installed bars and the refine panel.
    QWidget* leftView() const;
    QWidget* proView() const;
    Left shownLeft() const { return leftKind_; }
    QWidget* selectionActions() const { return selectionActions_; }
    QWidget* promptBar() const { return promptBar_; }
    QWidget* refinePanel() const { return refine_; }
    const Layout& placement() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow(EditorField field);
    void followColumns();
    void followRefine();
    void slide(const char* slot, double& shown, double to, QPointer<FloatingColumn> leaving);
    void place();

    ProjectEditor& editor_;
    DesignDock* dock_;
    DesignCanvas* canvas_;
    ContextToolbar* toolbar_;
    PagesBar* pages_;
    QPointer<QWidget> selectionActions_;
    QPointer<QWidget> promptBar_;
    QPointer<QWidget> refine_;
    std::optional<Uuid> refineFor_;
    QPointer<FloatingColumn> left_;
    QPointer<FloatingColumn> leftLeaving_;
    Left leftKind_ = Left::none;
    QPointer<FloatingColumn> pro_;
    QPointer<FloatingColumn> proLeaving_;
    double leftShown_ = 0;
    // A swap between the photo editor and a panel: the new column moves in from the leading
    // edge over the old one, which fades.
    double leftSwapShown_ = 1;
    double proShown_ = 0;
    double refineShown_ = 0;
    Layout layout_;
    bool sized_ = false;
    bool closingLeft_ = false;
    bool editorGone_ = false;
};

}  // namespace pelmora
