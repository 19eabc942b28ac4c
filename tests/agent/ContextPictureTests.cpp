// The pointing picture as view_context and the agent give it: decoded, measured, and probed for
// the outlines and marks drawn on it.

#include <functional>

#include <QImage>

#include "agent/AgentContext.h"
#include "agent/ContextAnnotations.h"
#include "agent/CoreToolFixture.h"
#include "support/PixelProbes.h"

namespace pelmora::testing {
namespace {

// Opens projects made of flat colours, has view_context draw them, decodes the JPEG it answers
// with and probes single pixels. Since the clips are plain red, green, blue, white or grey, a
// colour found elsewhere than expected comes from a drawn box, mark or badge. The fixture's view()
// runs the tool and keeps the encoded bytes in lastBytes, so two pictures can also be compared
// byte for byte. Colour checks use ranges rather than exact values, because JPEG alters pixels
// slightly.
Clip pictureColourClip(double start, double duration, Rect frame, RGBA colour,
                       const std::string& name) {
    Clip clip = makeContentClip(LayerContent::color(Fill::color(colour)), start, duration, name);
    clip.layer.frame = frame;
    return clip;
}

bool isRed(const Rgba8& p) { return p.r > 180 && p.g < 120 && p.b < 120; }
// The two blues cannot both match one pixel: a box dash needs green above 150, a badge green below
// 150.
bool isBoxBlue(const Rgba8& p) { return p.b > 200 && p.g > 150 && p.r < 170; }
bool isBadgeBlue(const Rgba8& p) { return p.b > 170 && p.r < 80 && p.g > 70 && p.g < 150; }
// Integer weights 3, 6 and 1 over 10: white gives 255, pure green 153, and the half grey of the
// test clips about 128.
int luminance(const Rgba8& p) { return (p.r * 3 + p.g * 6 + p.b) / 10; }

int countPixels(const QImage& image, const std::function<bool(const Rgba8&)>& test) {
    // The conversion fixes the layout to four bytes a pixel in the order r, g, b, a, which the
    // pointer steps below rely on.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    int count = 0;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* p = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x, p += 4) count += test({p[0], p[1], p[2], p[3]}) ? 1 : 0;
    }
    return count;
}

class ContextPictureTest : public CoreToolTest {
protected:
    // The picture of view_context, decoded; null when it failed.
    QImage view(Json arguments = Json::object()) {
        // A failed call is recorded with EXPECT, since ASSERT cannot be used in a function that
        // returns a value. The image is then null, and the caller's own size or colour checks fail
        // too.
        const ToolResult result = call("view_context", std::move(arguments));
        EXPECT_FALSE(result.isError) << result.text;
        EXPECT_EQ(result.image.mediaType, "image/jpeg");
        lastBytes = result.image.bytes;
        return QImage::fromData(reinterpret_cast<const uchar*>(lastBytes.data()),
                                   static_cast<int>(lastBytes.size()), "JPEG")
            .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    }
    // Red, green and blue shots of 2 s each, filling a frame of the given size.
    ProjectEditor& openColours(double width, double height) {
        // The shots abut, so the time alone picks the colour: 1 s is red, 3 s green, 4 s blue.
        Project project = makeMontageProject(width, height);
        project.workspace = Workspace::montage;
        const Rect whole{{0, 0}, {width, height}};
        project.timeline.tracks.mutableAt(0).clips = {
            pictureColourClip(0, 2, whole, {1, 0, 0, 1}, "Red"),
            pictureColourClip(2, 2, whole, {0, 1, 0, 1}, "Green"),
            pictureColourClip(4, 2, whole, {0, 0, 1, 1}, "Blue")};
        return open(project);
    }
    // A white frame of 1000 x 1000 with two grey clips above it.
    ProjectEditor& openGreys() {
        // The overlay track is added after the main one, so the greys lie over the white. Grey
        // covers 250 to 750 on both axes, Small 800 to 900; the pixel positions in the tests below
        // depend on these frames.
        Project project = makeMontageProject(1000, 1000);
        project.workspace = Workspace::montage;
        project.timeline.tracks.mutableAt(0).clips = {
            pictureColourClip(0, 10, {{0, 0}, {1000, 1000}}, {1, 1, 1, 1}, "White")};
        project.timeline.tracks.push_back(makeTrack(
            TrackKind::overlay,
            {pictureColourClip(0, 10, {{250, 250}, {500, 500}}, {0.5, 0.5, 0.5, 1}, "Grey"),
             pictureColourClip(0, 10, {{800, 800}, {100, 100}}, {0.5, 0.5, 0.5, 1}, "Small")}));
        return open(project);
    }
    // Gives the first match in track order, or a default Uuid when no clip has the name.
    Uuid clipNamed(const std::string& name) {
        for (const Track& track : editor().getProject().timeline.tracks)
            for (const Clip& clip : track.clips)
                if (clip.layer.name == name) return clip.id;
        return {};
    }

