// The timeline in the montage workspace on a real editor and player: rows and headers, the
// ruler and the playhead, clicks that seek and select, drops that become clips, and clips of
// every kind drawn from real media made at test time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include "editor/KeyboardModifiers.h"
#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"
#include "ui/kit/Theme.h"
#include "ui/montage/ClipFaceCache.h"
#include "ui/montage/ClipView.h"
#include "ui/montage/FilmstripView.h"
#include "ui/montage/MontageUiFixture.h"
#include "ui/montage/TimelineEditFixture.h"
#include "ui/montage/TimelineView.h"
#include "ui/montage/TrackHeader.h"
#include "ui/montage/TrackLane.h"

namespace pelmora {
namespace {

using testing::makeColourClip;
using testing::makeTrack;

class TimelineTest : public testing::MontageUiTest {
protected:
    TimelineView& timeline() {
        auto* view = qobject_cast<TimelineView*>(workspace().timelineSlot()->content());
        EXPECT_TRUE(view);
        return *view;
    }
    TimelineTracksArea& tracks() { return *timeline().tracksArea(); }
    QWidget* strip() { return tracks().viewport(); }
    const TimelineGeometry& geometry() { return tracks().timelineGeometry(); }

    // A montage whose tracks are `tracks` in list order.
    ProjectEditor& openTracks(std::vector<Track> tracks) {
        ProjectEditor& editor = openMontage({1080, 1920}, 0);
        editor.applyWithoutUndo([&](Project& p) {
            p.timeline.tracks = {};
            for (Track& track : tracks) p.timeline.tracks.push_back(track);
        });
        settle();
        return editor;
    }

    // The strip's point of a place in the "timeline" space.
    QPointF at(double x, double y) { return tracks().toViewport(QPointF(x, y)); }
    // The middle of the row of the track at `index`, at time `time`.
    QPointF inRow(std::size_t index, double time) {
        const TimelineRow* row = geometry().rowOfTrack(index);
        EXPECT_TRUE(row);
        return at(time * geometry().pixelsPerSecond(), row->top + row->height / 2);
    }
    // The window's colour at a point of the strip.
    QColor colourOnScreen(QPointF point) {
        const QImage screen = grab(mainWindow());
        return testing::colourAt(screen, strip()->mapTo(&mainWindow(), point.toPoint()));
    }

    // A drag of `data` over the strip at `point`, dropped there; answers whether it was taken.
    bool dropOnStrip(QMimeData& data, QPointF point) {
        QDragEnterEvent enter(point.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(strip(), &enter);
        QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(strip(), &drop);
        settle();
        return drop.isAccepted();
    }

    Asset importAsset(const std::filesystem::path& file) {
        const std::vector<Asset> assets = app->getLibrary().importFiles({file}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u) << file;
        return assets.empty() ? Asset{} : assets.front();
    }
    std::filesystem::path makePicture(const std::string& name, QColor colour) {
        const auto path = std::filesystem::temp_directory_path() /
                          (name + "-" + Uuid::random().toString() + ".png");
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(colour);
        EXPECT_TRUE(picture.save(QString::fromStdString(path.string())));
        return path;
    }
};

TEST_F(TimelineTest, RowsRunFromTheLastTrackDownAndTheGuideAndWidthFollowTheEditor) {
    Track main = makeTrack(TrackKind::video, true);
    main.clips.push_back(makeColourClip(0, 30, {0.9, 0.3, 0.2, 1}, {{0, 0}, {1080, 1920}}));
    ProjectEditor& editor =
        openTracks({main, makeTrack(TrackKind::overlay), makeTrack(TrackKind::audio)});
    const std::vector<TrackHeader*> headers = tracks().headers();
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0]->index(), 2u);
    EXPECT_EQ(headers[1]->index(), 1u);
    EXPECT_EQ(headers[2]->index(), 0u);
    EXPECT_EQ(headers[0]->height(), 46);
    EXPECT_EQ(headers[2]->height(), 66);
    // Header and lane share a row: the header's top is its lane's.
    EXPECT_EQ(headers[1]->y(), int(geometry().rowOfTrack(1)->top));
    EXPECT_DOUBLE_EQ(geometry().contentWidth(), 3000);
    EXPECT_EQ(tracks().horizontalScrollBar()->maximum(), 3000 - strip()->width());

    // The guide at 2 s and 60 points a second covers pixels 119 and 120 in pink.
    const QColor pink = Theme::pink();
    EXPECT_GT(testing::colourDistance(colourOnScreen(at(119, 8)), pink), 60);
    editor.setTimelineGuide(2.0);
    settle();
    EXPECT_LT(testing::colourDistance(colourOnScreen(at(119, 8)), pink), 70);
    EXPECT_LT(testing::colourDistance(colourOnScreen(at(120, 100)), pink), 70);
    EXPECT_GT(testing::colourDistance(colourOnScreen(at(126, 100)), pink), 60);
    editor.setTimelineGuide(std::nullopt);
    settle();
    EXPECT_GT(testing::colourDistance(colourOnScreen(at(120, 8)), pink), 60);

