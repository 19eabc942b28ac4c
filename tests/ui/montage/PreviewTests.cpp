/*
 * Drives the montage preview on a real editor: the picture on its stage, the transport bar, the
 * full-window preview, the handles on a selected clip and the marks layer. Input goes in as
 * clicks, drags, keys and drops, and the results are read from the project, the undo stack, the
 * player and grabbed pixels. The widgets share state only through the editor and its player, so a
 * test may change either side and expect the other to follow. Imports and frames finish outside
 * the calling code, so those tests run the event loop until a condition holds, and only then
 * compare.
 */
#include "ui/montage/PreviewArea.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

#include "editor/AgentMarks.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "ui/kit/Theme.h"
#include "ui/montage/AgentMarksLayer.h"
#include "ui/montage/FullPreview.h"
#include "ui/montage/MontageUiFixture.h"
#include "platform/audio_io/AudioOutput.h"
#include "ui/montage/PlayerSurface.h"
#include "ui/montage/PreviewGeometry.h"
#include "ui/montage/PreviewHandles.h"
#include "ui/montage/TransportBar.h"
#include "video/CompositionBuilder.h"
#include "video/CompositionPlayback.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

class PreviewTest : public testing::MontageUiTest {
protected:
    PreviewArea& area(ProjectEditor& editor, QSize stage) {
        // The area holds the stage above the transport bar, so the bar's height is added to give
        // the stage exactly the size asked for.
        return show(make<PreviewArea>(editor), stage + QSize(0, TransportBar::barHeight));
    }
    // Drops links on the widget through its window, as a drag from another program does.
    bool drop(QWidget& target, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        // Sending the events to the native window lets Qt find the receiving widget from the
        // position, as in a real drag. The target must be shown, or there is no window handle.
        // sendEvent() returns after delivery, so the data may live on the stack.
        QWindow* window = target.window()->windowHandle();
        const QPointF at = target.mapTo(target.window(), target.rect().center());
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &enter);
        QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &event);
        settle();
        // Both steps have to be accepted; a refusal at the enter or at the drop makes the result
        // false.
        return enter.isAccepted() && event.isAccepted();
    }
    std::filesystem::path picture(const std::string& name, QColor colour) {
        QImage image(32, 24, QImage::Format_ARGB32);
        image.fill(colour);
        const std::filesystem::path file = scratch / name;
        EXPECT_TRUE(image.save(QString::fromStdString(file.string())));
        return file;
    }
    // Gives one name for each clip on the first track, in track order. A clip without a library
    // asset yields "?", so the list is always as long as the track and its size can be waited on.
    std::vector<std::string> mainTrackAssetNames(ProjectEditor& editor) {
        std::vector<std::string> names;
        for (const Clip& clip : editor.getProject().timeline.tracks[0].clips) {
            const auto id = clip.layer.content.getAssetID();
            const auto asset = id ? app->getLibrary().findAsset(*id) : std::nullopt;
            names.push_back(asset ? asset->name : "?");
        }
        return names;
    }
};

TEST_F(PreviewTest, ThePictureKeepsTheFormatCentredOnTheStage) {
    struct Case {
        Size canvas;
        QSize stage;
        QRectF picture;
    };
    // The stage keeps 20 points free at the left and right and 15 at the top and bottom. In 1000 x
    // 600 a 9:16 picture is 570 tall and 570 * 9 / 16 = 320.625 wide, which puts x at (1000 -
    // 320.625) / 2 = 339.6875. The 30 x 20 stage has no room left, giving an empty rectangle at
    // its centre, and a canvas without width takes the whole inner area.
    const std::vector<Case> cases = {
        {{1080, 1920}, {1000, 600}, {339.6875, 15, 320.625, 570}},
        {{1920, 1080}, {400, 600}, {20, 198.75, 360, 202.5}},
        {{1080, 1920}, {30, 20}, {15, 10, 0, 0}},
        {{0, 1920}, {500, 400}, {20, 15, 460, 370}},
    };
    for (const Case& c : cases) {
        ProjectEditor& editor = openMontage(c.canvas);
        PreviewArea& shown = area(editor, c.stage);
        SCOPED_TRACE(c.stage.width());
        ASSERT_EQ(shown.stage()->size(), c.stage);
        const QRectF picture = shown.stage()->pictureRect();
        EXPECT_NEAR(picture.x(), c.picture.x(), 1e-9);
        EXPECT_NEAR(picture.y(), c.picture.y(), 1e-9);
        EXPECT_NEAR(picture.width(), c.picture.width(), 1e-9);
        EXPECT_NEAR(picture.height(), c.picture.height(), 1e-9);
        PreviewPicture* group = shown.stage()->picture();
        EXPECT_EQ(group->isVisible(), !c.picture.isEmpty());
        if (c.picture.isEmpty()) continue;
        // The computed rectangle has fractions while a widget sits on whole points, so up to one
        // point of difference is allowed.
        EXPECT_LE(std::abs(group->x() - picture.x()), 1);
        EXPECT_LE(std::abs(group->width() - picture.width()), 1);
        EXPECT_LE(std::abs(group->height() - picture.height()), 1);
        // The handles' scale comes from the width the widget really has, not from the fractional
        // rectangle, so that handles and drawn picture agree.
        EXPECT_DOUBLE_EQ(group->handles()->scale(),
                         PreviewGeometry::handleScale(group->width(), c.canvas));
    }
    // The preview's shot: the player's first frame fitted and centred, the stage around it.
    ProjectEditor& editor = openMontage();
    PreviewArea& shown = area(editor, {1000, 600});
    editor.getPlayer().attach(editor);
    // paintedFrame() stays at 0 until the surface has painted something from the player, so a
    // value above 0 means the grab below will show a picture.
    ASSERT_TRUE(testing::runEventsUntil([&] {
        settle();
        return shown.stage()->picture()->surface()->paintedFrame() > 0;
    }));
    const QImage shot = grab(shown);
    EXPECT_TRUE(testing::colourNear(testing::colourAt(shot, {500, 300}), QColor(230, 77, 51), 6));
    // The picture begins at about x = 340, so x = 100 is bare stage.
    EXPECT_TRUE(testing::colourNear(testing::colourAt(shot, {100, 300}), Theme::stage(), 2));
    // Playing (the test's clock stands still, so the picture stays on its frame).
    editor.getPlayer().togglePlayback();
    settle();
    EXPECT_EQ(shown.transportBar()->playButton()->symbol(), "pause.fill");
    testing::saveShot(grab(shown), "montage-preview-playing");
    editor.getPlayer().pause();
}

