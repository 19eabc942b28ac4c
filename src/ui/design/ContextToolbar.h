#pragma once
// The floating capsule over the design canvas that changes the selected layers of the page:
// the controls of the one selected layer's kind (or the count and "Align" for several), then
// transparency, flips, stacking and alignment, lock, duplicate and delete. It keeps no state:
// it is built anew from the editor after every change of the project, the selection or the
// inline editing, but never while one of its menus or colour panels is open (the rebuild waits
// until it closes). It slides in from the top edge and fades in, and leaves the same way.

#include <optional>
#include <vector>

#include <QRect>
#include <QWidget>

#include "model/Layer.h"

class QHBoxLayout;

namespace pelmora {

class ProjectEditor;
enum class EditorField;

class ContextToolbar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 42;
    static constexpr int sidePadding = 14;
    static constexpr int spacing = 8;
    static constexpr int topGap = 10;
    static constexpr int slideMs = 220;

    explicit ContextToolbar(ProjectEditor& editor, QWidget* parent = nullptr);

    // Whether the bar shows for the editor as it is now.
    static bool shouldShow(const ProjectEditor& editor);

    // Builds the bar now (unless a menu of it is open: then when it closes).
    void rebuild();
    // The area the bar is centred in, at its top (the workspace's canvas area, in the parent's
    // coordinates).
    void setAnchor(const QRect& area);
    // Shown, or sliding in; false once it has left or is leaving.
    bool isShowing() const { return showing_; }
    // How many times the bar's content was built.
    int buildCount() const { return builds_; }
    // The current row of controls.
    QWidget* row() const { return row_; }
    // The "…" button that holds the controls the bar let go in a narrow canvas (hidden while
    // everything fits).
    QWidget* moreButton() const { return more_; }
    // The widest the bar may be: the anchor's width less 10 points on each side.
    int room() const;

signals:
    // The bar came, went or changed its width after a rebuild: the host places its bars again.
    void reshaped();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(EditorField field);
    void scheduleRebuild();
    bool hasOpenPopup() const;
    void buildRow(const std::vector<Layer>& layers);
    QWidget* buildKindPart(const Layer& layer, QWidget* parent);
    void place();
    // Gives way to a narrow anchor: titles become symbols, then the least used controls go,
    // one by one, into the "…" menu.
    void fitRow();
    // Fits the bar again when its row asks for another width.
    void refitRow();
    void slide(bool in);

    ProjectEditor& editor_;
    QWidget* row_ = nullptr;
    QWidget* more_ = nullptr;
    // The controls that may leave for the "…" menu, in the order they leave.
    std::vector<QWidget*> spare_;
    QRect anchor_;
    double slide_ = 0;  // 0 away above the top edge, 1 in place
    bool showing_ = false;
    bool queued_ = false;
    bool pending_ = false;
    bool editorGone_ = false;
    int builds_ = 0;
};

}  // namespace pelmora