    // The visible width of the strip follows the window.
    EXPECT_DOUBLE_EQ(editor.getTimelineViewportWidth(), tracks().width() - 132.0);
    const int before = tracks().width();
    mainWindow().resize(MainWindow::defaultSize + QSize(-200, 0));
    settle();
    EXPECT_EQ(tracks().width(), before - 200);
    EXPECT_DOUBLE_EQ(editor.getTimelineViewportWidth(), before - 200 - 132.0);
    // Hidden while the montage has clips.
    EXPECT_FALSE(timeline().emptyHint()->isVisible());
}

TEST_F(TimelineTest, HeadersCarryTheirKindsSwitchesHelpAndSelection) {
    Track main = makeTrack(TrackKind::video, true);
    main.clips.push_back(makeColourClip(0, 2, {0.9, 0.3, 0.2, 1}, {{0, 0}, {1080, 1920}}, "A"));
    main.clips.push_back(makeColourClip(2, 2, {0.2, 0.3, 0.9, 1}, {{0, 0}, {1080, 1920}}, "B"));
    ProjectEditor& editor =
        openTracks({main, makeTrack(TrackKind::overlay), makeTrack(TrackKind::text),
                    makeTrack(TrackKind::audio), makeTrack(TrackKind::caption),
                    makeTrack(TrackKind::camera)});
    workspace().setTimelineHeight(420);
    settle();
    struct Case {
        std::size_t index;
        QString title, accessible;
        bool hide, mute;
    };
    const Case cases[] = {
        {0, "Main", "Select every clip of the main track", true, true},
        {1, "Overlay", "Select every clip of the overlay track", true, true},
        {2, "Text", "Select every clip of the text track", true, false},
        {3, "Audio", "Select every clip of the audio track", false, true},
        {4, "Captions", "Select every clip of the captions track", true, false},
        {5, "Camera", "Select every clip of the camera track", true, false},
    };
    const std::vector<TrackHeader*> headers = tracks().headers();
    ASSERT_EQ(headers.size(), 6u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        TrackHeader* header = headers[5 - c.index];
        EXPECT_EQ(header->index(), c.index);
        EXPECT_EQ(header->titleButton()->text(), c.title);
        EXPECT_EQ(header->titleButton()->accessibleName(), c.accessible);
        EXPECT_EQ(header->hideButton() != nullptr, c.hide);
        EXPECT_EQ(header->muteButton() != nullptr, c.mute);
        if (c.hide) {
            EXPECT_EQ(header->hideButton()->toolTip(), "Hide track");
        }
        if (c.mute) {
            EXPECT_EQ(header->muteButton()->toolTip(), "Mute");
        }
        const bool hasClips = c.index == 0;
        EXPECT_EQ(header->titleButton()->isEnabled(), hasClips);
        EXPECT_EQ(header->titleButton()->toolTip(),
                  hasClips ? "Select every clip of this track (Ctrl+Shift+A)" : "No clip on this track");
        EXPECT_EQ(header->titleButton()->focusPolicy(), Qt::NoFocus);
    }

    // The title selects the track's clips and lights the row; one clip deselected puts it out.
    TrackHeader* mainHeader = headers[5];
    testing::click(mainHeader->titleButton(), QPointF(mainHeader->titleButton()->rect().center()));
    EXPECT_EQ(editor.getSelectedClips().size(), 2u);
    EXPECT_TRUE(tracks().headers()[5]->isHighlighted());
    editor.setSelectedClips({editor.getProject().timeline.tracks[0].clips[0].id});
    settle();
    EXPECT_FALSE(tracks().headers()[5]->isHighlighted());

    // Hide and mute: one "Track" entry each.
    TrackHeader* overlay = tracks().headers()[4];
    testing::click(overlay->hideButton(), QPointF(8, 8));
    EXPECT_TRUE(editor.getProject().timeline.tracks[1].isHidden);
    EXPECT_EQ(editor.getHistory().applied.back(), "Track");
    EXPECT_EQ(tracks().headers()[4]->hideButton()->symbol(), "eye.slash");
    TrackHeader* audio = tracks().headers()[2];
    testing::click(audio->muteButton(), QPointF(8, 8));
    EXPECT_TRUE(editor.getProject().timeline.tracks[3].isMuted);
    EXPECT_EQ(editor.getHistory().applied.size(), 2u);
    EXPECT_EQ(tracks().headers()[2]->muteButton()->symbol(), "speaker.slash.fill");
}

TEST_F(TimelineTest, LaneDropsPlaceAssetsAndPagesByTheirLane) {
    const Asset picture = importAsset(makePicture("red", QColor(220, 40, 40)));
    const Asset sound = importAsset(testing::MediaFixtures::get("tone.wav"));
    ProjectEditor& editor = openTracks({makeTrack(TrackKind::video, true), makeTrack(TrackKind::overlay),
                                        makeTrack(TrackKind::text), makeTrack(TrackKind::audio)});
    const Uuid page = editor.getProject().designs[0].id;
    auto countWhere = [&](auto test) {
        int count = 0;
        for (const Track& track : editor.getProject().timeline.tracks)
            for (const Clip& clip : track.clips) count += test(track, clip) ? 1 : 0;
        return count;
    };
    auto drop = [&](const QString& items, std::size_t lane, double time) {
        QMimeData data;
        data.setData(TrackLane::itemsMimeType, items.toUtf8());
        data.setText(items);
        return dropOnStrip(data, inRow(lane, time));
    };
    auto asset = [](const Asset& a) { return "asset:" + QString::fromStdString(a.id.toString()); };
    auto isPicture = [&](const Track&, const Clip& clip) {
        return clip.layer.content.is<LayerContent::Image>();
    };

    struct Case {
        const char* name;
        QString items;
        std::size_t lane;
        bool onMain;  // else on a track that is not the main one
    };
    const Case cases[] = {
        {"picture on main", asset(picture), 0, true},
        {"picture on audio", asset(picture), 3, true},
        {"picture on overlay", asset(picture), 1, false},
        {"picture on text", asset(picture), 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int mainBefore = countWhere([&](const Track& t, const Clip& clip) { return t.isMain && isPicture(t, clip); });
        const int otherBefore = countWhere([&](const Track& t, const Clip& clip) { return !t.isMain && isPicture(t, clip); });
        EXPECT_TRUE(drop(c.items, c.lane, 3));
        EXPECT_EQ(countWhere([&](const Track& t, const Clip& clip) { return t.isMain && isPicture(t, clip); }),
                  mainBefore + (c.onMain ? 1 : 0));
        EXPECT_EQ(countWhere([&](const Track& t, const Clip& clip) { return !t.isMain && isPicture(t, clip); }),
                  otherBefore + (c.onMain ? 0 : 1));
    }
    // An overlay picture stands at the drop time.
    EXPECT_EQ(countWhere([&](const Track& t, const Clip& clip) {
                  return !t.isMain && isPicture(t, clip) && std::abs(clip.start - 3) < 0.05;
              }),
              2);

    // A sound goes to an audio track from any lane.
    for (const std::size_t lane : {0, 1}) {
        EXPECT_TRUE(drop(asset(sound), lane, 1));
    }
    EXPECT_EQ(countWhere([](const Track& t, const Clip& clip) {
                  return t.kind == TrackKind::audio && clip.layer.content.is<LayerContent::Audio>();
              }),
              2);

    // A page: into the main track from the main lane, an overlay at the drop time elsewhere; the
    // playhead goes to the drop time first.
    const QString design = "design:" + QString::fromStdString(page.toString());
    EXPECT_TRUE(drop(design, 1, 4));
    EXPECT_NEAR(editor.getPlayhead(), 4, 0.05);
    EXPECT_EQ(countWhere([](const Track& t, const Clip& clip) {
                  return !t.isMain && clip.layer.content.is<LayerContent::DesignRef>() &&
                         std::abs(clip.start - 4) < 0.05;
              }),
              1);
    EXPECT_TRUE(drop(design, 0, 6));
    EXPECT_NEAR(editor.getPlayhead(), 6, 0.05);
    EXPECT_EQ(countWhere([](const Track& t, const Clip& clip) {
                  return t.isMain && clip.layer.content.is<LayerContent::DesignRef>();
              }),
              1);

    // Malformed and unknown lines are skipped; the others of the drop are placed.
    const int before = countWhere(isPicture);
    EXPECT_TRUE(drop("asset:not-a-uuid\nasset:" + QString::fromStdString(Uuid::random().toString()) +
                         "\nhello\n" + asset(picture),
                     1, 8));
    EXPECT_EQ(countWhere(isPicture), before + 1);
}

TEST_F(TimelineTest, SeveralDroppedFilesAreImportedTogetherInTheirOrder) {
    ProjectEditor& editor = openTracks({makeTrack(TrackKind::video, true)});
    EXPECT_TRUE(timeline().emptyHint()->isVisible());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(makePicture("first", Qt::red).string())),
                  QUrl::fromLocalFile(QString::fromStdString(makePicture("second", Qt::blue).string()))});
    EXPECT_TRUE(dropOnStrip(data, inRow(0, 1)));
    ASSERT_TRUE(testing::runEventsUntil([&] { return !editor.getProject().timeline.isEmpty() &&
                                                     editor.getProject().timeline.tracks[0].clips.size() == 2; }));
    const Timeline& placed = editor.getProject().timeline;
    EXPECT_LT(placed.tracks[0].clips[0].start, placed.tracks[0].clips[1].start);
    EXPECT_NE(placed.tracks[0].clips[0].layer.name.find("first"), std::string::npos);
    settle();
    EXPECT_FALSE(timeline().emptyHint()->isVisible());
}

