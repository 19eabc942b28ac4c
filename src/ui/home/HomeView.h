#pragma once
// The home screen: the logo and name, the Create button that opens the create overlay, the
// prominent prompt bar, and the saved projects as cards with their thumbnails; a click on a card opens the project. Beside
// them, the sidebar shows the card of a newer release when the update check found one.

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace pelmora {

class AppModel;
class ProjectGrid;

class HomeView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* emptyMessage = "No projects yet. Start one with Create.";
    static constexpr int sidebarWidth = 240;

    explicit HomeView(AppModel& app, QWidget* parent = nullptr);
    ~HomeView() override;

    ProjectGrid* grid() const { return grid_; }
    QWidget* backdrop() const { return backdrop_; }
    QAbstractButton* createButton() const { return create_; }
    // The prominent prompt bar above the projects.
    QWidget* promptBar() const { return prompt_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showProjects();
    // Decodes the saved thumbnails off the main thread, scaled for the cards.
    void loadThumbnails();

    AppModel& app_;
    ProjectGrid* grid_;
    QAbstractButton* create_;
    QWidget* prompt_;
    QLabel* empty_;
    QWidget* backdrop_;
    int loadRound_ = 0;
};

}  // namespace pelmora
