// The "home" group: the home screen in its two modes and the Create window on two shelves,
// five captures of the main window; no project is opened.

#include "appmodel/AppModel.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"

namespace pelmora {

namespace Shots {

// Each awaited task is named: GCC 12 destroys temporaries of a co_await expression twice.
Task<void> runHomeGroup(std::shared_ptr<ShotSession> session,
                        std::shared_ptr<const Seed::Result> /*demo*/) {
    AppModel& app = session->app();
    app.setSection(HomeSection::home);
    app.setHomeMode(Workspace::design);
    {
        auto shot = snapWindow(session, "01-home", 1.0);
        co_await shot;
    }

    app.setHomeMode(Workspace::montage);
    {
        auto shot = snapWindow(session, "01a-home-video", 1.0);
        co_await shot;
    }

    app.setHomeMode(Workspace::design);
    app.showCreate(CreateCategory::forYou);
    {
        auto shot = snapWindow(session, "01b-create", 1.0);
        co_await shot;
    }

    app.setHomeMode(Workspace::montage);
    app.setCreateCategory(CreateCategory::forYou);
    {
        auto shot = snapWindow(session, "01c-create-video", 0.8);
        co_await shot;
    }

    app.setHomeMode(Workspace::design);
    app.setCreateCategory(CreateCategory::custom);
    {
        auto shot = snapWindow(session, "01d-create-custom", 0.8);
        co_await shot;
    }

    app.setShowsCreate(false);
}

}  // namespace Shots

}  // namespace pelmora
