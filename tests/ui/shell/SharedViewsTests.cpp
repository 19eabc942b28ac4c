/*
 * Checks the small views shared across the interface by rendering them and sampling colours: asset
 * and remote thumbnails, tool tiles, dock buttons and brand swatches. Thumbnails load
 * asynchronously, so those tests run the event loop until a picture or a loaded signal arrives,
 * and only then grab the view. Remote thumbnails fetch from a local HTTP server whose routes
 * answer well, badly, late or too large. Locals that handlers and slots capture by reference have
 * to outlive the requests using them.
 */
#include "ui/shell/SharedViews.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QBuffer>
#include <QPainter>

#include "support/EventLoopWait.h"
#include "support/HttpTestServer.h"
#include "support/MediaFixtures.h"
#include "support/ui/UiTest.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

using testing::colourAt;
using testing::colourNear;
using testing::countNear;

class SharedViewsTest : public testing::UiTest {
protected:
    // The view passes to the holder as its Qt parent, so callers create it with new and don't
    // delete it. The holder is 20 pixels larger each way, which leaves a margin of 10 around the
    // view.
    template <class View>
    View& place(View* view, QSize size) {
        auto& holder = make<QWidget>();
        view->setParent(&holder);
        view->setGeometry(QRect(QPoint(10, 10), size));
        show(holder, size + QSize(20, 20));
        return *view;
    }
    // A failed import records a test failure and returns an empty Asset, because front() on an
    // empty vector would be undefined.
    Asset import(const std::filesystem::path& file) {
        const auto assets = app->getLibrary().importFiles({file}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        return assets.empty() ? Asset{} : assets.front();
    }
    std::filesystem::path picture(QColor colour, QSize size = {200, 100}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        // The colour names the file: QColor(230, 40, 40) gives picture-e62828.png. A second
        // picture of the same colour in one test would overwrite the first.
        const auto file = scratch / ("picture-" + colour.name().mid(1).toStdString() + ".png");
        image.save(QString::fromStdString(file.string()));
        return file;
    }
};

TEST_F(SharedViewsTest, AssetThumbnailsOfPicturesMoviesAndSounds) {
    const Asset png = import(picture(QColor(230, 40, 40)));
    auto* thumb = new AssetThumb(png, ContentMode::fill);
    place(thumb, {80, 80});
    ASSERT_TRUE(testing::runEventsUntil([&] { return thumb->hasImage(); }));
    EXPECT_TRUE(colourNear(colourAt(grab(*thumb), {40, 40}), QColor(230, 40, 40), 4));

    const Asset movie = import(testing::MediaFixtures::get("landscape.mp4"));
    thumb->setAsset(movie);
    // hasImage() can't tell the movie's frame from the picture shown before it, so the wait is on
    // the signal.
    bool loaded = false;
    QObject::connect(thumb, &AssetThumb::loaded, [&] { loaded = true; });
    ASSERT_TRUE(testing::runEventsUntil([&] { return loaded; }));
    EXPECT_TRUE(thumb->hasImage());

    // A sound shows its gradient and waveform, whatever its load gives.
    const Asset sound = import(testing::MediaFixtures::get("cover.m4a"));
    auto* audio = new AssetThumb(sound, ContentMode::fit);
    place(audio, {80, 80});
    const QImage shown = grab(*audio);
    testing::saveShot(shown, "asset-thumb-sound");
    // The middle 24 by 24 square holds 576 pixels; more than 20 near white means the waveform is
    // there.
    EXPECT_GT(countNear(shown, Qt::white, 10, QRect(28, 28, 24, 24)), 20);
    EXPECT_GT(colourAt(shown, {4, 4}).blue(), colourAt(shown, {4, 4}).green());

    // A missing file keeps the faint placeholder.
    Asset gone = import(picture(QColor(20, 200, 20)));
    // Removed before the view is created, so the load can only fail. The loaded signal is still
    // expected: it marks the end of a load, not its success.
    std::filesystem::remove(*MediaLibrary::makeAssetURL(gone));
    auto* missing = new AssetThumb(gone, ContentMode::fill);
    bool done = false;
    QObject::connect(missing, &AssetThumb::loaded, [&] { done = true; });
    place(missing, {60, 60});
    ASSERT_TRUE(testing::runEventsUntil([&] { return done; }));
    EXPECT_FALSE(missing->hasImage());
    EXPECT_EQ(countNear(grab(*missing), QColor(20, 200, 20), 30), 0);
}

TEST_F(SharedViewsTest, RemoteThumbFetchesSafelyAndKeepsItsPicture) {
    QByteArray png;
    {
        QImage image(800, 400, QImage::Format_RGB32);
        image.fill(QColor(30, 90, 220));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // Written by the test while the server's handlers read it on another thread, hence atomic.
    // Declared before the server, as png is, so both outlive it.
    std::atomic<bool> stall{false};
    testing::HttpTestServer server;
    auto& s = server.server();
    s.Get("/picture.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(png.toStdString(), "image/png");
    });
    s.Get("/garbage", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("not a picture at all", "image/png");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    s.Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        // Holds the answer for up to 200 × 10 ms = 2 s, well past the 500 ms time-out set below.
        // Clearing the flag ends the wait early.
        for (int i = 0; i < 200 && stall; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content(png.toStdString(), "image/png");
    });
    s.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
        // One byte over the limit, the smallest body that has to be refused.
        res.set_content(std::string(RemoteThumb::maxBytes + 1, 'x'), "image/png");
    });
    server.start();
    const auto at = [&](const std::string& path) { return QUrl(QString::fromStdString(server.url() + path)); };

    auto* thumb = new RemoteThumb(at("/picture.png"), ContentMode::fit);
    thumb->setTimeout(std::chrono::milliseconds(500));
    int loads = 0;
    QObject::connect(thumb, &RemoteThumb::loaded, [&] { ++loads; });
    place(thumb, {120, 80});
    ASSERT_TRUE(testing::runEventsUntil([&] { return loads == 1; }));
    ASSERT_TRUE(thumb->hasImage());
    // The 800 by 400 source has to be scaled down: with its ratio kept, 360 by 180 at most.
    EXPECT_LE(std::max(thumb->image().width(), thumb->image().height()), 360);
    EXPECT_TRUE(colourNear(colourAt(grab(*thumb), {60, 40}), QColor(30, 90, 220), 4));

    // A 404, a stall past the time-out and an oversized body keep the picture.
    stall = true;
    for (const char* path : {"/missing", "/stall", "/huge"}) {
        thumb->setUrl(at(path));
        const int before = loads;
        // Waiting for another signal proves that the fetch has ended. Without it the old picture
        // would pass the check simply because nothing had happened yet.
        ASSERT_TRUE(testing::runEventsUntil([&] { return loads > before; })) << path;
        EXPECT_TRUE(thumb->hasImage()) << path;
    }
    stall = false;
    // Bytes that are not a picture clear it: the spinner shows.
    thumb->setUrl(at("/garbage"));
    ASSERT_TRUE(testing::runEventsUntil([&] { return !thumb->hasImage(); }));
    testing::saveShot(grab(*thumb), "remote-thumb-spinner");

    // A new address keeps the old picture until its own arrives; an answer for an earlier
    // address is dropped.
    thumb->setUrl(at("/picture.png"));
    ASSERT_TRUE(testing::runEventsUntil([&] { return thumb->hasImage(); }));
    // No events run between these two calls, so the first address is already superseded when any
    // answer is handled. Were its garbage applied, the picture would be cleared.
    thumb->setUrl(at("/garbage"));
    thumb->setUrl(at("/picture.png"));
    EXPECT_TRUE(thumb->hasImage());
    const int before = loads;
    ASSERT_TRUE(testing::runEventsUntil([&] { return loads > before; }));
    // The condition is never true, so this runs events for the full 200 ms and gives a late answer
    // time to do damage. The result is ignored for that reason.
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(thumb->hasImage());

    auto* none = new RemoteThumb(std::nullopt, ContentMode::fit);
    place(none, {40, 40});
    EXPECT_FALSE(none->hasImage());
}