TEST_F(TimelineTest, TheRulerThePlayheadAndEmptyLanesSeek) {
    Track main = makeTrack(TrackKind::video, true);
    main.clips.push_back(makeColourClip(0, 2, {0.9, 0.3, 0.2, 1}, {{0, 0}, {1080, 1920}}));
    main.clips.push_back(makeColourClip(2, 6, {0.2, 0.3, 0.9, 1}, {{0, 0}, {1080, 1920}}));
    ProjectEditor& editor = openTracks({main, makeTrack(TrackKind::overlay)});
    editor.applyWithoutUndo([](Project& p) {
        p.timeline.markers = {{Uuid::random(), 5, "beat"}, {Uuid::random(), 7, "Beat"}};
    });
    settle();
    MontagePlayer& player = editor.getPlayer();

    // A click on the ruler 5 points past a clip's edge snaps to it; with Ctrl held it doesn't.
    player.togglePlayback();
    testing::click(strip(), at(125, 10));
    EXPECT_FALSE(editor.getIsPlaying());
    EXPECT_DOUBLE_EQ(editor.getPlayhead(), 2.0);
    player.seek(0);
    const ModifierQuery previous = setModifierQuery([] { return Qt::ControlModifier; });
    testing::click(strip(), at(125, 10), Qt::ControlModifier);
    setModifierQuery(previous);
    EXPECT_NEAR(editor.getPlayhead(), 63.0 / 30, 1e-9);
    // A drag along the ruler keeps seeking.
    testing::drag(strip(), at(300, 10), at(360, 10));
    EXPECT_NEAR(editor.getPlayhead(), 6.0, 1e-9);

    // The playhead follows a press only from 10 points of travel.
    player.seek(4);
    settle();
    testing::drag(strip(), at(240, 100), at(249, 100), {}, 3);
    EXPECT_DOUBLE_EQ(editor.getPlayhead(), 4.0);
    testing::drag(strip(), at(240, 100), at(250, 100), {}, 3);
    EXPECT_NEAR(editor.getPlayhead(), 250.0 / 60, 1.0 / 60);

    // Empty lane space: deselects, pauses and seeks.
    editor.setSelectedClips({main.clips[0].id});
    player.togglePlayback();
    testing::click(strip(), inRow(1, 2.0));
    EXPECT_TRUE(editor.getSelectedClips().empty());
    EXPECT_FALSE(editor.getIsPlaying());
    EXPECT_DOUBLE_EQ(editor.getPlayhead(), 2.0);

    // "beat" is an accent tick in the ruler's lower part; "Beat" a pink bookmark at its top.
    player.seek(0);
    settle();
    const QImage screen = grab(mainWindow());
    auto near = [&](QPointF point, const QColor& colour, int tolerance) {
        const QRect area(strip()->mapTo(&mainWindow(), point.toPoint()) - QPoint(4, 0), QSize(9, 10));
        return testing::countNear(screen, colour, tolerance, area) > 0;
    };
    EXPECT_TRUE(near(at(300, 16), Theme::accent(), 40));
    EXPECT_FALSE(near(at(300, 2), Theme::pink(), 40));
    EXPECT_TRUE(near(at(420, 2), Theme::pink(), 40));
    EXPECT_FALSE(near(at(420, 16), Theme::accent(), 40));
    testing::saveShot(grab(timeline()), "timeline-ruler-markers");
}

