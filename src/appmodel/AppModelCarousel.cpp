// Carousel projects: the pages laid out with the brand kit, saved with a thumbnail and opened.

#include "appmodel/AppModel.h"
#include "model/UnicodeText.h"
#include "render/RenderScope.h"
#include "sound/Graphemes.h"
#include "templates/Carousel.h"

namespace pelmora {

namespace {

// The text's first `count` characters.
std::string leadingCharacters(std::string_view text, std::size_t count) {
    // The cut falls on a character's start, not on a byte count, so a character of several bytes
    // is never split: with 61 characters and a count of 60, the text ends just before starts[60],
    // where the 61st character begins.
    const std::vector<std::size_t> starts = characterStarts(text);
    if (starts.size() <= count) return std::string(text);
    return std::string(text.substr(0, starts[count]));
}

}  // namespace

CarouselBrand AppModel::makeCarouselBrand() const {
    const BrandKit kit = brand_.getKit();
    CarouselBrand brand;
    brand.colors = kit.colors;
    brand.headingFont = kit.headingFont;
    brand.bodyFont = kit.bodyFont;
    // Goes by the kit's order and skips ids the library no longer finds; when none is found,
    // `logo` keeps its default.
    for (const Uuid& id : kit.logos) {
        if (const std::optional<Asset> asset = library_.findAsset(id)) {
            brand.logo = CarouselPhoto{asset->id, Size{static_cast<double>(asset->pixelWidth),
                                                       static_cast<double>(asset->pixelHeight)}};
            break;
        }
    }
    brand.handle = kit.handle.value_or(std::string());
    return brand;
}

std::optional<Project> AppModel::createCarouselProject(const CarouselScript& script,
                                                       CarouselShape shape, CarouselLook look,
                                                       const std::vector<CarouselPhoto>& photos,
                                                       const std::optional<std::string>& title) {
    std::vector<Design> pages =
        Carousel::makeProject(script.slides, look, shape, makeCarouselBrand(), photos);
    // Leaves before anything is saved, and guarantees the first page that the thumbnail is drawn
    // from below.
    if (pages.empty()) return std::nullopt;

    // A view into the caller's title, not a copy. A missing title and one of blanks alone both end
    // up empty here and take the name from the slides.
    const std::string_view trimmed =
        title ? trimWhitespaceAndNewlines(*title) : std::string_view();
    const std::string name = trimmed.empty() ? Carousel::projectName(script.slides)
                                             : leadingCharacters(trimmed, 60);
    Project project = Project::create(getFormat(shape), name);
    project.workspace = Workspace::design;
    // `pages` is moved from here on, so the code below reads the pages through `project.designs`.
    project.designs = CowVector<Design>(std::move(pages));
    project.social = SocialPost{script.caption, script.hashtags};

    const RenderScope scope = RenderScope::init(project.designs, {});
    const std::optional<QImage> thumbnail =
        RenderScope::renderDesign(project.designs.front(), scope, 480);
    // The project is stored before the editor takes it over; the editor gets a copy, since the
    // project is also returned.
    projects_.save(project, thumbnail);
    openEditor(project);
    return project;
}

}  // namespace pelmora