TEST_F(SharedViewsTest, RemoteThumbDrawsSVGAnswersAndItsSpinnerRestsWhileHidden) {
    // The icon service answers SVG, as plain text, with a prolog first.
    testing::HttpTestServer server;
    server.server().Get("/icon", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="24" )"
                        R"(height="24"><rect width="24" height="24" fill="#ff8800"/></svg>)",
                        "text/plain");
    });
    server.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        res.status = 404;
    });
    server.start();
    auto* icon = new RemoteThumb(QUrl(QString::fromStdString(server.url() + "/icon")), ContentMode::fit);
    place(icon, {60, 60});
    ASSERT_TRUE(testing::runEventsUntil([&] { return icon->hasImage(); }));
    // The rectangle fills the whole drawing, so the centre shows its #ff8800, which is (255, 136,
    // 0).
    EXPECT_TRUE(colourNear(colourAt(grab(*icon), {30, 30}), QColor(255, 136, 0), 4));
    EXPECT_FALSE(icon->isSpinning());

    auto* waiting = new RemoteThumb(QUrl(QString::fromStdString(server.url() + "/slow")), ContentMode::fit);
    bool done = false;
    QObject::connect(waiting, &RemoteThumb::loaded, [&] { done = true; });
    place(waiting, {60, 60});
    // repaint() paints at once instead of queueing, so the spinner is checked after a real paint
    // while the answer is still 300 ms away.
    waiting->repaint();
    EXPECT_TRUE(waiting->isSpinning());
    waiting->hide();
    EXPECT_FALSE(waiting->isSpinning());
    // Hiding stops the spinner but not the fetch. Waiting for its end also keeps the slot from
    // writing to `done` after the test has returned.
    ASSERT_TRUE(testing::runEventsUntil([&] { return done; }));
}