class TimelineClipsTest : public TimelineTest {
protected:
    // Main: a picture, a video with sound (a fade into it), a video without sound, a video
    // with sound at volume 0. Overlay: the video with sound and a transition. Audio: the tone.
    // Text: a title.
    ProjectEditor& openEveryKind() {
        picture_ = importAsset(makePicture("picture", QColor(40, 200, 60)));
        withSound_ = importAsset(testing::MediaFixtures::get("landscape.mp4"));
        silent_ = importAsset(testing::MediaFixtures::get("rate-30.mp4"));
        tone_ = importAsset(testing::MediaFixtures::get("tone.wav"));
        auto media = [](LayerContent content, double start, double duration, std::string name) {
            Clip clip;
            clip.start = start;
            clip.duration = duration;
            clip.layer.name = std::move(name);
            clip.layer.content = std::move(content);
            clip.layer.frame = {{0, 0}, {1080, 1920}};
            return clip;
        };
        Track main = makeTrack(TrackKind::video, true);
        main.clips.push_back(media(LayerContent::image({picture_.id}), 0, 2, "Picture"));
        Clip loud = media(LayerContent::video({withSound_.id}), 2, 1, "Loud");
        loud.transition = Transition{TransitionKind::fade, 0.4};
        main.clips.push_back(loud);
        Clip quick = media(LayerContent::video({silent_.id}), 3, 0.25, "Quick");
        quick.speed = 2;
        main.clips.push_back(quick);
        Clip muted = media(LayerContent::video({withSound_.id}), 3.25, 1, "Muted");
        muted.volume = 0;
        muted.speedRamp = SpeedRamp{{{0, 1}, {0.5, 3}, {1, 0.5}}, {}};
        main.clips.push_back(muted);
        Track overlay = makeTrack(TrackKind::overlay);
        Clip over = media(LayerContent::video({withSound_.id}), 1, 1, "Over");
        over.transition = Transition{TransitionKind::fade, 0.4};
        over.keyframes = std::vector<ClipKeyframe>{{Uuid::random(), 0.5}};
        over.motionIn = MotionPreset::fade;
        over.motionInDuration = 5;  // longer than the clip
        overlay.clips.push_back(over);
        Track audio = makeTrack(TrackKind::audio);
        Clip tone = media(LayerContent::audio({tone_.id}), 0, 1, "Tone");
        tone.duck = Duck{12};
        audio.clips.push_back(tone);
        Track text = makeTrack(TrackKind::text);
        TextContent words;
        words.text = "Hello";
        text.clips.push_back(media(LayerContent::text(words), 0.5, 3, "Hello"));
        text.clips.push_back(media(LayerContent::text(words), 5, 0.01, "Tiny"));
        // The kinds drawn as tints, gradients and labels.
        Track more = makeTrack(TrackKind::overlay);
        CaptionContent caption;
        caption.words = {{"every", 0, 0.4, {}}, {"word", 0.4, 0.8, {}}};
        more.clips.push_back(media(LayerContent::caption(caption), 0, 0.8, "Caption"));
        more.clips.push_back(media(LayerContent::design(Uuid::random()), 0.8, 0.8, "Page"));
        more.clips.push_back(media(LayerContent::scene3D(Uuid::random()), 1.6, 0.8, "Scene"));
        more.clips.push_back(media(LayerContent::block(BlockContent{}), 2.4, 0.8, "Block"));
        more.clips.push_back(media(LayerContent::group(GroupContent{}), 3.2, 0.8, "Group"));
        more.clips.push_back(media(LayerContent::color(Fill::color({1, 0, 0, 1})), 4.0, 0.8, "Colour"));
        ProjectEditor& editor = openTracks({main, overlay, audio, text, more});
        workspace().setTimelineHeight(360);
        editor.setPixelsPerSecond(150);
        settle();
        return editor;
    }
    const Clip& clipNamed(const std::string& name) {
        for (const Track& track : app->getEditor()->getProject().timeline.tracks)
            for (const Clip& clip : track.clips)
                if (clip.layer.name == name) return clip;
        ADD_FAILURE() << name;
        static Clip none;
        return none;
    }
    // The clip's rectangle in the strip.
    QRectF frameOf(const std::string& name) {
        const Clip& clip = clipNamed(name);
        const ClipView* view = tracks().clipView(clip.id);
        const QRectF rect = *geometry().clipRect(clip, *geometry().rowOfTrack(view->trackIndex()));
        return QRectF(tracks().toViewport(rect.topLeft()), rect.size());
    }

