#pragma once
// The centre of the design workspace: the current page on the stage at the editor's zoom, in an
// area that scrolls both ways; fits the page when first shown, when asked (`fitRequest`) and when
// another page becomes current, and again on every resize (a column opening, the window) for as
// long as the zoom is still the fitted one; zooms with the pinch; takes the canvas keys;
// clears the selection on a click beside the page; takes dropped files; lays the rulers over
// its top-left corner while they are on. All lasting state is the editor's.

#include <optional>
#include <vector>

#include <QWidget>

#include "ui/design/CanvasGeometry.h"

class QScrollArea;

namespace pelmora {

class ProjectEditor;
enum class EditorField;
class PageView;
class RulersOverlay;

class DesignCanvas : public QWidget {
    Q_OBJECT

public:
    explicit DesignCanvas(ProjectEditor& editor, QWidget* parent = nullptr);
    ~DesignCanvas() override;

    // The extra snap lines of the page on screen (page points), written by the page view.
    static std::vector<double>& extraSnapX();
    static std::vector<double>& extraSnapY();
    // Snapping against the page, the extra lines and the candidates.
    static SnapResult snap(const std::vector<Rect>& candidates, const Rect& moving, double pageWidth,
                           double pageHeight, double threshold);
    static SnapResult snapEdges(const std::vector<Rect>& candidates, const Rect& frame, double hx,
                                double hy, double pageWidth, double pageHeight, double threshold);

    // Fits the current page into `available` points within `margins` (nothing at 50 or less
    // either way).
    static void fit(ProjectEditor& editor, Size available, CanvasMargins margins = {});
    // Ends inline text editing, clears the selection and closes the photo editor.
    static void deselect(ProjectEditor& editor);
    // The canvas keys; answers whether the key was handled. `text` is the press's characters.
    static bool handleKey(ProjectEditor& editor, int key, const QString& text,
                          Qt::KeyboardModifiers modifiers);

    ProjectEditor& editor() const { return editor_; }
    PageView* pageView() const { return page_; }
    QScrollArea* scrollArea() const { return scroll_; }
    RulersOverlay* rulers() const { return rulers_; }
    // The visible canvas area's size, as last measured.
    Size viewport() const { return viewport_; }
    std::optional<double> magnifyStart() const { return magnifyStart_; }
    // The room the floating bars take at the top and bottom: a fitted page keeps clear of it,
    // and a page still fitted fits again when it changes.
    void setMargins(CanvasMargins margins);
    CanvasMargins margins() const { return margins_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(EditorField field);
    // Lays the content and the page out for the zoom and the viewport, then syncs the page.
    void layoutPage();
    void syncPage();
    // Fits the page into the viewport and remembers the zoom it fitted.
    void fitNow();
    bool pinch(QEvent* event);

    ProjectEditor& editor_;
    QScrollArea* scroll_;
    QWidget* content_;
    PageView* page_;
    RulersOverlay* rulers_;
    Size viewport_;
    CanvasMargins margins_;
    std::optional<double> magnifyStart_;
    // The zoom of the last fit; a resize fits again while the editor's zoom is still this one.
    std::optional<double> fittedZoom_;
    double magnification_ = 1;
    bool shown_ = false;
    bool laying_ = false;
    bool editorGone_ = false;
};

// The rulers along the top and left of the canvas viewport, graduated in page units and
// following the page's place and zoom; dragging out of one makes a guide.
class RulersOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr double thickness = 18;
    RulersOverlay(ProjectEditor& editor, QWidget* parent);

    // The new guide being dragged: its axis and on-screen position across the ruler.
    struct Dragging {
        PageGuide::Axis axis;
        double position;
    };
    const std::optional<Dragging>& dragging() const { return dragging_; }
    QWidget* topRuler() const { return top_; }
    QWidget* leftRuler() const { return left_; }

    void place(QRect viewport);
    // Shows or hides the strips that take the drags with it.
    void setVisible(bool visible) override;
    // A drag out of a ruler: its change and its end (positions in the overlay's coordinates).
    void dragChanged(PageGuide::Axis axis, QPointF at);
    void dragEnded(PageGuide::Axis axis, QPointF at);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProjectEditor& editor_;
    QWidget* top_;
    QWidget* left_;
    std::optional<Dragging> dragging_;
};

}  // namespace pelmora
