/*
 * Assembles the home screen: the section column beside a stack of pages, of which the home page
 * and the gallery are built at once and the others on their first visit. State lives in the app
 * model. Clicks write to it, and its signals run the show methods, which compare or rebuild what
 * is on screen. The constructor connects each signal and then calls the matching method itself, so
 * the first picture comes about in the same way as later ones. Thumbnails arrive through
 * callbacks, and a round counter tells the current ones from those overtaken.
 */
#include "ui/home/HomeView.h"

#include <memory>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "agent/AgentBridge.h"
#include "appmodel/AppModel.h"
#include "factory/YouTubeAuth.h"
#include "appmodel/SharedUpdateCenter.h"
#include "platform/ui/InterfaceFonts.h"
#include "ui/frame/ModeSwitch.h"
#include "ui/frame/QuickStart.h"
#include "templates/TemplateStore.h"
#include "ui/home/BrandKitView.h"
#include "ui/home/FactoryView.h"
#include "ui/home/HomeSectionColumn.h"
#include "ui/home/TemplatesGallery.h"
#include "ui/home/ProjectGrid.h"
#include "ui/home/QuickActionKey.h"
#include "ui/kit/ChromeButton.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/prompt/PromptBarViews.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/GalaxyBackground.h"
#include "ui/shell/LogoMark.h"
#include "ui/shell/ProjectThumb.h"
#include "ui/shell/UpdateCard.h"