TEST_F(PreviewTest, PlayingWithoutASoundOutputSaysSoOnce) {
    // Whether the note was given is remembered outside any single bar. It is reset here and again
    // at the end, so this test neither depends on the others nor affects them.
    TransportBar::resetSoundNote();
    ProjectEditor& editor = openMontage();
    PreviewArea& shown = area(editor, {1000, 600});
    editor.getPlayer().attach(editor);
    settle();
    // Asks the machine itself, so the test holds with a sound output (no note at all) and without
    // one (a note on the first start only).
    const bool silent = !AudioOutput::hasDevice();
    for (int round = 0; round < 2; ++round) {
        // Clears the toast in each round, so one seen after the click belongs to that click and is
        // not left over from the round before.
        app->setToast(std::nullopt);
        testing::click(shown.transportBar()->playButton(),
                       shown.transportBar()->playButton()->rect().center());
        settle();
        EXPECT_TRUE(editor.getIsPlaying());
        // The note comes with the first start only, and only where no output exists.
        const bool told = app->getToast() &&
                          app->getToast()->message == TransportBar::noSoundOutputMessage;
        EXPECT_EQ(told, silent && round == 0) << round;
        testing::click(shown.transportBar()->playButton(),
                       shown.transportBar()->playButton()->rect().center());
        settle();
        EXPECT_FALSE(editor.getIsPlaying());
    }
    TransportBar::resetSoundNote();
}