    Asset picture_, withSound_, silent_, tone_;
};

TEST_F(TimelineClipsTest, EachKindDrawsItsStripsChipsBadgesAndOutline) {
    ProjectEditor& editor = openEveryKind();
    struct Case {
        std::string name;
        bool soundStrip;
        QString chip;
    };
    const Case cases[] = {
        {"Picture", false, "Picture"},
        {"Loud", true, "Loud"},
        {"Quick", false, "Quick · ×2"},
        {"Muted", false, "Muted · ramp"},
        {"Over", false, "Over"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipView* view = tracks().clipView(clipNamed(c.name).id);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->showsSoundStrip(), c.soundStrip);
        EXPECT_EQ(view->chipText(), c.chip);
    }
    // The tiny title is 6 points wide.
    EXPECT_DOUBLE_EQ(frameOf("Tiny").width(), 6);

    // Frames arrive on workers: the picture's and the video's tiles replace the placeholder.
    ASSERT_TRUE(testing::runEventsUntil([&] {
        return !tracks().clipView(clipNamed("Picture").id)->filmstrip().frames().empty() &&
               !tracks().clipView(clipNamed("Loud").id)->filmstrip().frames().empty();
    }));
    settle();
    const QRectF picture = frameOf("Picture");
    EXPECT_LT(testing::colourDistance(colourOnScreen(picture.center()), QColor(40, 200, 60)), 12);

    // The badge across the main track's cut; none on the overlay track.
    const QRectF loud = frameOf("Loud");
    EXPECT_LT(testing::colourDistance(colourOnScreen(QPointF(loud.left() - 8, loud.center().y())),
                                      Theme::violet()),
              40);
    const QRectF over = frameOf("Over");
    EXPECT_GT(testing::colourDistance(colourOnScreen(QPointF(over.left() - 8, over.center().y())),
                                      Theme::violet()),
              60);

    // The outline: the track's colour at 0.6, white and thicker when selected.
    const QPointF edge(picture.center().x(), picture.top());
    EXPECT_GT(testing::colourDistance(colourOnScreen(edge), Qt::white), 60);
    editor.setSelectedClips({clipNamed("Picture").id});
    settle();
    EXPECT_LT(testing::colourDistance(colourOnScreen(edge), Qt::white), 30);

    // Help: the layer's name; over the diamond its time; over the wedge the motion.
    const ClipView& overView = *tracks().clipView(clipNamed("Over").id);
    EXPECT_EQ(tracks().clipView(clipNamed("Loud").id)->helpAt(QPointF(60, 10), 150), "Loud");
    EXPECT_EQ(overView.helpAt(QPointF(75, overView.height() - 10), 150), "Keyframe · 0:00.15");
    // The entry motion asked for is longer than the clip: the wedge spans what the clip
    // gives it, within the clip.
    const double entry = clipNamed("Over").getMotionInDuration();
    ASSERT_GT(entry, 0);
    ASSERT_LE(entry, 1);
    EXPECT_TRUE(overView.helpAt(QPointF(150 * entry - 1, 5), 150).startsWith("In: "));
    if (entry < 0.95) {
        EXPECT_EQ(overView.helpAt(QPointF(150 * entry + 3, 5), 150), "Over");
    }
    // A thin strip painted alone (a playhead tick) shows what the whole paint shows there:
    // names and chips stand by their clips, not by the stretch drawn.
    QImage whole(strip()->size(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    QImage part = whole;
    {
        QPainter p(&whole);
        tracks().paintStrip(p, QRectF(strip()->rect()));
    }
    const QRect thin(int(picture.left()) + 30, 0, 24, strip()->height());
    {
        QPainter p(&part);
        p.setClipRect(thin);
        tracks().paintStrip(p, QRectF(thin));
    }
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = thin.left(); x <= thin.right(); ++x)
            differing += testing::colourDistance(whole.pixelColor(x, y), part.pixelColor(x, y)) > 8;
    EXPECT_EQ(differing, 0);
    testing::saveShot(grab(timeline()), "timeline-every-kind");
    testing::saveShot(grab(mainWindow()), "timeline-montage");
}

TEST_F(TimelineClipsTest, ClicksSelectAndDoubleClicksOpenPicturesOnly) {
    ProjectEditor& editor = openEveryKind();
    const Uuid picture = clipNamed("Picture").id, loud = clipNamed("Loud").id;
    struct Case {
        const char* name;
        std::set<Uuid> before;
        Uuid clicked;
        Qt::KeyboardModifiers modifiers;
        std::set<Uuid> after;
    };
    const Case cases[] = {
        {"plain in a selection", {picture, loud}, loud, {}, {loud}},
        {"shift adds", {picture}, loud, Qt::ShiftModifier, {picture, loud}},
        {"ctrl removes", {picture, loud}, loud, Qt::ControlModifier, {picture}},
        {"shift removes", {picture}, picture, Qt::ShiftModifier, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.setSelectedClips(c.before);
        editor.setPlayhead(0.5);
        settle();
        testing::click(strip(), frameOf(c.clicked == picture ? "Picture" : "Loud").center() + QPointF(0, -12),
                       c.modifiers);
        EXPECT_EQ(editor.getSelectedClips(), c.after);
        EXPECT_DOUBLE_EQ(editor.getPlayhead(), 0.5);  // a click doesn't move the playhead
    }

    // A diamond while playing: the clip alone, paused, the playhead on the keyframe.
    const QRectF over = frameOf("Over");
    editor.getPlayer().togglePlayback();
    testing::click(strip(), QPointF(over.left() + 0.5 * 150, over.bottom() - 10));
    EXPECT_FALSE(editor.getIsPlaying());
    EXPECT_NEAR(editor.getPlayhead(), 1.5, 1e-9);
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{clipNamed("Over").id});

    for (const char* name : {"Tone", "Hello"}) {
        SCOPED_TRACE(name);
        testing::doubleClick(strip(), frameOf(name).center() + QPointF(10, 0));
        settle();
        EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{clipNamed(name).id});
        EXPECT_EQ(editor.getWorkspace(), Workspace::montage);
    }
    testing::doubleClick(strip(), frameOf("Picture").center());
    ASSERT_TRUE(testing::runEventsUntil([&] { return editor.getWorkspace() == Workspace::design; }));
}

