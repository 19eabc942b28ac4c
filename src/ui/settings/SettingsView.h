#pragma once
// The settings window: "Settings" and six tabs on the left, the selected tab's pane in a
// scrolling column on the right; a fixed 720 × 620, dark. Each pane is made anew whenever its
// tab is chosen (a half-typed token or a "Copied" mark goes with the pane it belonged to).

#include <string_view>
#include <vector>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace pelmora {

class AgentBridge;
class AppModel;
class YouTubeAuth;

struct SettingsTab {
    std::string_view id;
    std::string_view label;
    std::string_view symbol;
};

// One tab of the sidebar: its symbol and label, on a faint rounded fill while selected.
class SettingsTabButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int rowHeight = 34;
    static constexpr int horizontalPadding = 12;
    static constexpr double radius = 9;

    SettingsTabButton(const SettingsTab& tab, QWidget* parent = nullptr);
    const SettingsTab& tab() const { return tab_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsTab tab_;
    bool selected_ = false;
};

class SettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int windowWidth = 720;
    static constexpr int windowHeight = 620;
    static constexpr int sidebarWidth = 220;
    static constexpr int sidebarPadding = 30;
    static constexpr int paneSpacing = 18;
    static constexpr int panePadding = 30;

    // The six tabs, in the sidebar's order.
    static const std::vector<SettingsTab>& tabs();

    SettingsView(AppModel& app, AgentBridge& bridge, YouTubeAuth& youtube,
                 QWidget* parent = nullptr);
    // The same tabs and panes as a page inside another view (the home screen's Settings
    // section): no window of its own, no fixed size, no background of its own, and Escape is
    // left to the window.
    struct Embedded {};
    SettingsView(Embedded, AppModel& app, AgentBridge& bridge, YouTubeAuth& youtube,
                 QWidget* parent);
    bool isEmbedded() const { return embedded_; }

    const QString& tab() const { return tab_; }
    // Shows the pane of `id` (the account pane for an id no tab has); choosing the tab already
    // shown changes nothing.
    void setTab(const QString& id);
    // The pane shown now.
    QWidget* pane() const { return pane_; }
    SettingsTabButton* tabButton(std::string_view id) const;
    QScrollArea* scrollArea() const { return scroll_; }

    // The one settings window of the application, made on first use and brought to the front.
    static SettingsView& open(AppModel& app, AgentBridge& bridge, YouTubeAuth& youtube);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    QWidget* makePane(const QString& id);

    AppModel& app_;
    AgentBridge& bridge_;
    YouTubeAuth& youtube_;
    bool embedded_ = false;
    QString tab_;
    std::vector<SettingsTabButton*> buttons_;
    QScrollArea* scroll_;
    QVBoxLayout* column_;
    QPointer<QWidget> pane_;
};

}  // namespace pelmora
