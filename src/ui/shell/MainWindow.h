#pragma once
// The main window "Pelmora": the root view under a menu bar whose first menu, "Pelmora", holds
// Quit Pelmora (Ctrl+Q). It cannot be made smaller than 1180 × 720. It opens where it was when
// it last closed (kept in the settings); the first time at 1480 × 920 where the platform puts
// it, and when the kept place lies off every screen there is now, at 1480 × 920 in the middle
// of the primary screen.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QMainWindow>
#include <QRect>

#include "ui/shell/RootView.h"

class QAction;
class QMenu;

namespace pelmora {

class AppModel;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1480, 920};
    static constexpr QSize smallestSize{1180, 720};

    // How much of a stored place must lie on a screen for the window to go back there.
    static constexpr QSize visibleEnough{120, 40};

    MainWindow(AppModel& app, RootView::Screens screens, QWidget* parent = nullptr);

    // "x y width height"; none for a text that is not four whole numbers with a positive size.
    static std::optional<QRect> parseFrame(std::string_view text);
    static std::string frameText(const QRect& frame);
    // Where the window opens: the stored place (at least the smallest size) when enough of it
    // lies on one of the screens' available areas, else the default size centred on the first;
    // none without a stored place.
    static std::optional<QRect> placeFor(std::optional<QRect> stored,
                                         const std::vector<QRect>& screens);
    // Keeps the window's place and size (as it is when not maximised) in the settings.
    void rememberFrame();

    RootView* rootView() const { return root_; }
    // The first menu, "Pelmora", for the menus that add to it.
    QMenu* applicationMenu() const { return applicationMenu_; }
    QAction* quitAction() const { return quit_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppModel& app_;
    RootView* root_;
    QMenu* applicationMenu_;
    QAction* quit_;
};

}  // namespace pelmora