// The timeline keeps each clip's face in pictures. Whatever the scroll, zoom and selection,
// what shows is what the straight paint draws over the same background, within two levels
// (translucent fills stacked in a kept picture round once more when it is blended); a
// thin strip painted alone from the kept pictures is the whole paint there, pixel for pixel.
TEST_F(TimelineClipsTest, KeptFacesMatchTheStraightPaint) {
    ProjectEditor& editor = openEveryKind();
    editor.setPixelsPerSecond(420);
    editor.setSelectedClips({clipNamed("Loud").id, clipNamed("Tone").id});
    editor.setPlayhead(1.2);
    settle();
    // Every clip's strips load: a paint over the whole content asks for them.
    {
        QImage all(8, 8, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&all);
        tracks().paintStrip(p, QRectF(0, 0, geometry().contentWidth(), geometry().contentHeight()));
    }
    ASSERT_TRUE(testing::runEventsUntil([&] {
        for (const char* name : {"Picture", "Loud", "Quick", "Muted", "Over"})
            if (tracks().clipView(clipNamed(name).id)->filmstrip().frames().empty()) return false;
        return true;
    }));
    settle();
    ASSERT_GT(tracks().horizontalScrollBar()->maximum(), 1000);

    const QSize size = strip()->size();
    // The strip is drawn over the window's colour, which shows below the last row.
    ASSERT_LT(geometry().contentHeight() + 4, size.height());
    const QColor behind = grab(*strip()).pixelColor(size.width() - 2, size.height() - 2);
    ASSERT_EQ(behind.alpha(), 255);
    auto paintOver = [&](const QRect& area, bool kept) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(behind);
        ClipFaceCache::setEnabled(kept);
        {
            QPainter p(&image);
            p.setClipRect(area);
            tracks().paintStrip(p, QRectF(area));
        }
        ClipFaceCache::setEnabled(true);
        return image;
    };
    // The largest difference of any channel within `area`, and how many pixels differ at all.
    auto compare = [](const QImage& a, const QImage& b, const QRect& area) {
        int largest = 0, differing = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                const int d = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                        std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
                largest = std::max(largest, d);
                differing += d > 0;
            }
        }
        return std::make_pair(largest, differing);
    };
    const QRect all(QPoint(0, 0), size);

    QScrollBar* bar = tracks().horizontalScrollBar();
    struct Step {
        const char* name;
        int to;
    };
    const Step steps[] = {{"home", 0}, {"right a little", 40}, {"right again", 57}, {"back left", 13},
                          {"a page on", 13 + size.width() - 30}, {"far beyond", bar->maximum()}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        bar->setValue(step.to);
        editor.setPlayhead(editor.getPlayhead() + 0.05);
        // What the window shows, from the kept faces.
        const QImage shown = grab(*strip());
        const QImage reference = paintOver(all, false);
        const auto [againstStraight, straightCount] = compare(shown, reference, all);
        EXPECT_LE(againstStraight, 2) << straightCount << " pixels differ";
        // Thin strips, as a playhead tick or a scroll exposes them, across tile edges.
        const QImage whole = paintOver(all, true);
        for (const int x : {0, 37, 500, 511, 700, size.width() - 24}) {
            const QRect thin(x, 0, 24, size.height());
            const auto [againstWhole, wholeCount] = compare(paintOver(thin, true), whole, thin);
            EXPECT_EQ(againstWhole, 0) << "at " << x << ": " << wholeCount << " pixels differ";
        }
    }
    // A change of selection and of zoom draws the faces again.
    editor.setSelectedClips({clipNamed("Picture").id});
    editor.setPixelsPerSecond(390);
    settle();
    bar->setValue(200);
    const auto [zoomed, zoomedCount] = compare(grab(*strip()), paintOver(all, false), all);
    EXPECT_LE(zoomed, 2) << zoomedCount << " pixels differ";
}