TEST_F(PreviewTest, ThePlaceholderShowsOnlyWithoutClipsAndImportsChosenOrDroppedFiles) {
    // The second argument asks for a montage without clips, which is what brings up the
    // placeholder.
    ProjectEditor& editor = openMontage({1080, 1920}, 0);
    PreviewArea& shown = area(editor, {900, 600});
    EmptyMontage* empty = shown.stage()->picture()->emptyMontage();
    EXPECT_TRUE(empty->isVisible());
    testing::saveShot(grab(shown), "montage-empty-preview");

    // The open panel: movies, pictures and sounds, several at once; cancel places nothing,
    // three chosen files are placed in their order.
    const auto a = picture("a.png", Qt::red), b = picture("b.png", Qt::green),
               c = picture("c.png", Qt::blue);
    // No answer has been queued for this panel, so it counts as cancelled: it is recorded, but
    // nothing is imported.
    testing::click(empty->importButton(), QPointF(empty->importButton()->rect().center()));
    settle();
    ASSERT_EQ(desktop.panels.size(), 1u);
    EXPECT_TRUE(desktop.panels[0].multiple);
    ASSERT_EQ(desktop.panels[0].filters.size(), 3u);
    EXPECT_TRUE(desktop.panels[0].filters[0].starts_with("Movies"));
    EXPECT_TRUE(editor.getProject().timeline.isEmpty());
    // The order c, a, b is neither alphabetical nor the order in which the files were made, so
    // only keeping the chosen order can pass.
    desktop.panelAnswers.push_back({c, a, b});
    testing::click(empty->importButton(), QPointF(empty->importButton()->rect().center()));
    settle();
    // The files are copied and probed off the main thread.
    ASSERT_TRUE(testing::runEventsUntil([&] { return mainTrackAssetNames(editor).size() == 3; }));
    EXPECT_EQ(mainTrackAssetNames(editor), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_FALSE(empty->isVisible());

    // Drops: local files in their order; a web link is refused, and nothing reaches the import.
    editor.applyWithoutUndo([](Project& p) { p.timeline.tracks.mutableAt(0).clips = {}; });
    settle();
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(drop(shown, {QUrl("https://example.com/clip.mp4")}));
    EXPECT_TRUE(editor.getProject().timeline.isEmpty());
    auto url = [](const std::filesystem::path& file) {
        return QUrl::fromLocalFile(QString::fromStdString(file.string()));
    };
    // Aims at the transport bar to show that the whole area takes drops, not just the stage. In a
    // mixed drop the web link is left out and the three local files keep their order.
    EXPECT_TRUE(drop(*shown.transportBar(),
                     {url(b), QUrl("https://example.com/x.png"), url(a), url(c)}));
    ASSERT_TRUE(testing::runEventsUntil([&] { return mainTrackAssetNames(editor).size() == 3; }));
    EXPECT_EQ(mainTrackAssetNames(editor), (std::vector<std::string>{"b", "a", "c"}));

    // Only a sound: the timeline is not empty, so no placeholder.
    editor.applyWithoutUndo([](Project& p) {
        p.timeline.tracks.mutableAt(0).clips = {};
        Track audio;
        audio.kind = TrackKind::audio;
        Clip sound;
        sound.duration = 1;
        // The asset id is random and matches nothing in the library: a clip that exists is enough
        // to hide the placeholder, whether or not its file is known.
        sound.layer.content = LayerContent::audio(MediaContent{Uuid::random(), {}});
        audio.clips = {sound};
        p.timeline.tracks.push_back(audio);
    });
    settle();
    EXPECT_FALSE(empty->isVisible());
}

TEST_F(PreviewTest, TheTransportBarDropsTheSizeThenStartAndEndAsItNarrows) {
    ProjectEditor& editor = openMontage();
    TransportBar& bar = show(make<TransportBar>(editor), QSize(900, TransportBar::barHeight));
    EXPECT_EQ(bar.variant(), 1);
    EXPECT_EQ(bar.aspectButton()->labelText(), "9:16 · 1080×1920");
    struct Case {
        int width;
        int variant;
        bool startShown;
        QString label;
    };
    // Works out the narrowest width at which a given set of parts fits. The two zeros stand for
    // the stretching gaps, which need no width but still take spacing on both sides. With start
    // and end there are 11 parts and 10 spacings, without them 9 and 8.
    auto widthFor = [&](bool longLabel, bool startEnd) {
        // The row's parts at their sizes, as the bar itself adds them.
        int total = 2 * TransportBar::padding;
        std::vector<int> parts = {bar.playheadLabel()->sizeHint().width(), 0,
                                  bar.previousButton()->width(), bar.playButton()->width(),
                                  bar.nextButton()->width(), 0,
                                  bar.marksControls()->sizeHint().width(),
                                  bar.aspectButton()->sizeHintFor(longLabel).width(),
                                  bar.fullScreenButton()->width()};
        if (startEnd) {
            parts.push_back(bar.startButton()->width());
            parts.push_back(bar.endButton()->width());
        }
        for (int part : parts) total += part;
        return total + TransportBar::spacing * static_cast<int>(parts.size() - 1);
    };
    // These are the two exact thresholds: `one` fits everything, and `two` fits everything but the
    // size in the label. One point less must move to the next variant, and a much narrower bar
    // stays at variant 3.
    const int one = widthFor(true, true), two = widthFor(false, true);
    for (const Case& c : {Case{one, 1, true, "9:16 · 1080×1920"}, Case{one - 1, 2, true, "9:16"},
                          Case{two, 2, true, "9:16"}, Case{two - 1, 3, false, "9:16"},
                          Case{200, 3, false, "9:16"}}) {
        bar.resize(c.width, TransportBar::barHeight);
        settle();
        EXPECT_EQ(bar.variant(), c.variant) << c.width;
        EXPECT_EQ(bar.startButton()->isVisible(), c.startShown) << c.width;
        EXPECT_EQ(bar.endButton()->isVisible(), c.startShown) << c.width;
        EXPECT_EQ(bar.aspectButton()->labelText(), c.label) << c.width;
        EXPECT_TRUE(bar.playButton()->isVisible());
    }
    // Back to the full width, since start and end are hidden in the narrow variant and are clicked
    // further down.
    bar.resize(900, TransportBar::barHeight);

    // The menu: the catalogue's video formats and the four design formats, in its order.
    QStringList items;
    for (QAction* action : bar.aspectButton()->menu()->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{"TikTok video · 9:16", "YouTube video · 16:9",
                                  "Instagram post · 4:5", "YouTube thumbnail · 16:9", "Story · 9:16",
                                  "YouTube Short · 9:16", "Instagram Reel · 9:16",
                                  "Square video · 1:1", "Cinematic 21:9 · 64:27",
                                  "Square post · 1:1"}));
    // The second entry is the 16:9 YouTube video, so the format becomes 1920 x 1080 as a single
    // undoable "Resize".
    bar.aspectButton()->menu()->actions()[1]->trigger();
    settle();
    EXPECT_EQ(editor.getProject().format.size, (Size{1920, 1080}));
    EXPECT_EQ(editor.getUndoName(), "Resize");
    editor.applyWithoutUndo([](Project& p) {
        // Fractions in the size are cut off, not rounded: 2560.7 x 1080.2 reads 2560×1080. The
        // ratio comes from the whole numbers, both divided by 40, giving 64:27.
        p.format = {"wide", "Wide", {2560.7, 1080.2}, "rectangle", true};
    });
    EXPECT_EQ(AspectMenuButton::makeLabel(editor.getProject().format, true), "64:27 · 2560×1080");

    // The buttons act on the player; the label reads the playhead and the length.
    struct Press {
        SymbolButton* button;
        double before;
        double after;
    };
    // A frame is 1/30 s, so previous and next move the playhead from 1 s by exactly that. Start
    // goes to 0 and end to the montage's length of 4 s. The playhead is set anew for each button,
    // so the presses do not build on each other.
    for (const Press& p : {Press{bar.startButton(), 1, 0}, Press{bar.previousButton(), 1, 1 - 1.0 / 30},
                           Press{bar.nextButton(), 1, 1 + 1.0 / 30}, Press{bar.endButton(), 1, 4}}) {
        editor.setPlayhead(p.before);
        testing::click(p.button, QPointF(p.button->rect().center()));
        EXPECT_NEAR(editor.getPlayhead(), p.after, 1e-9) << p.button->toolTip().toStdString();
    }
    testing::click(bar.playButton(), QPointF(bar.playButton()->rect().center()));
    EXPECT_TRUE(editor.getIsPlaying());
    EXPECT_EQ(bar.playButton()->symbol(), "pause.fill");
    EXPECT_EQ(bar.playButton()->toolTip(), "Play (space)");
    editor.getPlayer().pause();
    settle();
    EXPECT_EQ(bar.playButton()->symbol(), "play.fill");
    editor.applyWithoutUndo([](Project& p) {
        // A clip longer than a minute is needed to see the minutes in the label.
        Clip long_ = testing::makeColourClip(0, 70, {1, 1, 1, 1}, {{0, 0}, {10, 10}});
        p.timeline.tracks.mutableAt(0).clips = {long_};
    });
    editor.setPlayhead(61.5);
    // The digits after the point are frames, not hundredths: 61.5 s is one minute, one second and
    // half of 30 frames, so "1:01.15".
    EXPECT_EQ(bar.playheadLabel()->playheadText(), "1:01.15");
    EXPECT_EQ(bar.playheadLabel()->lengthText(), "/ 1:10.00");
    EXPECT_EQ(bar.fullScreenButton()->toolTip(), "Full-screen preview (F11)");
    EXPECT_EQ(bar.previousButton()->toolTip(), "Previous frame (←)");
}

