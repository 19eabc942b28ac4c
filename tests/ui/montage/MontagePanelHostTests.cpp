// The montage's side-panel host and its media panel on a real editor in the main window: the
// title and panel of every case (or the disabled dock button of a panel not built), panels
// built afresh on each switch, the library listed by kind and origin, the tiles' menus, the
// drag text taken by a real lane, and files imported through the dialog.

#include "ui/montage/MontagePanelHost.h"

#include <gtest/gtest.h>

#include <regex>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>

#include "editor/ProjectEditor.h"
#include "editor/StudyRequest.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"
#include "support/ui/RecordedDesktop.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/montage/MediaPanel.h"
#include "ui/montage/MontageSidePanels.h"
#include "ui/montage/MontageUiFixture.h"
#include "ui/montage/TimelineToolbar.h"
#include "ui/montage/TimelineView.h"
#include "ui/shell/DragText.h"
#include "ui/shell/PendingCard.h"
#include "ui/shell/SharedViews.h"
#include "ui/shell/UnbuiltViews.h"
#include "ui/shell/UploadTile.h"

namespace pelmora {
namespace {

// Opens the montage in a real main window, changes the panel through the dock, the editor or the
// tiles, and reads the result back from the widgets and the project. The helpers hold no widget:
// host() and media() look the current one up on every call, because a switch puts a new panel in
// place and an earlier pointer no longer shows what is on screen. They need an open montage first.
// After a change, settle() or a wait runs before the next check, so that the views have caught up
// with the editor.
class MontagePanelHostTest : public testing::MontageUiTest {
protected:
    // The order matters: the captions entry is emptied first, then the built panels are installed
    // over it, so a captions panel put in by one test can't reach the next. The base class comes
    // last, since it tears down the player and the window.
    void TearDown() override {
        // A test's own panels go; the built ones stay installed.
        MontagePanels::install(MontagePanel::captions, {});
        installMontageSidePanels();
        testing::MontageUiTest::TearDown();
    }
    ProjectEditor& editor() { return *app->getEditor(); }
    // Found through the workspace's panel slot, so it works only while the montage is the
    // workspace shown.
    MontagePanelHost& host() {
        auto* shown = qobject_cast<MontagePanelHost*>(workspace().panelSlot()->content());
        EXPECT_TRUE(shown);
        return *shown;
    }
    // Gives null while a panel of another type is shown, so tests that have switched panels assert
    // it before use.
    MediaPanel* media() { return qobject_cast<MediaPanel*>(host().panel()); }
    // Sets the panel on the editor and goes round the dock button. That is how a test can store a
    // choice whose button is disabled.
    void choose(MontagePanel panel) {
        editor().setMontagePanel(panel);
        settle();
    }
    // Imports straight into the library, with no dialog and no clip placed on the timeline. A
    // failed import is reported with its path and yields an empty Asset, because front() on an
    // empty vector would be undefined.
    Asset importAsset(const std::filesystem::path& file) {
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({file}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u) << file;
        return assets.empty() ? Asset{} : assets.front();
    }
    // The name matters beyond the path: a picture made as "still" is listed as "still" in its
    // tile's tooltip.
    std::filesystem::path makePicture(const std::string& name) {
        const auto path = scratch / (name + ".png");
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(200, 80, 40));
        EXPECT_TRUE(picture.save(QString::fromStdString(path.string())));
        return path;
    }
};

TEST_F(MontagePanelHostTest, EveryCaseShowsItsTitleAndPanelOrADisabledButtonThatSaysSo) {
    openMontage();
    struct Row {
        MontagePanel panel;
        const char* title;
        const char* objectName;  // the panel shown; empty for a case without one
    };
    const Row rows[] = {
        {MontagePanel::media, "Media", "mediaPanel"},
        {MontagePanel::audio, "Audio", "audioPanel"},
        {MontagePanel::text, "Text", "textClipsPanel"},
        {MontagePanel::captions, "Captions", "captionsPanel"},
        {MontagePanel::elements, "Elements", "overlayElementsPanel"},
        {MontagePanel::effects, "Filters", "clipFiltersPanel"},
        {MontagePanel::transitions, "Transitions", "transitionsPanel"},
        {MontagePanel::ai, "AI Studio", "aiStudioPanel"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        DockButton* button = workspace().dock()->button(row.panel);
        ASSERT_TRUE(button);
        // The table alone decides what is expected: an empty objectName means a disabled button
        // and the fallback to media, any other name an enabled button that shows that panel.
        const bool built = std::string(row.objectName).size() > 0;
        EXPECT_EQ(button->isEnabled(), built);
        if (!built) {
            EXPECT_EQ(button->toolTip().toStdString(),
                      std::string(row.title) + " isn't available in this build yet.");
            // A click on it changes nothing.
            choose(MontagePanel::text);
            // Text is chosen beforehand so that an unwanted switch would be visible.
            // QAbstractButton::click() does nothing on a disabled button.
            button->click();
            settle();
            EXPECT_EQ(editor().getMontagePanel(), MontagePanel::text);
            // A stored choice of it shows media.
            choose(row.panel);
            EXPECT_EQ(editor().getMontagePanel(), MontagePanel::media);
            EXPECT_EQ(host().titleLabel()->text().toStdString(), "Media");
            EXPECT_EQ(host().panel()->objectName().toStdString(), "mediaPanel");
            continue;
        }
        // The first row clicks the button of the panel that a fresh montage already shows, so a
        // click on the current panel must leave it in place and not close it.
        button->click();
        settle();
        EXPECT_EQ(editor().getMontagePanel(), row.panel);
        EXPECT_EQ(host().titleLabel()->text().toStdString(), row.title);
        ASSERT_TRUE(host().panel());
        EXPECT_EQ(host().panel()->objectName().toStdString(), row.objectName);
        // The captions panel scrolls its own content, outside the host's scroll area.
        EXPECT_EQ(host().scrollArea()->isVisible(), row.panel != MontagePanel::captions);
        // Both bars stay hidden for every panel, including those taller than the host. The area
        // can still be scrolled, as the switch test does through the bar's value.
        EXPECT_EQ(host().scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(host().scrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
}

TEST_F(MontagePanelHostTest, ASwitchBuildsThePanelAfreshAndLeavingCaptionsScrollsToTheTop) {
    openMontage();
    MediaPanel* first = media();
    ASSERT_TRUE(first);
    // A real click in the middle of segment 1, which is images. Segment 0 is videos, the state a
    // new panel starts in.
    QTest::mouseClick(first->kindPicker(), Qt::LeftButton, {},
                      first->kindPicker()->segmentRect(1).center().toPoint());
    first->aiChip()->click();
    EXPECT_EQ(first->kind(), AssetKind::image);
    EXPECT_TRUE(first->aiOnly());
    // From here on "first" is out of date. The checks after the return go through media() to reach
    // the new panel, which must be back at videos, "All" and segment 0.
    choose(MontagePanel::text);
    choose(MontagePanel::media);
    ASSERT_TRUE(media());
    EXPECT_EQ(media()->kind(), AssetKind::video);
    EXPECT_FALSE(media()->aiOnly());
    EXPECT_EQ(media()->kindPicker()->selected(), 0);
    EXPECT_TRUE(media()->allChip()->isSelected());

    // A panel that scrolls itself stands in place of the scroll area.
    MontagePanels::install(MontagePanel::captions,
                           {[](ProjectEditor&, QWidget* parent) -> QWidget* {
                                // The label is created under the parent handed in, so Qt's parent
                                // ownership frees it. The flag after the lambda declares that the
                                // panel scrolls itself.
                                auto* list = new QLabel(QStringLiteral("captions"), parent);
                                list->setObjectName(QStringLiteral("captionsStandIn"));
                                return list;
                            },
                            true});
    choose(MontagePanel::elements);
    QScrollBar* bar = host().scrollArea()->verticalScrollBar();
    // Elements must be taller than the host. Without a scroll range the bar would stay at 0 and
    // the check for the top at the end would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    choose(MontagePanel::captions);
    EXPECT_EQ(host().titleLabel()->text().toStdString(), "Captions");
    EXPECT_FALSE(host().scrollArea()->isVisible());
    ASSERT_TRUE(host().panel());
    EXPECT_EQ(host().panel()->objectName().toStdString(), "captionsStandIn");
    EXPECT_TRUE(host().panel()->isVisible());
    choose(MontagePanel::transitions);
    EXPECT_TRUE(host().scrollArea()->isVisible());
    // The area was left at its maximum under elements and was hidden during captions, so 0 here
    // shows that the old offset wasn't carried over to transitions.
    EXPECT_EQ(host().scrollArea()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(host().scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(MontagePanelHostTest, TheAIFilterKeepsGeneratedVoiceAndAIEditedAssetsOnly) {
    struct Row {
        AssetOrigin origin;
        bool listed;
    };
    // An edit counts as AI by its "ai:" prefix, and case matters: "ai:upscale" is listed,
    // "AI:upscale" and "crop" are not.
    const Row rows[] = {
        {AssetOrigin::generated("flux", "a cat"), true},
        {AssetOrigin::voice("Ava", "hello"), true},
        {AssetOrigin::edited("ai:upscale"), true},
        {AssetOrigin::edited("crop"), false},
        {AssetOrigin::edited("AI:upscale"), false},
        {AssetOrigin::imported(), false},
        {AssetOrigin::stock("pexels"), false},
        {AssetOrigin::element("icons"), false},
        {AssetOrigin::recording(), false},
    };
    std::vector<Asset> assets;
    // Asset i is made from row i, and the comparison of ids below relies on these matching
    // indexes.
    for (const Row& row : rows) assets.push_back(Asset::make(AssetKind::image, "p", "p.png", row.origin));
    // A generated video passes the AI test but not the kind, so it must be missing from both
    // lists. Added last, it leaves the row indexes alone.
    assets.push_back(Asset::make(AssetKind::video, "v", "v.mp4", AssetOrigin::generated("m", "p")));
    const std::vector<Asset> all = MediaPanel::listedAssets(assets, AssetKind::image, false);
    EXPECT_EQ(all.size(), std::size(rows));
    const std::vector<Asset> ai = MediaPanel::listedAssets(assets, AssetKind::image, true);
    // Walks the filtered list beside the rows and moves on only at a listed row. Rows 0, 1 and 2
    // take it to 3, and the final comparison with ai.size() then catches any extra asset.
    std::size_t at = 0;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(isAICreation(rows[i].origin), rows[i].listed);
        if (!rows[i].listed) continue;
        ASSERT_LT(at, ai.size());
        EXPECT_EQ(ai[at++].id, assets[i].id);  // library order
    }
    EXPECT_EQ(at, ai.size());

    // Pending generations of the other kind wait for their kind.
    openMontage();
    app->getLibrary().setPending({{Uuid::random(), AssetKind::image, "a fox", "flux", 0.5, "Rendering", false},
                                  {Uuid::random(), AssetKind::video, "a wave", "kling", 0.2, "Queued", true}});
    settle();
    // The panel opens on videos, so of the two pending entries only the video has a card.
    ASSERT_EQ(media()->pendingCards().size(), 1u);
    EXPECT_EQ(media()->pendingCards()[0]->pending().prompt, "a wave");
    EXPECT_FALSE(media()->pendingCards()[0]->showsProgress());
    media()->setKind(AssetKind::image);
    settle();
    ASSERT_EQ(media()->pendingCards().size(), 1u);
    EXPECT_EQ(media()->pendingCards()[0]->pending().prompt, "a fox");
    EXPECT_EQ(media()->pendingCards()[0]->statusLine().toStdString(), "flux · Rendering");
    app->getLibrary().setPending({});
}

TEST_F(MontagePanelHostTest, TilesAddOnAClickOfferTheirMenuAndDragTextThatTheLaneTakes) {
    ProjectEditor& editor = openMontage({1080, 1920}, 1);
    const Asset picture = importAsset(makePicture("still"));
    const Asset movie = importAsset(testing::MediaFixtures::get("landscape.mp4"));
    settle();
    // Videos first; pictures once "Images" is chosen.
    ASSERT_EQ(media()->tiles().size(), 1u);
    EXPECT_EQ(media()->tiles()[0]->asset().id, movie.id);
    media()->setKind(AssetKind::image);
    settle();
    ASSERT_EQ(media()->tiles().size(), 1u);
    EXPECT_EQ(media()->tiles()[0]->asset().id, picture.id);
    EXPECT_EQ(UploadTile::badgeText(picture), "");
    // The badge gives a video's length as minutes and seconds. A still picture has no length of
    // its own and gets an empty badge.
    EXPECT_EQ(UploadTile::badgeText(movie), "0:01");
    EXPECT_EQ(UploadTile::tooltipText(picture), "still · Imported");

    // A click puts the picture on the main track at the playhead's boundary, as 4 s.
    editor.setPlayhead(0.5);
    // The playhead at 0.5 s lies inside the only clip, which runs from 0 to 2 s. The picture must
    // land in front of that clip and not split it: two clips result, with the picture as clips[0],
    // where a split would have made three.
    QTest::mouseClick(media()->tiles()[0], Qt::LeftButton, {}, QPoint(20, 20));
    settle();
    EXPECT_EQ(editor.getUndoName(), "Add to video");
    const Track& main = editor.getProject().timeline.tracks[editor.getProject().timeline.findMainTrackIndex()];
    ASSERT_EQ(main.clips.size(), 2u);
    EXPECT_EQ(main.clips[0].layer.content.getAssetID(), picture.id);
    EXPECT_DOUBLE_EQ(main.clips[0].duration, 4);

    // The menus: three items, and for a video the study item (the study sheet is installed).
    auto titles = [&](const Asset& asset) {
        // Built with no parent, so the unique_ptr is the menu's sole owner.
        std::unique_ptr<QMenu> menu(MediaPanel::buildMenu(editor, asset, nullptr));
        std::vector<std::string> items;
        for (QAction* action : menu->actions())
            items.push_back(action->isSeparator() ? "—" : action->text().toStdString());
        return items;
    };
    const std::vector<std::string> three = {"Add to the main track", "Add as an overlay", "Open in Design"};
    EXPECT_EQ(titles(picture), three);
    TimelineSheets& sheets = TimelineSheets::installed();
    // installed() returns the shared table by reference. The previous sheet is kept here and put
    // back below, because the replacement captures a local variable and must not be called after
    // this test ends.
    const auto studyBefore = sheets.study;
    // The toolbar takes the request and opens the sheet for the asset asked for.
    std::optional<Uuid> studied;
    sheets.study = [&studied](ProjectEditor&, const Uuid& id, QWidget* parent) {
        studied = id;
        return new QWidget(parent);
    };
    std::vector<std::string> withStudy = three;
    withStudy.push_back("—");
    withStudy.push_back("Study this video…");
    // The study sheet is installed for both calls, so it's the asset's kind that adds the
    // separator and the last item.
    EXPECT_EQ(titles(movie), withStudy);
    EXPECT_EQ(titles(picture), three);
    {
        // The request reaches the toolbar: it opens the sheet for the movie.
        std::unique_ptr<QMenu> menu(MediaPanel::buildMenu(editor, movie, nullptr));
        menu->actions().back()->trigger();
        // The menu item only leaves a request with the editor; the sheet opens later from the
        // event loop, hence the wait.
        ASSERT_TRUE(testing::runEventsUntil([&] { return studied.has_value(); },
                                            std::chrono::seconds(10)));
        EXPECT_EQ(*studied, movie.id);
        editor.setStudyRequest(std::nullopt);
        std::unique_ptr<QMenu> again(MediaPanel::buildMenu(editor, picture, nullptr));
        // Index 1 is "Add as an overlay", as in the list of three above.
        again->actions()[1]->trigger();
        EXPECT_EQ(editor.getUndoName(), "Add overlay");
    }
    sheets.study = studyBefore;
    settle();

    // The drag carries exactly "asset:" and the id, and a real lane takes it.
    const QString text = DragText::assetItem(movie.id);
    // The id is written in upper case: 36 characters of hex digits and hyphens. Lower-case letters
    // would fail the match.
    EXPECT_TRUE(std::regex_match(text.toStdString(), std::regex("^asset:[0-9A-F-]{36}$")));
    EXPECT_TRUE(DragText::designItem(editor.getProject().designs[0].id).startsWith("design:"));
    auto* timeline = qobject_cast<TimelineView*>(workspace().timelineSlot()->content());
    ASSERT_TRUE(timeline);
    // A scroll area receives its drag and drop events on the viewport, so they are sent there and
    // the point is given in viewport coordinates.
    QWidget* strip = timeline->tracksArea()->viewport();
    // Both events hold a plain pointer to this data, so it has to outlive them.
    std::unique_ptr<QMimeData> data(DragText::makeMimeData(text));
    // Over the main track's row, at 3 s.
    TimelineTracksArea* area = timeline->tracksArea();
    // The main track's index is looked up again, since the overlay added above can have changed
    // the list of tracks.
    const TimelineRow* row = area->timelineGeometry().rowOfTrack(editor.getProject().timeline.findMainTrackIndex());
    ASSERT_TRUE(row);
    const QPoint point = area->toViewport(QPointF(3 * area->timelineGeometry().pixelsPerSecond(),
                                                  row->top + row->height / 2)).toPoint();
    QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(strip, &enter);
    QDropEvent drop(QPointF(point), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(strip, &drop);
    settle();
    EXPECT_TRUE(drop.isAccepted());
    // Every track is searched, so the check is that the movie was placed, whichever track took it.
    bool placed = false;
    for (const Track& track : editor.getProject().timeline.tracks)
        for (const Clip& clip : track.clips) placed = placed || clip.layer.content.getAssetID() == movie.id;
    EXPECT_TRUE(placed);
}

TEST_F(MontagePanelHostTest, ImportPlacesTheChosenFilesAndACancelledDialogChangesNothing) {
    ProjectEditor& editor = openMontage({1080, 1920}, 1);
    testing::RecordedDesktop desktop;
    const std::size_t before = app->getLibrary().assets().size();
    const std::size_t entries = editor.getHistory().applied.size();
    media()->importButton()->click();
    settle();
    // No answer is queued for this first dialog, so it counts as cancelled. The wait's result is
    // ignored because the assertion on the number of panels follows.
    testing::runEventsUntil([&] { return desktop.panels.size() == 1; });
    settle();
    ASSERT_EQ(desktop.panels.size(), 1u);
    EXPECT_TRUE(desktop.panels[0].multiple);
    EXPECT_EQ(app->getLibrary().assets().size(), before);
    EXPECT_EQ(editor.getHistory().applied.size(), entries);

    // A full-size movie, a picture and a sound, made now.
    const std::filesystem::path movie = testing::MediaFixtures::get("portrait-1080.mp4");
    const std::filesystem::path picture = makePicture("card");
    const std::filesystem::path sound = testing::MediaFixtures::get("tone.wav");
    // One answer holding three files, for a single dialog that allows several.
    desktop.panelAnswers.push_back({movie, picture, sound});
    media()->importButton()->click();
    // Each file makes its own undo entry, so three new ones mean that all the imports have
    // finished.
    ASSERT_TRUE(testing::runEventsUntil([&] { return editor.getHistory().applied.size() == entries + 3; }));
    settle();
    EXPECT_EQ(app->getLibrary().assets().size(), before + 3);
    const std::vector<std::string> history = editor.getHistory().applied;
    std::vector<std::string> applied(history.begin() + long(entries), history.end());
    // Sorted so that the order in which the files were placed doesn't matter.
    std::sort(applied.begin(), applied.end());
    EXPECT_EQ(applied, (std::vector<std::string>{"Add sound", "Add to video", "Add to video"}));
    const Timeline& timeline = editor.getProject().timeline;
    const Track& main = timeline.tracks[timeline.findMainTrackIndex()];
    ASSERT_EQ(main.clips.size(), 3u);
    // Pictures and movies at the end of the main track, the sound on an audio track.
    EXPECT_NEAR(main.clips[1].duration + main.clips[2].duration, 2 + 4, 0.05);
    bool sounded = false;
    for (const Track& track : timeline.tracks)
        if (track.kind == TrackKind::audio && !track.clips.empty()) sounded = true;
    EXPECT_TRUE(sounded);
    // The new movie is listed in the panel.
    settle();
    // The picture and the sound are in the library too, but the panel is still on videos.
    EXPECT_EQ(media()->tiles().size(), 1u);
}

TEST_F(MontagePanelHostTest, PagesAndScenesBecomeClipsAndScenesOpenInTheirWorkspace) {
    ProjectEditor& editor = openMontage({1080, 1920}, 1);
    ASSERT_EQ(media()->pageRows().size(), editor.getProject().designs.size());
    EXPECT_TRUE(media()->sceneRows().empty());
    QWidget* row = media()->pageRows()[0];
    QList<QAbstractButton*> buttons = row->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text().toStdString(), "Add");
    buttons[1]->click();
    settle();
    EXPECT_EQ(editor.getUndoName(), "Add design");
    Scene3D scene;
    scene.id = Uuid::random();
    scene.name = "Logo";
    scene.duration = 3;
    // Put in without an undo entry, so the undo name checked after "Add" can come only from that
    // click.
    editor.applyWithoutUndo([&](Project& p) { p.scenes = std::vector<Scene3D>{scene}; });
    settle();
    ASSERT_EQ(media()->sceneRows().size(), 1u);
    QList<QAbstractButton*> sceneButtons = media()->sceneRows()[0]->findChildren<QAbstractButton*>();
    ASSERT_EQ(sceneButtons.size(), 2);
    // "Add": the scene over the video, one undo entry.
    QAbstractButton* add = sceneButtons[0]->text() == "Add" ? sceneButtons[0] : sceneButtons[1];
    // The buttons are told apart by their text, so either order in the row will do.
    QAbstractButton* edit = add == sceneButtons[0] ? sceneButtons[1] : sceneButtons[0];
    add->click();
    settle();
    EXPECT_EQ(editor.getUndoName(), "Add 3D scene");
    // Adding a scene must leave the user in the montage; only "Edit" changes the workspace.
    EXPECT_EQ(editor.getWorkspace(), Workspace::montage);
    // "Edit": the scene becomes current in the 3D workspace.
    edit->click();
    settle();
    EXPECT_EQ(editor.getWorkspace(), Workspace::scene3D);
    EXPECT_EQ(editor.getCurrentSceneID(), scene.id);
}

}  // namespace
}  // namespace pelmora