    std::string lastBytes;
};

TEST_F(ContextPictureTest, TheMontagePictureIsNeverEnlargedAndAPageAlwaysFitsTheSide) {
    struct Case {
        double width, height;
        Workspace workspace;
        int pictureWidth, pictureHeight;
    };
    // The long side is brought to 1024: 1920 shrinks by 0.533, which turns 1080 into 576. In the
    // montage a 320 x 240 frame keeps its size, while the 200 x 100 page grows by 5.12 to 1024 x
    // 512.
    const Case cases[] = {
        {1080, 1920, Workspace::montage, 576, 1024},
        {320, 240, Workspace::montage, 320, 240},
        {1080, 1920, Workspace::design, 576, 1024},
        {200, 100, Workspace::design, 1024, 512},
    };
    for (const Case& c : cases) {
        ProjectEditor& editor = openColours(c.width, c.height);
        // The page gets the same size as the montage frame, so the case's size holds whichever
        // workspace is shown.
        Project project = editor.getProject();
        project.designs.mutableAt(0).size = {c.width, c.height};
        editor.editProject("Size", [&](Project& p) { p = project; });
        editor.setWorkspace(c.workspace);
        const QImage picture = view();
        EXPECT_EQ(picture.size(), QSize(c.pictureWidth, c.pictureHeight)) << c.width;
    }
}

TEST_F(ContextPictureTest, TheMomentIsTheTimeGivenElseTheLastMarkElseThePlayhead) {
    ProjectEditor& editor = openColours(800, 600);
    editor.setPlayhead(1);
    // An 800 x 600 frame is drawn at its own size, so this is its exact middle.
    const auto centre = [](const QImage& image) { return probe(image, 400, 300); };
    EXPECT_TRUE(near(centre(view({{"time", 3}})), {0, 255, 0, 255}, 12));
    // The integer 3 and the number 3.0 must give the same moment, down to the same encoded bytes.
    const std::string three = lastBytes;
    EXPECT_TRUE(near(centre(view({{"time", 3.0}})), {0, 255, 0, 255}, 12));
    EXPECT_EQ(lastBytes, three);
    // With no time and no mark yet, the playhead at 1 s decides: red. A null time, below, is
    // refused rather than taken as left out.
    EXPECT_TRUE(near(centre(view()), {255, 0, 0, 255}, 12));
    EXPECT_EQ(call("view_context", {{"time", "3"}}).text,
              "view_context: time must be a number, not \"3\".");
    EXPECT_EQ(call("view_context", {{"time", nullptr}}).text,
              "view_context: time must be a number, not null.");

    // A mark drawn at 4 s: the picture goes there, and shows the mark near it only.
    editor.setPlayhead(4);
    // The mark takes the playhead's time, 4 s, so the playhead must be there first. Moving it back
    // to 1 s afterwards proves that the mark wins: the picture is blue, not red.
    editor.addAgentMark({{0.1, 0.5}, {0.9, 0.5}});
    editor.setPlayhead(1);
    const QImage atMark = view();
    EXPECT_TRUE(near(probe(atMark, 60, 60), {0, 0, 255, 255}, 12));
    EXPECT_GT(countPixels(atMark, isRed), 300);
    // The mark is still drawn 0.2 s after its moment and gone at 0.3 s. The blue shot has no red
    // of its own, so the count can be zero.
    EXPECT_GT(countPixels(view({{"time", 4.2}}), isRed), 300);
    EXPECT_EQ(countPixels(view({{"time", 4.3}}), isRed), 0);
}

TEST_F(ContextPictureTest, BoxesAreDashedBlueOverADarkHaloAndNumberedOnlyWhenSeveral) {
    ProjectEditor& editor = openGreys();
    editor.setPlayhead(1);
    editor.setSelectedClips({clipNamed("Grey")});
    // u = 2.5: the box's top edge, grown by 3.75, lies at y = 246.25; the halo reaches 2.75 on
    // each side of it, the blue dashes 1.375.
    const QImage one = view();
    ASSERT_EQ(one.size(), QSize(1000, 1000));
    int blue = 0, gaps = 0, halo = 0;
    // The scan stays clear of the box's corners. Row 246 runs through the dashes; row 248 lies
    // past their edge at 247.625 but inside the halo, which ends at 249. The grey clip starts at
    // 250, so the shade found there is the halo over white. The dashes break, the halo does not:
    // hence 380 of 400 columns.
    for (int x = 300; x < 700; ++x) {
        const Rgba8 edge = probe(one, x, 246);
        blue += isBoxBlue(edge) ? 1 : 0;
        gaps += luminance(edge) < 150 && !isBoxBlue(edge) ? 1 : 0;
        const int shade = luminance(probe(one, x, 248));
        halo += shade > 70 && shade < 170 ? 1 : 0;
    }
    EXPECT_GT(blue, 150);
    EXPECT_GT(gaps, 60);
    EXPECT_GT(halo, 380);
    // Away from the box, the frame is untouched.
    EXPECT_GT(luminance(probe(one, 240, 500)), 235);
    EXPECT_EQ(countPixels(one, isBadgeBlue), 0);

    // Two boxes: a numbered disc on each top-left corner (beside the digit).
    editor.setSelectedClips({clipNamed("Grey"), clipNamed("Small")});
    const QImage two = view();
    // The grown corners lie at 246.25 and 796.25, so both probes sit about 8 pixels left of a
    // disc's centre, clear of the digit.
    EXPECT_TRUE(isBadgeBlue(probe(two, 238, 246))) << probe(two, 238, 246);
    EXPECT_TRUE(isBadgeBlue(probe(two, 788, 796))) << probe(two, 788, 796);
    // No badge blue exceeds a luminance of 139, so pixels above 200 around the disc's centre
    // belong to the light digit.
    int digit = 0;
    for (int y = 236; y < 257; ++y)
        for (int x = 240; x < 253; ++x) digit += luminance(probe(two, x, y)) > 200 ? 1 : 0;
    EXPECT_GT(digit, 8) << "the number";
}

TEST_F(ContextPictureTest, MarksAreRedOverAWhiteHaloWithTheirNumber) {
    ProjectEditor& editor = openGreys();
    editor.setPlayhead(1);
    // On this 1000 pixel frame the line runs from x = 300 to 700 at y = 500. It lies on the grey
    // clip, where a white halo stands out.
    editor.addAgentMark({{0.3, 0.5}, {0.7, 0.5}});
    const QImage picture = view();
    // u = 2.5: red 2.75 px each side of the line, the white halo 4.5.
    for (int x : {350, 500, 650}) {
        // Red reaches y = 502.75 and the halo 504.5: row 500 is red, row 503 white, and row 510
        // the bare grey again.
        EXPECT_TRUE(isRed(probe(picture, x, 500))) << x << probe(picture, x, 500);
        EXPECT_GT(luminance(probe(picture, x, 503)), 170) << x;
        EXPECT_LT(luminance(probe(picture, x, 510)), 150) << x;
    }
    // The number 1 on a red disc at the mark's top-left corner, kept inside the picture.
    EXPECT_TRUE(isRed(probe(picture, 292, 500))) << probe(picture, 292, 500);
}

TEST_F(ContextPictureTest, PagesShowTheirOwnMarksAndThinPagesStillDraw) {
    Project project = makeProject("Pages");
    project.workspace = Workspace::design;
    project.designs.clear();
    for (const char* name : {"A", "B"}) {
        Design page;
        page.name = name;
        page.size = {1080, 1080};
        project.designs.push_back(page);
    }
    ProjectEditor& editor = open(project);
    // The ids are read from the pages pushed above; the mark that follows belongs to whichever
    // page is current when it is added.
    const Uuid a = project.designs[0].id, b = project.designs[1].id;
    editor.setCurrentDesignID(a);
    editor.addAgentMark({{0.2, 0.5}, {0.8, 0.5}});
    const QImage pageA = view({{"time", 3}});
    EXPECT_EQ(pageA.size(), QSize(1024, 1024));
    EXPECT_GT(countPixels(pageA, isRed), 1000);
    // In the design workspace a time is accepted and has no effect, so the call without one must
    // give identical bytes.
    const std::string withTime = lastBytes;
    view();
    EXPECT_EQ(lastBytes, withTime) << "a page has no moment";

    editor.setCurrentDesignID(b);
    EXPECT_EQ(countPixels(view(), isRed), 0);
    // Still listed, with its page.
    EXPECT_EQ(callJSON("get_context")["marks"][0]["page_id"], a.toString());

    // Thinner than a badge: the disc is centred across the page.
    Project thin = editor.getProject();
    // The long side is already 1024, so the page keeps its 10 pixels of height. The size check
    // shows that drawing the mark and its badge there still gives a picture.
    thin.designs.mutableAt(1).size = {1024, 10};
    editor.editProject("Thin", [&](Project& p) { p = thin; });
    editor.addAgentMark({{0.1, 0.5}, {0.9, 0.5}});
    EXPECT_EQ(view().size(), QSize(1024, 10));
}

TEST_F(ContextPictureTest, AnnotationsLeaveTheCallersPictureAlone) {
    QImage frame(40, 30, QImage::Format_RGBA8888_Premultiplied);
    frame.fill(Qt::white);
    // A deep copy is needed: a plain QImage copy shares its pixels with the frame and could not
    // reveal drawing done in place.
    const QImage before = frame.copy();
    const auto drawn = drawContextAnnotations(frame, {{{0.2, 0.2}, {0.5, 0.5}}, {{0, 0}, {1, 1}}},
                                              {{{{0.1, 0.1}, {0.9, 0.9}}, 1}});
    ASSERT_TRUE(drawn);
    EXPECT_EQ(frame, before);
    // Images of different formats compare as unequal, so the result is converted first; the
    // difference must come from the drawing. A null picture, below, gives no result at all.
    EXPECT_NE(drawn->convertToFormat(frame.format()), before);
    EXPECT_FALSE(drawContextAnnotations(QImage(), {}, {}));
}

TEST_F(ContextPictureTest, NoOpenProjectIsRefused) {
    const ToolResult result = call("view_context");
    EXPECT_TRUE(result.isError);
    EXPECT_EQ(result.text, AgentTools::noProjectMessage);
}

}  // namespace
}  // namespace pelmora::testing