// A zoom step changes how many tiles a filmstrip has. The very paint after it (no event has
// run, so no new frame has come) still shows pictures in every tile: the picture's one frame,
// and for a video the frames of the load before, until the frames for the new tiles arrive.
TEST_F(TimelineTest, FilmstripsKeepTheirFramesAcrossAZoomStep) {
    const Asset picture = importAsset(makePicture("zoomed", QColor(40, 200, 60)));
    const Asset video = importAsset(testing::MediaFixtures::get("indexed.mp4"));
    Track main = makeTrack(TrackKind::video, true);
    for (const auto& [content, start, name] :
         {std::tuple{LayerContent::image({picture.id}), 0.0, "Picture"},
          std::tuple{LayerContent::video({video.id}), 2.0, "Video"}}) {
        Clip clip;
        clip.start = start;
        clip.duration = 2;
        clip.layer.name = name;
        clip.layer.content = content;
        clip.layer.frame = {{0, 0}, {1080, 1920}};
        main.clips.push_back(clip);
    }
    ProjectEditor& editor = openTracks({main});
    const Timeline& timeline = editor.getProject().timeline;
    const ClipView& pictureView = *tracks().clipView(timeline.tracks[0].clips[0].id);
    const ClipView& videoView = *tracks().clipView(timeline.tracks[0].clips[1].id);
    auto loaded = [&] {
        const int tiles = FilmstripView::tileCount(videoView.width(geometry().pixelsPerSecond()),
                                                   videoView.height());
        return !pictureView.filmstrip().frames().empty() &&
               int(videoView.filmstrip().frames().size()) == tiles;
    };
    editor.setPixelsPerSecond(70);
    settle();
    ASSERT_TRUE(testing::runEventsUntil([&] {
        grab(*strip());  // a paint asks for the frames of the tiles shown
        return loaded();
    }));

    // The strip as painted now, and the middle of each tile of a clip, above its name chip.
    auto paintNow = [&] {
        QImage image(strip()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Theme::backgroundDeep());
        QPainter p(&image);
        tracks().paintStrip(p, QRectF(image.rect()));
        return image;
    };
    auto tileMiddles = [&](const ClipView& view) {
        const TimelineRow& row = *geometry().rowOfTrack(0);
        const QRectF rect = *geometry().clipRect(view.clip(), row);
        const double tile = FilmstripView::tileWidth(rect.height());
        std::vector<QPoint> middles;
        for (double x = rect.left() + tile / 2; x < rect.right() - 4; x += tile) {
            const QPoint at = tracks().toViewport(QPointF(x, rect.top() + 12)).toPoint();
            if (strip()->rect().contains(at)) middles.push_back(at);
        }
        EXPECT_GE(middles.size(), 2u);
        return middles;
    };
    for (const double pps : {100.0, 40.0, 70.0}) {
        SCOPED_TRACE(pps);
        editor.setPixelsPerSecond(pps);
        for (const bool arrived : {false, true}) {
            SCOPED_TRACE(arrived ? "the new frames came" : "at once");
            if (arrived) ASSERT_TRUE(testing::runEventsUntil([&] {
                grab(*strip());
                return loaded();
            }));
            const QImage shown = paintNow();
            for (const QPoint& at : tileMiddles(pictureView))
                EXPECT_LT(testing::colourDistance(shown.pixelColor(at), QColor(40, 200, 60)), 12) << at.x();
            // The video's frames are flat greys; the empty tile's placeholder is blue.
            for (const QPoint& at : tileMiddles(videoView)) {
                const QColor c = shown.pixelColor(at);
                EXPECT_LE(std::max({std::abs(c.red() - c.green()), std::abs(c.green() - c.blue()),
                                    std::abs(c.red() - c.blue())}),
                          6)
                    << at.x() << ": " << c.name().toStdString();
            }
        }
    }
}

