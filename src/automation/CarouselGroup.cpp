// The "carousel" group: three demo photos in the library, the demo carousel drawn in every
// look without and with the demo brand, the carousel sheet for a new carousel and on a written
// script, and a carousel project as pages and then as a video.

#include "appmodel/AppModel.h"
#include "automation/CarouselShapes.h"
#include "automation/DemoBrand.h"
#include "automation/DemoFilms.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "automation/TestPicture.h"
#include "editor/ProjectEditor.h"
#include "render/ImageEncoders.h"
#include "state/MediaLibrary.h"
#include "state/Requests.h"
#include "ui/home/CarouselSheet.h"

namespace pelmora {

namespace Shots {

namespace {

constexpr int kCarouselPhotoWidth = 1600;
constexpr int kCarouselPhotoHeight = 1200;
constexpr QSize kCarouselSheetSize(1010, 690);

// Photo n (1...3): the test picture in variant n - 1, stored as "Carousel photo <n>".
std::optional<CarouselPhoto> storeCarouselPhoto(MediaLibrary& library, int n) {
    const std::optional<std::string> png =
        encodePNG(drawTestPicture(kCarouselPhotoWidth, kCarouselPhotoHeight, n - 1));
    if (!png) return std::nullopt;
    const std::optional<Asset> asset =
        library.addData(*png, AssetKind::image, "Carousel photo " + std::to_string(n), "png",
                        AssetOrigin::imported(), {});
    if (!asset) return std::nullopt;
    return CarouselPhoto{asset->id, Size{static_cast<double>(asset->pixelWidth),
                                         static_cast<double>(asset->pixelHeight)}};
}

}  // namespace

// Each awaited task is named: GCC 12 destroys temporaries of a co_await expression twice.
Task<void> runCarouselGroup(std::shared_ptr<ShotSession> session,
                            std::shared_ptr<const Seed::Result> /*demo*/) {
    AppModel& app = session->app();
    app.closeEditor();
    const CarouselScript script = Seed::fiveMistakesScript();
    const CarouselBrand brand = Seed::makeCarouselDemoBrand();
    std::vector<CarouselPhoto> photos;
    // A photo the library cannot store is left out; there are never more than three tries.
    for (int n = 1; n <= 3; ++n)
        if (std::optional<CarouselPhoto> photo = storeCarouselPhoto(app.getLibrary(), n))
            photos.push_back(*photo);

    for (CarouselLook look :
         {CarouselLook::bold, CarouselLook::editorial, CarouselLook::notes, CarouselLook::photo}) {
        const std::string name = "19-carousel-" + std::string(getRawValue(look));
        writeShot(*session,
                  drawCarouselShapes(script.slides, look, CarouselBrand{},
                                     look == CarouselLook::photo ? photos
                                                                 : std::vector<CarouselPhoto>{}),
                  name);
        writeShot(*session, drawCarouselShapes(script.slides, look, brand, {}), name + "-brand");
    }

    {
        CarouselRequest request{Uuid::random(), "", std::nullopt};
        auto shot = captureView(session, new CarouselSheet(app, request), "19a-carousel-new",
                                kCarouselSheetSize, 1.5);
        co_await shot;
    }
    {
        CarouselRequest request{Uuid::random(), script.slides.front().title, script};
        auto shot = captureView(session, new CarouselSheet(app, request), "19b-carousel-review",
                                kCarouselSheetSize, 1.5);
        co_await shot;
    }

    // The project takes the application's brand kit, not the demo brand.
    if (!app.createCarouselProject(script, CarouselShape::portrait, CarouselLook::bold, {},
                                   std::nullopt))
        co_return;
    {
        auto shot = snapWindow(session, "19c-carousel-design", 1.5);
        co_await shot;
    }
    if (ProjectEditor* editor = app.getEditor()) editor->pagesToVideo();
    {
        auto shot = snapWindow(session, "19d-carousel-video", 1.5);
        co_await shot;
    }
}

}  // namespace Shots

}  // namespace pelmora