TEST_F(PreviewTest, TheFullPreviewFillsTheWindowAndTakesSpaceAndEscapeItself) {
    ProjectEditor& editor = openMontage();
    workspace();
    ASSERT_FALSE(view().fullPreview());
    // F11 through the window's shortcuts.
    testing::keyClick(&mainWindow(), Qt::Key_F11);
    settle();
    EXPECT_TRUE(editor.getShowsFullPreview());
    auto* full = qobject_cast<FullPreview*>(view().fullPreview());
    ASSERT_TRUE(full);
    // The preview covers the whole view, and it holds the focus so that Space and Escape reach it
    // first.
    EXPECT_EQ(full->geometry(), view().rect());
    ASSERT_TRUE(full->hasFocus());
    // A 9:16 picture on the wide window: H − 90 tall, centred above the bar.
    const QRectF picture = full->pictureRect();
    // The bar takes 60 points at the bottom. The picture is 90 less than the full height and
    // centred in what remains, which leaves 15 points above and below it.
    EXPECT_NEAR(picture.height(), full->height() - 90, 1e-9);
    EXPECT_NEAR(picture.center().x(), full->width() / 2.0, 1e-9);
    EXPECT_NEAR(picture.center().y(), (full->height() - 60) / 2.0, 1e-9);
    EXPECT_EQ(full->surface()->geometry(), picture.toRect());
    // Again: still shown.
    testing::keyClick(&mainWindow(), Qt::Key_F11);
    EXPECT_TRUE(editor.getShowsFullPreview());

    // One press, one toggle of the player.
    press(Qt::Key_Space, {}, " ");
    // Were the key handled both by the preview and by the window's shortcut, the player would
    // toggle twice and end up paused, and this check would fail.
    EXPECT_TRUE(editor.getIsPlaying());
    ASSERT_TRUE(testing::runEventsUntil([&] {
        settle();
        return full->surface()->paintedFrame() > 0;
    }));
    testing::saveShot(grab(mainWindow()), "montage-full-preview");
    press(Qt::Key_Space, {}, " ");
    EXPECT_FALSE(editor.getIsPlaying());
    editor.setPlayhead(4.5);
    // A playhead beyond the end is shown as it is: 4.5 s reads 0:04.15, that is 15 frames past the
    // fourth second, beside a length of 0:04.00.
    EXPECT_EQ(full->timesText(), "0:04.15 / 0:04.00");

    // Escape leaves, also while marks are drawn; the marks stay.
    editor.setIsMarking(true);
    // A mark exists and drawing is on, so Escape has two things it could end. It must close the
    // preview and leave the mark alone.
    addAgentMark(editor, {{0.5, 0.5}});
    press(Qt::Key_Escape, {}, "\x1b");
    EXPECT_FALSE(editor.getShowsFullPreview());
    EXPECT_FALSE(view().fullPreview());
    EXPECT_EQ(editor.getAgentMarks().size(), 1u);
    // The focus has to return to the workspace, or its keys would stop working once the preview is
    // gone.
    EXPECT_TRUE(workspace().hasFocus());

    // The Exit button, and a switch of workspace that hides it but keeps the flag.
    editor.setShowsFullPreview(true);
    settle();
    ASSERT_TRUE(view().fullPreview());
    // Looks the preview up again, because the one held in `full` went away when Escape closed it.
    testing::click(qobject_cast<FullPreview*>(view().fullPreview())->exitButton(),
                   QPointF(qobject_cast<FullPreview*>(view().fullPreview())->exitButton()->rect().center()));
    settle();
    EXPECT_FALSE(editor.getShowsFullPreview());
    editor.setShowsFullPreview(true);
    editor.setWorkspace(Workspace::design);
    settle();
    EXPECT_FALSE(view().fullPreview());
    // The flag outlives the hidden preview, which is why returning to the montage workspace shows
    // it again without another request.
    EXPECT_TRUE(editor.getShowsFullPreview());
    editor.setWorkspace(Workspace::montage);
    settle();
    EXPECT_TRUE(view().fullPreview());

    // A 16:9 picture in a narrow view: W − 40 wide; a tiny view: nothing.
    editor.applyWithoutUndo([](Project& p) { p.format.size = {1920, 1080}; });
    FullPreview& narrow = show(make<FullPreview>(editor), QSize(400, 600));
    // 400 - 40 = 360 points wide. At a width of 30 the same margin leaves less than nothing, so
    // the rectangle is empty instead of negative.
    EXPECT_NEAR(narrow.pictureRect().width(), 360, 1e-9);
    narrow.resize(30, 60);
    EXPECT_TRUE(narrow.pictureRect().isEmpty());
}