// A clip's texts are laid out once and kept; a renamed or retitled clip, or one given less
// room, paints exactly what a clip view made afresh for it paints.
TEST_F(TimelineTest, KeptTextsFollowTheClip) {
    ProjectEditor& editor = openTracks({makeTrack(TrackKind::video, true)});
    Clip colour = makeColourClip(0, 2, {0.2, 0.6, 0.9, 1}, {{0, 0}, {1080, 1920}}, "Before");
    Clip title = colour;
    TextContent words;
    words.text = "First title";
    title.layer.content = LayerContent::text(words);
    const Track track = makeTrack(TrackKind::text);
    auto paintOf = [&](ClipView& view, double width) {
        QImage image(260, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(20, 24, 40));
        QPainter p(&image);
        view.paint(p, QRectF(4, 10, width, 34), 0, 260, 60, false);
        return image;
    };
    for (Clip clip : {colour, title}) {
        ClipView kept(editor, {});
        kept.setClip(clip, track, 0);
        paintOf(kept, 240);
        clip.layer.name = "After the rename";
        if (auto* text = clip.layer.content.getMutable<LayerContent::Text>())
            text->text = "Second, longer title";
        kept.setClip(clip, track, 0);
        for (const double width : {240.0, 90.0}) {
            SCOPED_TRACE(width);
            ClipView fresh(editor, {});
            fresh.setClip(clip, track, 0);
            EXPECT_EQ(paintOf(kept, width), paintOf(fresh, width));
        }
    }
}

// The editor refuses numbers that are not finite; huge ones (damaged files, agent input) still
// come in, and turn into pixel coordinates past any integer, or past the double range.
TEST_F(TimelineTest, ClipsWhoseNumbersAreHugeDrawWithoutFault) {
    Track main = makeTrack(TrackKind::video, true);
    main.clips.push_back(makeColourClip(1e12, 2, {0.2, 0.9, 0.3, 1}, {{0, 0}, {1080, 1920}}));
    Track overlay = makeTrack(TrackKind::overlay);
    overlay.clips.push_back(makeColourClip(0, 1e9, {0.2, 0.3, 0.9, 1}, {{0, 0}, {1080, 1920}}, "Long"));
    ProjectEditor& editor = openTracks({main, overlay});
    ASSERT_EQ(editor.getProject().timeline.tracks.size(), 2u);
    // The scroll range stops; the far end still paints.
    EXPECT_LE(tracks().horizontalScrollBar()->maximum(), int(TimelineTracksArea::maxScrollWidth));
    tracks().horizontalScrollBar()->setValue(tracks().horizontalScrollBar()->maximum());
    settle();
    grab(timeline());
    for (const double pps : {0.0, std::nan("")}) {
        editor.setPixelsPerSecond(pps);
        settle();
        const double playhead = editor.getPlayhead();
        testing::click(strip(), at(120, 10));
        EXPECT_EQ(editor.getPlayhead(), playhead);
        grab(timeline());
    }
    editor.setPixelsPerSecond(60);
    tracks().horizontalScrollBar()->setValue(0);
    settle();
    // The long clip shows in the overlay row from its start.
    const TimelineRow* row = geometry().rowOfTrack(1);
    EXPECT_LT(testing::colourDistance(colourOnScreen(at(300, row->top + 20)),
                                      colourOnScreen(at(600, row->top + 20))),
              4);
    testing::saveShot(grab(timeline()), "timeline-damaged-clips");
}

}  // namespace
}  // namespace pelmora