TEST_F(SharedViewsTest, ToolTilesDockButtonsAndBrandSwatches) {
    // The two badges differ only in case, and that picks the colour: "AI" is drawn in the accent,
    // "ai" in green.
    auto* ai = new ToolTile("Remove background", "wand.and.stars", [] {}, QString("AI"));
    auto* lower = new ToolTile("Upscale", "photo", [] {}, QString("ai"));
    auto& holder = make<QWidget>();
    ai->setParent(&holder);
    lower->setParent(&holder);
    ai->setGeometry(QRect(QPoint(10, 10), ai->sizeHint()));
    lower->setGeometry(QRect(QPoint(110, 10), lower->sizeHint()));
    show(holder, {220, 120});
    // A 30 by 14 box across the tile's top right corner, in the tile's own coordinates. A right
    // edge at 64 and a top at 6 give x 44 to 73 and y 0 to 13.
    const auto badgeArea = [](ToolTile* tile) {
        const QRectF t = tile->tileRect();
        return QRect(int(t.right()) - 20, int(t.top()) - 6, 30, 14);
    };
    const QImage tiles = grab(holder);
    testing::saveShot(tiles, "tool-tiles");
    EXPECT_GT(countNear(grab(*ai), Theme::accent(), 20, badgeArea(ai)), 20);
    EXPECT_EQ(countNear(grab(*ai), Theme::green(), 20, badgeArea(ai)), 0);
    EXPECT_GT(countNear(grab(*lower), Theme::green(), 20, badgeArea(lower)), 20);

    // The buttons differ in the first flag: with true the symbol takes the accent, with false it
    // doesn't, even though the second flag is set on both.
    auto* both = new DockButton("Layers", "square.stack.3d.up", true, true, [] {});
    auto* highlighted = new DockButton("Text", "textformat", false, true, [] {});
    auto& dock = make<QWidget>();
    both->setParent(&dock);
    highlighted->setParent(&dock);
    both->move(0, 0);
    highlighted->move(0, 60);
    show(dock, {60, 110});
    const QRect frame = both->symbolFrame().toAlignedRect();
    EXPECT_GT(countNear(grab(*both), Theme::accent(), 30, frame), 30);
    EXPECT_EQ(countNear(grab(*highlighted), Theme::accent(), 30, frame), 0);

    int applied = 0;
    // Checked while the kit has no colours yet. This one never gets a parent, so the test deletes
    // it itself.
    auto* none = new BrandSwatches(*app, [&](RGBA) { ++applied; });
    EXPECT_TRUE(none->colors().empty());
    delete none;
    std::vector<RGBA> colours;
    // Eight distinct reds, 0 to 0.875 in steps of 0.125, so a wrong swatch can't pass for the
    // right one. Only six are shown.
    for (int i = 0; i < 8; ++i) colours.push_back({i / 8.0, 0.5, 0.5, 1});
    app->getBrand().addColors(colours);
    std::optional<RGBA> picked;
    auto* brand = new BrandSwatches(*app, [&](RGBA c) { picked = c; });
    place(brand, brand->sizeHint());
    EXPECT_EQ(brand->colors().size(), 6u);
    // Six swatches of 16 and five gaps of 3 make 111.
    EXPECT_EQ(brand->sizeHint().width(), 6 * 16 + 5 * 3);
    testing::click(brand, brand->swatchRect(5).center());
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, app->getBrand().getKit().colors[5]);
}

}  // namespace
}  // namespace pelmora
