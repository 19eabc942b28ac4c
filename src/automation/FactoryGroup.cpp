// The "factory" group: with the editor closed, the home's Video Factory, Templates, Settings
// and Brand kit sections, the brand kit filled with a demo studio and a drawn logo before the
// last of them.

#include "appmodel/AppModel.h"
#include "automation/DemoBrand.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "automation/TestPicture.h"
#include "render/ImageEncoders.h"
#include "state/BrandStore.h"
#include "state/MediaLibrary.h"

namespace pelmora {

namespace Shots {

// Each awaited task is named: GCC 12 destroys temporaries of a co_await expression twice.
Task<void> runFactoryGroup(std::shared_ptr<ShotSession> session,
                           std::shared_ptr<const Seed::Result> /*demo*/) {
    AppModel& app = session->app();
    app.closeEditor();
    app.setSection(HomeSection::factory);
    {
        auto shot = snapWindow(session, "14-factory", 1.5);
        co_await shot;
    }
    app.setSection(HomeSection::templates);
    {
        auto shot = snapWindow(session, "15-templates", 1.5);
        co_await shot;
    }
    app.setSection(HomeSection::settings);
    {
        auto shot = snapWindow(session, "16-settings", 1.0);
        co_await shot;
    }

    // Logos and handle stay as they were.
    app.getBrand().updateKit(&Seed::applyDemoBrandKit);
    // A logo that cannot be encoded or written leaves the kit's logos as they were.
    if (const std::optional<std::string> png = encodePNG(drawTestPicture(400, 400, 2)))
        if (const std::optional<Asset> logo = app.getLibrary().addData(
                *png, AssetKind::image, "Logo", "png", AssetOrigin::imported(), {}))
            app.getBrand().updateKit([id = logo->id](BrandKit& kit) { kit.logos = {id}; });
    app.setSection(HomeSection::brand);
    {
        auto shot = snapWindow(session, "17-brand", 1.0);
        co_await shot;
    }
}

}  // namespace Shots

}  // namespace pelmora
