#include "ui/montage/QuickStart.h"

#include <string>

#include <QPointer>

#include "appmodel/AppModel.h"
#include "platform/ui/Desktop.h"

namespace pelmora {

namespace QuickStarts {

namespace {

std::string filterFor(ContentType type) {
    switch (type) {
        case ContentType::image:
            return "Pictures (*.png *.jpg *.jpeg *.heic *.heif *.gif *.webp *.bmp *.tif *.tiff "
                   "*.svg *.psd)";
        case ContentType::movie:
            return "Movies (*.mp4 *.mov *.m4v *.avi *.mkv *.webm)";
        case ContentType::audio:
            return "Sounds (*.mp3 *.m4a *.wav *.aac *.flac *.ogg *.aif *.aiff)";
    }
    return {};
}

}  // namespace

void chooseFile(const std::vector<ContentType>& types,
                std::function<void(std::optional<std::filesystem::path>)> done, QWidget* parent) {
    OpenPanelRequest request;
    for (ContentType type : types) request.filters.push_back(filterFor(type));
    request.multiple = false;
    Desktop::chooseFiles(parent, request,
                         [done = std::move(done)](std::vector<std::filesystem::path> files) {
                             if (files.empty()) {
                                 done(std::nullopt);
                             } else {
                                 done(files.front());
                             }
                         });
}

void perform(QuickStart start, AppModel& app) {
    app.setShowsCreate(false);
    switch (start) {
        case QuickStart::carousel:
            app.setCarouselRequest(CarouselRequest{Uuid::random(), {}, std::nullopt});
            break;
        case QuickStart::editPhoto: {
            QPointer<AppModel> alive(&app);
            chooseFile({ContentType::image}, [alive](std::optional<std::filesystem::path> file) {
                if (file && alive) openPhoto(*file, QuickStart::editPhoto, *alive);
            });
            break;
        }
        case QuickStart::transcribe:
            transcribeFile(app);
            break;
        default:
            // The other tiles' tasks belong to the screens that offer them.
            break;
    }
}

void openFile(AppModel& app) {
    app.setShowsCreate(false);
    QPointer<AppModel> alive(&app);
    chooseFile({ContentType::image, ContentType::movie},
               [alive](std::optional<std::filesystem::path> file) {
                   if (!file || !alive) return;
                   openFileAsProject(*file, *alive);
               });
}

void transcribeFile(AppModel& app) {
    app.setShowsCreate(false);
    QPointer<AppModel> alive(&app);
    chooseFile({ContentType::movie, ContentType::audio},
               [alive](std::optional<std::filesystem::path> file) {
                   if (!file || !alive) return;
                   transcribeFileAsset(*file, *alive);
               });
}

}  // namespace QuickStarts

}  // namespace pelmora
