#pragma once
// The home screen: the logo and name, the switch of the home mode, the Create button that
// opens the create overlay, the prominent prompt bar, the row of quick-start tiles of the home
// mode (those whose views are built), and the saved projects as cards with their thumbnails;
// a click on a card opens the project. Beside them, the sidebar shows the card of a newer
// release when the update check found one.

#include <vector>

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace pelmora {

class AppModel;
class ModeSwitch;
class ProjectGrid;
class QuickActionKey;

class HomeView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* emptyMessage = "No projects yet. Start one with Create.";
    static constexpr int sidebarWidth = 240;
    // Between two quick-start tiles.
    static constexpr int tileSpacing = 10;

    explicit HomeView(AppModel& app, QWidget* parent = nullptr);
    ~HomeView() override;

    ProjectGrid* grid() const { return grid_; }
    QWidget* backdrop() const { return backdrop_; }
    QAbstractButton* createButton() const { return create_; }
    // The prominent prompt bar above the projects.
    QWidget* promptBar() const { return prompt_; }
    // The switch of the home mode (Design and Video).
    ModeSwitch* modeSwitch() const { return modeSwitch_; }
    // The quick-start tiles shown, in their order.
    const std::vector<QuickActionKey*>& tiles() const { return tiles_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showProjects();
    // The tiles of the home mode, made again when the mode changes.
    void showTiles();
    // Decodes the saved thumbnails off the main thread, scaled for the cards.
    void loadThumbnails();

    AppModel& app_;
    ProjectGrid* grid_;
    QAbstractButton* create_;
    QWidget* prompt_;
    ModeSwitch* modeSwitch_;
    QWidget* tileRow_;
    std::vector<QuickActionKey*> tiles_;
    QLabel* empty_;
    QWidget* backdrop_;
    int loadRound_ = 0;
};

}  // namespace pelmora
