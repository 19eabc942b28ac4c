// Carousel projects made by the application model: format by shape, the name rule, the post,
// the brand kit's logo, the thumbnail, and nothing at all without slides.

#include <gtest/gtest.h>

#include <QImage>

#include "appmodel/AppModelFixture.h"
#include "editor/ProjectEditor.h"
#include "model/CarouselScript.h"
#include "templates/Carousel.h"

namespace pelmora {
namespace {

// Adds two makers to the application model's fixture: a three-slide script and an imported picture
// of a chosen size.
class CarouselProjectTest : public testing::AppModelTest {
protected:
    // The first title can be chosen because it becomes the project's name when no title is given.
    // The third slide is the closing page that the brand test looks at.
    CarouselScript script(const std::string& firstTitle = "Three habits for better mornings") {
        CarouselScript s;
        s.slides = {{Uuid::random(), firstTitle, "Start tomorrow."},
                    {Uuid::random(), "Wake at six", ""},
                    {Uuid::random(), "Follow for more", ""}};
        s.caption = "Mornings matter.";
        s.hashtags = {"morning", "habits"};
        return s;
    }
    // Goes through a real PNG file and the library's import, so the asset is one the library
    // knows. at(0) throws if the import returned nothing, which stops the test there.
    Asset picture(const std::string& name, QSize size) {
        const std::filesystem::path file = scratch / (name + ".png");
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(QString::fromStdString(file.string())));
        return app->getLibrary().importFiles({file}, AssetOrigin::imported()).at(0);
    }
};

TEST_F(CarouselProjectTest, ShapesNamesAndThePost) {
    struct Case {
        CarouselShape shape;
        std::optional<std::string> title;
        std::string name;
        Size size;
    };
    const std::string hundred(100, 'n');
    // The name rule, by row: white space around a title is trimmed, an empty title falls back to
    // the first slide's title, 100 characters are cut to 60, and a missing title counts as an
    // empty one.
    const Case cases[] = {
        {CarouselShape::portrait, "  Morning list\n", "Morning list", {1080, 1350}},
        {CarouselShape::tall, "", "Three habits for better mornings", {1080, 1920}},
        {CarouselShape::square, hundred, std::string(60, 'n'), {1080, 1080}},
        {CarouselShape::tall, std::nullopt, "Three habits for better mornings", {1080, 1920}},
    };
    for (const Case& c : cases) {
        const std::optional<Project> made =
            app->createCarouselProject(script(), c.shape, CarouselLook::editorial, {}, c.title);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->name, c.name);
        EXPECT_EQ(made->format, getFormat(c.shape));
        EXPECT_EQ(made->workspace, Workspace::design);
        EXPECT_EQ(made->social, (SocialPost{"Mornings matter.", {"morning", "habits"}}));
        ASSERT_EQ(made->designs.size(), 3u);
        EXPECT_EQ(made->designs[0].size, c.size);
        // The project that is returned must also be the one open in the editor and, below, the one
        // saved on disk with its pages.
        EXPECT_EQ(app->getEditor()->getProject().id, made->id);
        const std::optional<Project> saved = readSaved(made->id);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->designs.size(), 3u);
        const QImage thumbnail(QString::fromStdString(ProjectStore::makeThumbnailURL(made->id).string()));
        ASSERT_FALSE(thumbnail.isNull());
        // The longer side is 480 whatever the shape. A portrait page of 1080 × 1350, for example,
        // scales to 384 × 480.
        EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()), 480);
    }
}

// A default script has no slides. The title given here shows that a name alone is not enough: no
// project is returned, opened or listed.
TEST_F(CarouselProjectTest, NoSlidesMakeNothing) {
    const std::size_t before = app->getProjects().getSummaries().size();
    EXPECT_FALSE(app->createCarouselProject(CarouselScript{}, CarouselShape::portrait,
                                            CarouselLook::bold, {}, "Empty"));
    EXPECT_EQ(app->getEditor(), nullptr);
    EXPECT_EQ(app->getProjects().getSummaries().size(), before);
}

TEST_F(CarouselProjectTest, TheBrandKitStylesThePages) {
    const Asset gone = picture("gone", {40, 40});
    const Asset logo = picture("logo", {300, 100});
    // The logo that will be missing is added first, so the brand has to pass over a trashed asset
    // and take the next one, not simply the first in the kit.
    app->getBrand().addLogos({gone, logo});
    app->getBrand().setHandle("@mornings");
    app->getLibrary().trashAssets({gone.id});
    const CarouselBrand brand = app->makeCarouselBrand();
    ASSERT_TRUE(brand.logo);
    // The logo travels with its pixel size, here the 300 × 100 of the picture made above.
    EXPECT_EQ(*brand.logo, (CarouselPhoto{logo.id, {300, 100}}));
    EXPECT_EQ(brand.handle, "@mornings");

    const std::optional<Project> made =
        app->createCarouselProject(script(), CarouselShape::portrait, CarouselLook::bold, {}, {});
    ASSERT_TRUE(made);
    // The last of the three pages is the closing one, where the logo and the handle are expected.
    const Design& close = made->designs[2];
    bool hasLogo = false, hasButton = false;
    for (const Layer& layer : close.layers) {
        if (layer.name == "Logo") hasLogo = layer.getImageContent()->assetID == logo.id;
        // The handle from the brand kit serves as the text of the button.
        if (layer.name == "Button text")
            hasButton = layer.content.get<LayerContent::Text>()->text == "@mornings";
    }
    EXPECT_TRUE(hasLogo);
    EXPECT_TRUE(hasButton);
}

}  // namespace
}  // namespace pelmora