// --- Handles ---------------------------------------------------------------------------------

class HandlesTest : public PreviewTest {
protected:
    // A 400 × 300 montage whose one clip is selected, with the handles shown at `scale`.
    PreviewHandles& handlesFor(Clip clip, double scale) {
        // Each call opens a fresh project, so the undo stack starts empty and editor() then means
        // this project. Handles from an earlier call stay bound to their own editor.
        ProjectEditor& editor = openProject("Handles", Workspace::montage);
        editor.applyWithoutUndo([&](Project& p) {
            p.format.size = {400, 300};
            p.timeline.tracks.mutableAt(0).clips = {clip};
        });
        editor.setSelectedClips({clip.id});
        PreviewHandles& handles = make<PreviewHandles>(editor);
        // The scale is widget points for each canvas point. The widget is sized to match: at 0.5
        // the 400 x 300 canvas is shown in 200 x 150.
        handles.setScale(scale);
        show(handles, QSize(static_cast<int>(400 * scale), static_cast<int>(300 * scale)));
        return handles;
    }
    ProjectEditor& editor() { return *app->getEditor(); }
    // Returns a copy of the first clip's layer as it stands now, so the tests call it again after
    // each gesture instead of holding on to an old value.
    Layer layer() { return editor().getProject().timeline.tracks[0].clips[0].layer; }
};

TEST_F(HandlesTest, MovesAndResizesAtEveryScaleAsOneEntry) {
    for (double scale : {0.5, 1.0}) {
        SCOPED_TRACE(scale);
        Clip clip = testing::makeColourClip(0, 2, {1, 0, 0, 1}, {{100, 60}, {200, 100}});
        PreviewHandles& handles = handlesFor(clip, scale);
        // The frame's centre is (200, 110) on the canvas, turned into widget points by the scale.
        const QPointF centre(200 * scale, 110 * scale);
        testing::drag(&handles, centre, centre + QPointF(50, 20));
        // Mouse travel is divided by the scale. At 0.5 a drag of (50, 20) moves the frame by (100,
        // 40) to (200, 100); at 1 it ends at (150, 80).
        EXPECT_EQ(layer().frame, (Rect{{100 + 50 / scale, 60 + 20 / scale}, {200, 100}}));
        EXPECT_EQ(editor().getUndoStack().size(), 1u);
        EXPECT_EQ(editor().getUndoName(), "Move");

        // Far left: 5 % of the start size, the centre kept.
        const QPointF corner = handles.handleSquare().center();
        // Pulls far past the opposite side, where the size would turn negative. The factor stops
        // at 0.05, so 200 x 100 becomes 10 x 5 about the same centre.
        testing::drag(&handles, corner, QPointF(-2000, corner.y()));
        const Rect small = layer().frame;
        EXPECT_NEAR(small.width(), 10, 1e-9);
        EXPECT_NEAR(small.height(), 5, 1e-9);
        EXPECT_NEAR(small.midX(), 200 + 50 / scale, 1e-9);
        EXPECT_NEAR(small.midY(), 110 + 20 / scale, 1e-9);
        EXPECT_EQ(editor().getUndoName(), "Resize");
        EXPECT_EQ(editor().getUndoStack().size(), 2u);

        // Out and back: no entry. Less than a point: no gesture at all.
        // Whole points, as the window delivers them.
        const QPointF knob = handles.handleSquare().center().toPoint();
        testing::mousePress(&handles, knob);
        testing::mouseMove(&handles, knob + QPointF(40, 0), {}, Qt::LeftButton);
        testing::mouseMove(&handles, knob, {}, Qt::LeftButton);
        testing::mouseRelease(&handles, knob);
        // A press and release on the same spot. Together with the move out and back, it must leave
        // the frame, the two entries and a closed gesture as they were.
        testing::drag(&handles, knob, knob, {}, 1);
        EXPECT_EQ(layer().frame, small);
        EXPECT_EQ(editor().getUndoStack().size(), 2u);
        EXPECT_FALSE(editor().isGestureOpen());
    }
}