namespace pelmora {
// A null store means the shared one, and an empty maker means the shared factory screen, so
// callers pass these only to replace them.
HomeView::HomeView(AppModel& app, QWidget* parent, TemplateStore* store, FactoryMaker makeFactory)
    : QWidget(parent),
      app_(app),
      store_(store ? *store : TemplateStore::shared()),
      makeFactory_(std::move(makeFactory)) {
    setObjectName("home");
    if (!makeFactory_) makeFactory_ = [](AppModel& model, QWidget* into) -> QWidget* {
        return FactoryView::makeShared(model, into);
    };
    // The live galaxy behind everything, outside the layout.
    backdrop_ = new GalaxyBackground(1.0, true, this);
    // Children made later are stacked above earlier ones, and lowering puts the backdrop beneath
    // any sibling.
    backdrop_->lower();
    auto* frame = new QHBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    sections_ = new HomeSectionColumn(app_, this);
    frame->addWidget(sections_);
    pages_ = new QStackedWidget(this);
    frame->addWidget(pages_, 1);
    homePage_ = new QWidget(pages_);
    homePage_->setObjectName("homePage");
    // The first page added to a stack becomes its current one, so this shows until showSection
    // picks.
    pages_->addWidget(homePage_);
    gallery_ = new TemplatesGallery(app_, store_, pages_);
    pages_->addWidget(gallery_);
    // The cards keep room for their shadows around the grid: the grid starts that much closer
    // to the edges than the rest.
    constexpr int margin = 40;
    const int gridMargin = margin - static_cast<int>(ProjectGrid::shadowRoom);
    auto* layout = new QVBoxLayout(homePage_);
    layout->setContentsMargins(0, 36, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(margin, 0, margin, 0);
    header->setSpacing(12);
    header->addStretch();
    // The home mode decides the tiles, the bar's chips and the formats of Create.
    modeSwitch_ = new ModeSwitch(app_.getHomeMode(), false, false,
                                 [this](Workspace mode) { app_.setHomeMode(mode); }, this);
    modeSwitch_->setObjectName("homeModeSwitch");
    header->addWidget(modeSwitch_);
    header->addSpacing(4);
    create_ = new ChromeButton("Create", "plus", ChromeButton::Kind::prominent, this);
    create_->setToolTip("Make a new project");
    connect(create_, &QAbstractButton::clicked, this,
            [this] { app_.showCreate(CreateCategory::forYou); });
    header->addWidget(create_);
    layout->addLayout(header);
    layout->addSpacing(28);

    // The prominent prompt bar, leading-aligned above the projects.
    prompt_ = makeHomePromptBar(app_, this);
    auto* promptRow = new QHBoxLayout;
    promptRow->setContentsMargins(margin, 0, margin, 0);
    // As wide as the room allows, up to its own limit, from the leading edge: the rest of
    // the row goes to the space after it.
    promptRow->addWidget(prompt_, 1);
    promptRow->addStretch(0);
    layout->addLayout(promptRow);
    layout->addSpacing(16);

    tileRow_ = new QWidget(this);
    auto* tileLayout = new QHBoxLayout(tileRow_);
    tileLayout->setContentsMargins(margin, 0, margin, 0);
    tileLayout->setSpacing(tileSpacing);
    // The stretch stays last: showTiles inserts its tiles before it, which keeps them at the
    // leading edge.
    tileLayout->addStretch();
    layout->addWidget(tileRow_);
    layout->addSpacing(22);

    // The templates row, the projects' title and their grid scroll together.
    const int inset = margin - gridMargin;
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    templatesRowHost_ = new QWidget(body);
    auto* rowLayout = new QVBoxLayout(templatesRowHost_);
    // The inset gives back what gridMargin took away: the two add up to 40, so the row and the
    // titles line up with the header while the grid starts further out. With a shadow room of 16
    // they would be 24 and 16.
    rowLayout->setContentsMargins(inset, 0, inset, 0);
    bodyLayout->addWidget(templatesRowHost_);
    bodyLayout->addSpacing(18);

    auto* title = makeLabel("Projects", makeInterfaceFont(15, QFont::DemiBold),
                            Theme::textPrimary(), body);
    title->setContentsMargins(inset, 0, inset, 0);
    bodyLayout->addWidget(title);
    empty_ = makeLabel(emptyMessage, Theme::body(), Theme::textSecondary(), body);
    empty_->setContentsMargins(inset, 8, inset, 0);
    bodyLayout->addWidget(empty_);
    grid_ = new ProjectGrid(body);
    grid_->onOpen = [this](const Uuid& id) { app_.openProject(id); };
    bodyLayout->addWidget(grid_);
    bodyLayout->addStretch();
    scroll->setWidget(body);
    // Setting the widget makes it fill its background: the window's shows through instead.
    body->setAutoFillBackground(false);
    grid_->setAutoFillBackground(false);
    auto* gridRow = new QHBoxLayout;
    gridRow->setContentsMargins(gridMargin, 0, gridMargin, 0);
    gridRow->addWidget(scroll);
    // The sidebar: the card of a newer release (no space without one).
    auto* updates = new UpdateCard(updateCenterOf(app_), this);
    updates->setFixedWidth(sidebarWidth);
    gridRow->addWidget(updates, 0, Qt::AlignTop);
    layout->addLayout(gridRow, 1);

    // The mode switch only writes to the model. The switch, the tiles and the templates row are
    // then brought up to date from here, whoever changed the mode.
    connect(&app_, &AppModel::homeModeChanged, this, [this] {
        modeSwitch_->setMode(app_.getHomeMode());
        showTiles();
        showTemplatesRow();
    });
    showTiles();
    showTemplatesRow();
    connect(&app_, &AppModel::sectionChanged, this, &HomeView::showSection);
    showSection();
    connect(&app_.getProjects(), &ProjectStore::summariesChanged, this, &HomeView::showProjects);
    connect(&app_.getProjects(), &ProjectStore::thumbnailRevisionChanged, this,
            &HomeView::loadThumbnails);
    showProjects();
}

HomeView::~HomeView() = default;

namespace {
// One maker for all home views, created on first use. While it is empty, showSection builds the
// ordinary settings view.
HomeView::FactoryMaker& homeSettingsMaker() {
    static HomeView::FactoryMaker make;
    return make;
}
}  // namespace

// Takes effect only for a settings page not yet built, as a view keeps the page it has made. Set
// it before that section is first opened.
void HomeView::setSettingsMaker(FactoryMaker make) { homeSettingsMaker() = std::move(make); }

void HomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The backdrop is in no layout, so nothing else would fit it to the window.
    backdrop_->setGeometry(rect());
}

QWidget* HomeView::currentPage() const { return pages_->currentWidget(); }

// Works from the shown section, not the model's raw one, so the page agrees with the button lit in
// the column.
void HomeView::showSection() {
    const HomeSection shown = HomeSectionColumn::shownSection(app_.getSection());
    if (shown != HomeSection::factory && factory_) {
        // Leaving the factory ends its screen: coming back starts it afresh.
        pages_->removeWidget(factory_);
        // removeWidget neither hides nor deletes the page, so both are done here. The deletion
        // waits for the event loop, in case the change of section began in a handler of that very
        // page.
        factory_->hide();
        factory_->deleteLater();
        // Cleared at once, so the next visit makes a new screen and does not use one that is about
        // to go.
        factory_ = nullptr;
    }
    switch (shown) {
        case HomeSection::templates:
            pages_->setCurrentWidget(gallery_);
            break;
        case HomeSection::factory:
            // Still set when the factory is already showing, so a repeated call keeps the running
            // screen.
            if (!factory_) {
                factory_ = makeFactory_(app_, pages_);
                pages_->addWidget(factory_);
            }
            pages_->setCurrentWidget(factory_);
            break;
        case HomeSection::brand:
            // Unlike the factory, this page and the settings are kept once made, and return in the
            // state they were left in.
            if (!brandPage_) {
                brandPage_ = new BrandKitView(app_, pages_);
                pages_->addWidget(brandPage_);
            }
            pages_->setCurrentWidget(brandPage_);
            break;
        case HomeSection::settings:
            if (!settingsPage_) {
                settingsPage_ = homeSettingsMaker() ? homeSettingsMaker()(app_, pages_)
                                                    : new SettingsView(SettingsView::Embedded{}, app_,
                                                                       AgentBridge::shared(),
                                                                       YouTubeAuth::shared(), pages_);
                pages_->addWidget(settingsPage_);
            }
            pages_->setCurrentWidget(settingsPage_);
            break;
        // Home lands here, as does any listed section without a case of its own.
        default:
            pages_->setCurrentWidget(homePage_);
            break;
    }
}

void HomeView::showTemplatesRow() {
    const bool montage = app_.getHomeMode() == Workspace::montage;
    // The row's type records which mode it was built for. A TrendRow in montage, or another row
    // outside it, already fits and stays; with no row yet, one is always made.
    if (templatesRow_ && (qobject_cast<TrendRow*>(templatesRow_) != nullptr) == montage) return;
    if (templatesRow_) {
        // Deletion is deferred, and until then the old row is still in the layout. Hidden, it
        // takes no space beside the new one.
        templatesRow_->hide();
        templatesRow_->deleteLater();
    }
    if (montage) {
        templatesRow_ = new TrendRow(app_, store_, templatesRowHost_);
    } else {
        templatesRow_ = new DesignTemplatesRow(app_, templatesRowHost_);
    }
    templatesRowHost_->layout()->addWidget(templatesRow_);
}

void HomeView::showTiles() {
    const std::vector<QuickStart> wanted = QuickStarts::offeredTiles(app_.getHomeMode());
    // What is on screen is read back from the tiles themselves, so there is no second list to keep
    // in step. The same actions in the same order leave the tiles untouched.
    std::vector<QuickStart> shown;
    for (QuickActionKey* tile : tiles_) shown.push_back(tile->action());
    if (wanted == shown) return;
    // A tile's own press may change the mode: it goes once its press has been handled.
    for (QuickActionKey* tile : tiles_) {
        tile->hide();
        tile->deleteLater();
    }
    tiles_.clear();
    // The cast relies on the constructor having given tileRow_ a QHBoxLayout.
    auto* layout = static_cast<QHBoxLayout*>(tileRow_->layout());
    int index = 0;
    for (QuickStart start : wanted) {
        auto* tile = new QuickActionKey(start, app_, tileRow_);
        // Counting from 0 gives the tiles the order of `wanted`, ahead of the stretch and of old
        // tiles still waiting to be deleted.
        layout->insertWidget(index++, tile);
        tiles_.push_back(tile);
    }
}

void HomeView::showProjects() {
    // The grid gets its projects first, because the empty message and the thumbnails are both
    // worked out from the grid's list.
    grid_->setProjects(app_.getProjects().getSummaries());
    empty_->setVisible(grid_->projects().empty());
    loadThumbnails();
}

// Asks again for the picture of every project in the grid. Each call opens a new round: a picture
// requested in round 3 that arrives after round 4 has begun is dropped.
void HomeView::loadThumbnails() {
    const int round = ++loadRound_;
    const double ratio = devicePixelRatioF();
    // The box is in device pixels: at a ratio of 2 it is twice the card's size each way, which
    // keeps pictures sharp on dense screens.
    const QSize box(static_cast<int>(ProjectGrid::cardWidth * ratio),
                    static_cast<int>(ProjectGrid::thumbnailHeight * ratio));
    // A callback may run after the view is gone. The guarded pointer is then null, and it is
    // tested before the round is read through it.
    QPointer<HomeView> self(this);
    for (const ProjectSummary& project : grid_->projects()) {
        // Copied, because the callback may outlive the list that `project` refers to.
        const Uuid id = project.id;
        loadProjectThumbnail(this, id, box, ratio, [self, round, id](QImage picture) {
            // A newer round supersedes this one's pictures.
            if (!self || self->loadRound_ != round) return;
            self->grid_->setThumbnail(id, std::move(picture));
        });
    }
}

}  // namespace pelmora
