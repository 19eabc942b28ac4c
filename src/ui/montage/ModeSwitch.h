#pragma once
// The small controls of the editor's bars: the segmented switch between the workspaces (which
// only shows a mode and reports a choice), the switch bound to the open editor's workspace,
// and the square symbol button that brightens under the pointer.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include "model/Workspace.h"

namespace pelmora {

class ProjectEditor;

// A 30 × 30 symbol button: primary text colour, dim while disabled; a faint rounded fill
// while the pointer is over it and it is enabled.
class IconButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int side = 30;

    IconButton(std::string symbol, const QString& help, std::function<void()> action,
               QWidget* parent = nullptr);
    QSize sizeHint() const override { return {side, side}; }
    bool isHovering() const { return hovering_; }
    const std::string& symbol() const { return symbol_; }
    void setSymbol(std::string symbol);
    // The symbol's colour while enabled; the primary text colour when none is set.
    void setTint(std::optional<QColor> tint);
    std::optional<QColor> tint() const { return tint_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::string symbol_;
    std::optional<QColor> tint_;
    bool hovering_ = false;
};

// A capsule with one segment per workspace ("Design", "Video", and "3D" when included). The
// highlight follows `mode` only: a choice the owner refuses leaves the old one lit.
class ModeSwitch : public QWidget {
    Q_OBJECT

public:
    static constexpr double padding = 3;
    static constexpr double spacing = 2;
    static constexpr double segmentHeight = 30;
    static constexpr int slideMs = 300;

    struct Segment {
        Workspace mode;
        const char* label;
        const char* symbol;
        int digit;
    };
    // The segments in their order.
    static const std::vector<Segment>& segments();

    ModeSwitch(Workspace mode, bool shortcuts, bool includes3D,
               std::function<void(Workspace)> select, QWidget* parent = nullptr);

    Workspace mode() const { return mode_; }
    void setMode(Workspace mode);
    // The segment's button; none when it is not shown.
    QAbstractButton* segmentButton(Workspace mode) const;
    // Where the highlight is drawn now.
    QRectF highlightRect() const { return highlight_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF segmentRect(Workspace mode) const;
    void layoutSegments();

    Workspace mode_;
    std::function<void(Workspace)> select_;
    std::vector<std::pair<Workspace, QAbstractButton*>> buttons_;
    QRectF highlight_;
};

// The editor's switch: all three segments with their Ctrl+digit keys; a choice switches the
// editor's workspace.
class WorkspaceSwitch : public ModeSwitch {
    Q_OBJECT

public:
    explicit WorkspaceSwitch(ProjectEditor& editor, QWidget* parent = nullptr);
};

}  // namespace pelmora