TEST_F(HandlesTest, TextScalesWithItsFrameAndKeyframedClipsGetOneKeyframe) {
    Clip text = testing::makeColourClip(0, 2, {1, 1, 1, 1}, {{100, 100}, {200, 50}}, "Title");
    TextContent words;
    words.text = "Hello";
    words.style.size = 40;
    text.layer.content = LayerContent::text(words);
    PreviewHandles& handles = handlesFor(text, 0.5);
    const QPointF corner = handles.handleSquare().center().toPoint();
    testing::mousePress(&handles, corner);
    // At scale 0.5 these 100 points are 200 on the canvas, as much as the frame is wide, so the
    // factor is 2. The text size goes from 40 to 80 and the width from 200 to 400.
    testing::mouseMove(&handles, corner + QPointF(100, 0), {}, Qt::LeftButton);
    // Reads the size from the project on every call, so it follows the edit while the gesture is
    // still open.
    const auto size = [&] { return layer().content.get<LayerContent::Text>()->style.size; };
    EXPECT_NEAR(size(), 80, 1e-9);
    EXPECT_NEAR(layer().frame.width(), 400, 1e-9);
    // The factor is measured from the state at the press, not from the previous move, so returning
    // to the corner gives 1 again and no rounding piles up.
    testing::mouseMove(&handles, corner, {}, Qt::LeftButton);
    testing::mouseRelease(&handles, corner);
    // Back at the start: the size and the width as they were (the text's height is refitted).
    EXPECT_NEAR(size(), 40, 1e-9);
    EXPECT_NEAR(layer().frame.width(), 200, 1e-9);
    EXPECT_NEAR(layer().frame.midX(), 200, 1e-9);

    // A keyframed clip: a move at the playhead adds one keyframe there.
    Clip animated = testing::makeColourClip(0, 2, {0, 1, 0, 1}, {{100, 60}, {200, 100}});
    // Both keyframes hold the clip at its own centre, (200, 110), so any difference after the drag
    // comes from the drag.
    animated.keyframes = std::vector<ClipKeyframe>{{Uuid::random(), 0, {200, 110}, 1, 0, 1, {}},
                                                   {Uuid::random(), 2, {200, 110}, 1, 0, 1, {}}};
    PreviewHandles& moving = handlesFor(animated, 1);
    // 1 s lies between the keyframes at 0 and 2 s, so the move has to insert a new one in the
    // middle and leave both neighbours untouched.
    editor().setPlayhead(1);
    testing::drag(&moving, QPointF(200, 110), QPointF(230, 110));
    const Clip after = editor().getProject().timeline.tracks[0].clips[0];
    ASSERT_TRUE(after.keyframes);
    ASSERT_EQ(after.keyframes->size(), 3u);
    EXPECT_EQ((*after.keyframes)[0], (*animated.keyframes)[0]);
    EXPECT_EQ((*after.keyframes)[2], (*animated.keyframes)[1]);
    EXPECT_NEAR((*after.keyframes)[1].time, 1, 1e-9);
    EXPECT_NEAR((*after.keyframes)[1].center.x, 230, 1e-9);
    // For a keyframed clip the move lives in the new keyframe alone; changing the layer's frame as
    // well would leave two places that claim the position.
    EXPECT_EQ(after.layer.frame, animated.layer.frame);
    EXPECT_EQ(editor().getUndoName(), "Move");
}

TEST_F(HandlesTest, ADragRedrawsOnlyItsClipAndItsEndComposesInFullAsOneEntry) {
    // A sticker on a track over a backdrop clip, its handles over a playing-ready preview.
    Clip sticker = testing::makeColourClip(0, 2, {1, 0.8, 0, 1}, {{100, 60}, {120, 80}}, "Sticker");
    sticker.layer.opacity = 0.8;
    PreviewHandles& handles =
        handlesFor(testing::makeColourClip(0, 2, {0.2, 0.3, 0.9, 1}, {{0, 0}, {400, 300}}), 1);
    editor().applyWithoutUndo([&](Project& p) {
        Track stickers;
        stickers.kind = TrackKind::text;
        stickers.clips = {sticker};
        p.timeline.tracks.push_back(stickers);
    });
    // handlesFor() had selected the backdrop. The selection moves to the sticker, so the gesture
    // acts on it.
    editor().setSelectedClips({sticker.id});
    MontagePlayer& player = editor().getPlayer();
    player.attach(editor());
    // Waits until the player has built the latest revision, has no rebuild queued and holds the
    // frame at 0. Otherwise drawing left over from the setup would be counted as part of the drag.
    ASSERT_TRUE(testing::runEventsUntil([&] {
        return player.builtRevision() == editor().getRevision() && !player.isRebuildPending() &&
               player.sink()->hasFrame(player.currentPlan(), 0);
    }));
    const std::size_t entries = editor().getUndoStack().size();
    // The counters run on from the setup, so later checks compare against this snapshot and not
    // against zero.
    const auto before = player.player().stats();

    const QPointF centre(160, 100);  // the sticker's centre
    testing::mousePress(&handles, centre);
    testing::mouseMove(&handles, centre + QPointF(20, 10), {}, Qt::LeftButton);
    testing::mouseMove(&handles, centre + QPointF(45, 30), {}, Qt::LeftButton);
    // The player knows which clip is being dragged while the button is down, and forgets it at the
    // release.
    EXPECT_EQ(player.draggedClip(), sticker.id);
    ASSERT_TRUE(testing::runEventsUntil([&] {
        return player.player().stats().framesDrawnLive > before.framesDrawnLive &&
               player.sink()->hasFrame(player.currentPlan(), 0);
    }));
    // The last move's frame is in: nothing else is being drawn.
    const std::int64_t drawnInFull = player.player().stats().framesDrawnInFull;
    const std::int64_t drawnLive = player.player().stats().framesDrawnLive;
    // Releases where the last move ended, so the release itself adds no movement, and what is
    // drawn next is due to the end of the gesture.
    testing::mouseRelease(&handles, centre + QPointF(45, 30));

    // One entry; the frame after the release is composed in full, of the moved sticker.
    EXPECT_EQ(editor().getUndoStack().size(), entries + 1);
    EXPECT_EQ(editor().getUndoName(), "Move");
    EXPECT_FALSE(player.draggedClip());
    ASSERT_TRUE(testing::runEventsUntil([&] {
        return player.player().stats().framesDrawnInFull > drawnInFull &&
               player.sink()->hasFrame(player.currentPlan(), 0);
    }));
    // The live count has not moved since before the release, so the new frame came from a full
    // composition.
    EXPECT_EQ(player.player().stats().framesDrawnLive, drawnLive);
    // The copy gives the test its own pixels, independent of the player's buffer. Without a frame
    // the image is empty and the comparison below fails.
    const QImage shown = player.sink()->readBuffer().value_or(QImage()).copy();
    EXPECT_EQ(editor().getProject().timeline.tracks[1].clips[0].layer.frame.origin,
              (Point{145, 90}));
    // The same edit composed from scratch.
    const Project& project = editor().getProject();
    // Builds the saved project anew at the scale the preview uses for this format. A different
    // scale would give an image of another size, which could not match.
    const CompositionBuilder::Output output = CompositionBuilder::build(
        project, nullptr, MontagePlayer::previewScale(project.format.size));
    CompositionFrameSource source(output.composition, output.videoComposition);
    const CompositionResult full = source.frameAt(0);
    ASSERT_TRUE(std::holds_alternative<QImage>(full));
    // Images of different formats do not compare equal, so the reference is first converted to the
    // preview's format.
    EXPECT_EQ(shown, std::get<QImage>(full).convertToFormat(shown.format()));
    // Inside the moved sticker, and where it stood before.
    EXPECT_NE(shown.pixel(200, 140), shown.pixel(105, 65));
    player.teardown();
}

