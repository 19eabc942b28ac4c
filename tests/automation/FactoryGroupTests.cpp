// The factory group in process: a logo that cannot be written leaves the kit's logos as they
// were, the demo studio is written all the same, and every section's shot is still tried.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "appmodel/AppModelFixture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "platform/ScratchFolder.h"
#include "state/BrandStore.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"

namespace pelmora {
namespace {

class FactoryGroupTest : public testing::AppModelTest {};

TEST_F(FactoryGroupTest, AnUnwritableMediaFolderKeepsTheOldLogosAndTheRestGoesOn) {
    testing::ScratchFolder scratch;
    const Uuid oldLogo = Uuid::random();
    app->getBrand().updateKit([&](BrandKit& kit) {
        kit.logos = {oldLogo};
        kit.handle = "@kept";
    });
    MediaLibrary::ensureFolders();
    // A file where the Media folder would be: nothing can be written into it, even by root.
    const std::filesystem::path media = MediaLibrary::storageRoot() / "Media";
    std::filesystem::remove_all(media);
    std::ofstream(media) << "not a folder";
    std::ostringstream lines;
    // No window: each capture reports its failure and the group goes on.
    auto session = std::make_shared<ShotSession>(*app, scratch / "out", lines, clock, true);
    bool done = false;
    startTask<void>(Shots::runFactoryGroup(session, nullptr), [&](TaskResult<void> result) {
        EXPECT_FALSE(result.failed());
        done = true;
    });
    const bool ended = testing::runEventsUntil(
        [&] {
            clock.advanceSeconds(0.25);
            return done;
        },
        std::chrono::seconds(120));
    std::filesystem::remove(media);
    MediaLibrary::ensureFolders();
    ASSERT_TRUE(ended);

    EXPECT_EQ(lines.str(),
              "SHOT failed 14-factory\nSHOT failed 15-templates\nSHOT failed 16-settings\n"
              "SHOT failed 17-brand\n");
    const BrandKit kit = app->getBrand().getKit();
    EXPECT_EQ(kit.name, "Ashgrove Studio");
    EXPECT_EQ(kit.colors.size(), 5u);
    EXPECT_EQ(kit.headingFont, "Didot");
    EXPECT_EQ(kit.bodyFont, "Avenir Next");
    EXPECT_EQ(kit.logos, std::vector<Uuid>{oldLogo});
    EXPECT_EQ(kit.handle, "@kept");
    for (const Asset& asset : app->getLibrary().assets()) EXPECT_NE(asset.name, "Logo");
    EXPECT_EQ(app->getSection(), HomeSection::brand);
}

}  // namespace
}  // namespace pelmora
