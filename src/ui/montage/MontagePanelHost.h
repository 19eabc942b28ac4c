#pragma once
// The montage's left column: the title of the editor's `montagePanel` over that panel. Panels
// come from a registry of makers, one per case; a panel is a plain column of rows that the
// host places in a scroll area without indicators (14 pt at the sides, 20 pt below, 16 pt
// between rows), except one that scrolls itself (captions), which stands in its place. Each
// switch builds the new panel afresh, at the top. A stored case without a panel shows media.

#include <functional>
#include <optional>

#include <QWidget>

#include "editor/EditorTools.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pelmora {

class ProjectEditor;

namespace MontagePanels {

struct Entry {
    std::function<QWidget*(ProjectEditor& editor, QWidget* parent)> make;
    // The panel scrolls its own list and stands outside the scroll area.
    bool scrollsItself = false;
};

// Installs (or replaces) the panel of a case. Main thread, at start-up.
void install(MontagePanel panel, Entry entry);
// Forgets every installed panel (tests).
void removeAll();
const Entry* find(MontagePanel panel);
bool has(MontagePanel panel);
// The case the host shows for a stored one: itself when it has a panel, else media.
MontagePanel shown(MontagePanel stored);

}  // namespace MontagePanels

class MontagePanelHost : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideMargin = 14;
    static constexpr int bottomMargin = 20;
    static constexpr int rowSpacing = 16;

    explicit MontagePanelHost(ProjectEditor& editor, QWidget* parent = nullptr);

    std::optional<MontagePanel> shownPanel() const { return shown_; }
    QLabel* titleLabel() const { return title_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The panel shown now (inside or instead of the scroll area).
    QWidget* panel() const { return panel_; }

    // The column every panel lays its rows into: no margins, 16 pt between rows.
    static QVBoxLayout* makeRows(QWidget* panel);

private:
    void follow();

    ProjectEditor& editor_;
    QLabel* title_;
    QScrollArea* scroll_;
    QWidget* outside_;
    QWidget* panel_ = nullptr;
    std::optional<MontagePanel> shown_;
};

}  // namespace pelmora