TEST_F(HandlesTest, RotatedFramesAreHitThroughTheirRotationAndEmptyCasesShowNothing) {
    Clip turned = testing::makeColourClip(0, 2, {1, 0, 0, 1}, {{100, 100}, {200, 40}});
    turned.layer.rotation = 30;
    PreviewHandles& handles = handlesFor(turned, 1);
    // Along the turned long side, outside the unturned frame: moves it.
    const QPointF inside(200 + 90 * std::cos(M_PI / 6), 120 + 90 * std::sin(M_PI / 6));
    testing::drag(&handles, inside, inside + QPointF(10, 10));
    EXPECT_EQ(layer().frame, (Rect{{110, 110}, {200, 40}}));
    // Inside the unturned frame only: nothing.
    testing::drag(&handles, QPointF(120, 115), QPointF(160, 160));
    EXPECT_EQ(layer().frame, (Rect{{110, 110}, {200, 40}}));
    testing::saveShot(grab(handles), "montage-handles-rotated");

    // A layer without width keeps its frame under the resize handle.
    Clip thin = testing::makeColourClip(0, 2, {1, 0, 0, 1}, {{100, 100}, {0, 50}});
    PreviewHandles& thinHandles = handlesFor(thin, 1);
    const QPointF knob = thinHandles.handleSquare().center();
    // With a width of 0 there is nothing to measure the factor against, so the drag leaves the
    // frame alone and adds no undo entry.
    testing::drag(&thinHandles, knob, knob + QPointF(60, 0));
    EXPECT_EQ(layer().frame, (Rect{{100, 100}, {0, 50}}));
    EXPECT_TRUE(editor().getUndoStack().empty());

    // No handles: while playing, with two or no clips selected, for a sound, without scale.
    EXPECT_TRUE(thinHandles.shownClip());
    // The handles were showing just before this, so playback is what hides them.
    editor().setIsPlaying(true);
    EXPECT_FALSE(thinHandles.shownClip());
    editor().setIsPlaying(false);
    editor().setSelectedClips({});
    EXPECT_FALSE(thinHandles.shownClip());
    Clip sound = testing::makeColourClip(0, 2, {1, 0, 0, 1}, {{0, 0}, {10, 10}});
    sound.layer.content = LayerContent::audio(MediaContent{Uuid::random(), {}});
    PreviewHandles& soundHandles = handlesFor(sound, 1);
    EXPECT_FALSE(soundHandles.shownClip());
    // A canvas without width or height gives a scale of 0 instead of a division by zero.
    EXPECT_EQ(PreviewGeometry::handleScale(200, {0, 300}), 0);
    EXPECT_EQ(PreviewGeometry::handleScale(200, {400, 0}), 0);
    // resizeFactor() gives no value for a zero width or a movement that is not a number, so
    // callers have to check before they use it.
    EXPECT_FALSE(PreviewGeometry::resizeFactor(0, 10, 1));
    EXPECT_FALSE(PreviewGeometry::resizeFactor(100, std::nan(""), 1));
}

// --- Marks -----------------------------------------------------------------------------------

