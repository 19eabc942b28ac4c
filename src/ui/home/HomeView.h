#pragma once
// The home screen: the column of its sections (the logo and name above Home, Templates and
// Video Factory) beside the section shown, which follows the model's section (others show
// Home). Home: the switch of the home mode, the Create button that opens the create overlay,
// the prominent prompt bar, the row of quick-start tiles of the home mode (those whose views
// are built), the templates row of the home mode, and the saved projects as cards with their
// thumbnails; a click on a card opens the project. Beside them, the sidebar shows the card of
// a newer release when the update check found one. Templates: the templates gallery. Video
// Factory: the factory screen, built afresh each time the section is entered. Brand kit: the
// kit's editor. Settings: the settings' tabs and panes as a page.

#include <functional>
#include <vector>

#include <QWidget>

class QAbstractButton;
class QLabel;
class QStackedWidget;

namespace pelmora {

class AppModel;
class BrandKitView;
class ModeSwitch;
class HomeSectionColumn;
class ProjectGrid;
class QuickActionKey;
class TemplateStore;
class TemplatesGallery;

class HomeView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* emptyMessage = "No projects yet. Start one with Create.";
    static constexpr int sidebarWidth = 240;
    // Between two quick-start tiles.
    static constexpr int tileSpacing = 10;

    // Makes the factory screen of the Video Factory section.
    using FactoryMaker = std::function<QWidget*(AppModel& app, QWidget* parent)>;

    // `store`: the user's trend templates (the shared store when none); `makeFactory`: the
    // factory screen (the shared engine's when none).
    explicit HomeView(AppModel& app, QWidget* parent = nullptr, TemplateStore* store = nullptr,
                      FactoryMaker makeFactory = {});
    ~HomeView() override;

    HomeSectionColumn* sectionColumn() const { return sections_; }
    // The page shown now: the home page, the gallery or the factory screen.
    QWidget* currentPage() const;
    QWidget* homePage() const { return homePage_; }
    TemplatesGallery* gallery() const { return gallery_; }
    // The factory screen while the Video Factory section is shown.
    QWidget* factoryScreen() const { return factory_; }
    // The brand kit's and the settings' pages, made when their sections are first shown.
    BrandKitView* brandPage() const { return brandPage_; }
    QWidget* settingsPage() const { return settingsPage_; }
    // Makes the settings page of the Settings section for every home made later: the
    // settings on the application's MCP server and YouTube connection when none is set.
    static void setSettingsMaker(FactoryMaker make);
    // The templates row of the home page (trend templates in the montage mode, else design).
    QWidget* templatesRow() const { return templatesRow_; }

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
    // The page of the model's section.
    void showSection();
    void showTemplatesRow();

    AppModel& app_;
    TemplateStore& store_;
    FactoryMaker makeFactory_;
    HomeSectionColumn* sections_;
    QStackedWidget* pages_;
    QWidget* homePage_;
    TemplatesGallery* gallery_;
    QWidget* factory_ = nullptr;
    BrandKitView* brandPage_ = nullptr;
    QWidget* settingsPage_ = nullptr;
    QWidget* templatesRowHost_;
    QWidget* templatesRow_ = nullptr;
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
