// The application model hands the pictures its generation centre makes as elements to its
// community library, which keeps them queued while signed out.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "appmodel/AppModelFixture.h"
#include "cloud/AIModels.h"
#include "support/EventLoopWait.h"
#include "support/FalTestServer.h"

namespace pelmora {
namespace {

using testing::AppModelTest;

// A picture is generated against a local server in place of the fal service. Its asset must end up
// in the community queue, and no sync may have taken place.
TEST_F(AppModelTest, PicturesGeneratedAsElementsWaitInTheCommunityQueue) {
    testing::FalTestServer fal;
    testing::ScopedEnvironment endpoint{Endpoints::falVariable, fal.url()};
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    fal.serve("p1.png", png.toStdString(), "image/png");
    fal.setStatusNames({"COMPLETED"});
    // The result points to a picture on the same test server, so the download stays local as well.
    fal.setResultJSON({{"images", {{{"url", fal.fileURL("p1.png")}}}}});
    app->getGenerator().setOverrideFalKey("k-123");
    // Both conditions matter: with sharing on the picture is taken up, and while signed out it can
    // only wait.
    ASSERT_TRUE(settings->shareToCommunity());
    ASSERT_FALSE(account->isSignedIn());

    std::optional<TaskResult<std::vector<Asset>>> result;
    startTask<std::vector<Asset>>(
        app->getGenerator().generateImage("a fox", *AIModel::find("flux-dev"), "1:1", std::nullopt,
                                          1, {}, false, true),
        [&](TaskResult<std::vector<Asset>> r) { result = std::move(r); });
    // The task needs real events for its requests and the test clock for its pauses. Each turn
    // runs events until a result or a timer is there, then moves the clock by 4 seconds; 200 turns
    // bound the wait.
    for (int turns = 0; !result && turns < 200; ++turns) {
        testing::runEventsUntil([&] { return result.has_value() || clock.countPending() > 0; });
        if (!result) clock.advanceSeconds(4);
    }
    ASSERT_TRUE(result.has_value());
    const std::vector<Asset> saved = result->get();
    ASSERT_EQ(saved.size(), 1u);
    // The queue holds the id of the saved asset and nothing else.
    EXPECT_EQ(app->getCommunity().queued(), std::vector<Uuid>{saved[0].id});
    EXPECT_EQ(app->getCommunity().lastSync(), std::nullopt);
}

}  // namespace
}  // namespace pelmora