TEST_F(PreviewTest, MarksAreDrawnNumberedAndRemovedAndLetClicksThroughWhenNotDrawing) {
    ProjectEditor& editor = openMontage({400, 300}, 2);
    // The margins of 20 and 15 on each side leave exactly 400 x 300, the size of the canvas. The
    // scale is therefore 1, and points in this test are canvas points.
    PreviewArea& shown = area(editor, {440, 330});
    PreviewPicture* picture = shown.stage()->picture();
    ASSERT_EQ(picture->size(), QSize(400, 300));
    AgentMarksLayer* layer = picture->marks();
    MarksControls* controls = shown.transportBar()->marksControls();
    EXPECT_FALSE(layer->isVisible());
    EXPECT_FALSE(controls->removeButton()->isVisible());

    // Drawing mode pauses playback; turning it off does not resume.
    editor.getPlayer().togglePlayback();
    EXPECT_TRUE(editor.getIsPlaying());
    testing::click(controls->drawButton(), QPointF(controls->drawButton()->rect().center()));
    EXPECT_TRUE(editor.getIsMarking());
    EXPECT_FALSE(editor.getIsPlaying());
    EXPECT_EQ(controls->drawButton()->toolTip(), "Stop drawing (esc)");
    EXPECT_EQ(controls->drawButton()->accessibleName(), "Stop drawing marks");
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->cursor().shape(), Qt::CrossCursor);

    // A click at 1 s makes a plus; a drag out of the picture is clamped to it.
    editor.setPlayhead(1);
    testing::click(layer, QPointF(200, 150));
    ASSERT_EQ(editor.getAgentMarks().size(), 1u);
    // Marks are stored as fractions of the picture. The click at its middle gives a plus from
    // 0.488 to 0.512 in both directions, stamped with the playhead's time.
    const Rect plus = getBounds(editor.getAgentMarks()[0]);
    EXPECT_NEAR(plus.minX(), 0.488, 1e-9);
    EXPECT_NEAR(plus.minY(), 0.488, 1e-9);
    EXPECT_NEAR(plus.width(), 0.024, 1e-9);
    EXPECT_NEAR(plus.height(), 0.024, 1e-9);
    EXPECT_NEAR(*editor.getAgentMarks()[0].time, 1, 1e-12);
    testing::drag(layer, QPointF(100, 100), QPointF(-60, 400));
    ASSERT_EQ(editor.getAgentMarks().size(), 2u);
    // The drag ends left of the picture and below it. Its points are held to the range 0 to 1, so
    // the box touches the edges exactly.
    const Rect dragged = getBounds(editor.getAgentMarks()[1]);
    EXPECT_EQ(dragged.minX(), 0);
    EXPECT_EQ(dragged.maxY(), 1);
    // The stroke being drawn is handed over as a mark at the release, so none of it may remain in
    // the layer.
    EXPECT_TRUE(layer->drawing().empty());

    // Badge at the box's corner, kept inside the picture.
    QImage shot = grab(*picture);
    // The dragged mark's box starts at (0, 100) and the plus at about (195, 146), so each badge is
    // looked for just above its box's top left corner.
    EXPECT_TRUE(testing::colourNear(testing::colourAt(shot, {9, 93}), AgentMarksLayer::markColour(), 8));
    EXPECT_TRUE(testing::colourNear(testing::colourAt(shot, {195, 139}), AgentMarksLayer::markColour(), 8));
    testing::saveShot(grab(shown), "montage-marks");

    // Shown near its time only, numbered by its place among all marks.
    editor.setPlayhead(3);
    addAgentMark(editor, {{0.8, 0.2}});
    // Two marks lie at 1 s and one at 3 s. A mark is shown at 0.2 s from the playhead but not at
    // 0.25 s. The row for 2.9 comes last because the checks after the loop need the playhead
    // there.
    for (const auto& [playhead, count] : std::vector<std::pair<double, std::size_t>>{
             {1.25, 0}, {1.2, 2}, {2.9, 1}}) {
        editor.setPlayhead(playhead);
        settle();
        EXPECT_EQ(layer->numberedVisibleMarks().size(), count) << playhead;
    }
    ASSERT_EQ(layer->numberedVisibleMarks().size(), 1u);
    // The only mark in view keeps the number 3, its place among all marks, so numbers do not
    // change as the playhead moves.
    EXPECT_EQ(layer->numberedVisibleMarks()[0].second, 3);
    EXPECT_FALSE(testing::colourNear(testing::colourAt(grab(*picture), {195, 139}),
                                     AgentMarksLayer::markColour(), 40));

    // Not drawing: the marks show and a drag on the selected clip's frame moves it.
    testing::click(controls->drawButton(), QPointF(controls->drawButton()->rect().center()));
    EXPECT_FALSE(editor.getIsMarking());
    EXPECT_FALSE(editor.getIsPlaying());
    EXPECT_TRUE(layer->isVisible());
    const Uuid first = editor.getProject().timeline.tracks[0].clips[0].id;
    // Puts the playhead within the first clip, which is then selected, so that its handles can
    // take the drag.
    editor.setPlayhead(0.5);
    editor.setSelectedClips({first});
    settle();
    testing::drag(picture, QPointF(200, 150), QPointF(220, 150));
    // The layer is still visible above the picture, yet the drag reaches the clip's handles: 20
    // points to the right are 20 on the canvas.
    EXPECT_NEAR(editor.getProject().timeline.tracks[0].clips[0].layer.frame.minX(), 20, 1e-9);

    // The remove button counts the hidden marks too, clears all and ends drawing.
    editor.setIsMarking(true);
    settle();
    ASSERT_TRUE(controls->removeButton()->isVisible());
    // At 0.5 s none of the three marks is near enough to be drawn, but the button names the number
    // it will really remove.
    EXPECT_EQ(controls->removeButton()->accessibleName(), "Remove 3 marks");
    testing::click(controls->removeButton(), QPointF(controls->removeButton()->rect().center()));
    EXPECT_TRUE(editor.getAgentMarks().empty());
    EXPECT_FALSE(editor.getIsMarking());
    EXPECT_FALSE(layer->isVisible());
}

}  // namespace
}  // namespace pelmora
