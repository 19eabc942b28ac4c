// The legibility checks render frames: words against the picture behind them, and words
// tucked behind the subject of a generated video of a disc crossing the frame.

#include <gtest/gtest.h>

#include <QImage>

#include "render/RenderSeams.h"
#include "render/SubjectMatte.h"
#include "study/ReviewFixtures.h"
#include "study/VideoChecks.h"

namespace pelmora {
namespace {

using namespace testing;
using Kind = VideoCheck::Kind;
using Weight = VideoCheck::Weight;

// Installs a subject finder for the life of the scope, then puts the previous one back.
class MatteScope {
public:
    explicit MatteScope(decltype(RenderSeams::subjectMatte) matte) : previous_(*RenderSeams::current()) {
        // Only the finder is replaced in the copy, so any other seam stays as it was. Scopes can
        // nest, as each destructor puts back what its own constructor found.
        RenderSeams seams = previous_;
        seams.subjectMatte = std::move(matte);
        RenderSeams::install(seams);
    }
    ~MatteScope() { RenderSeams::install(previous_); }

private:
    RenderSeams previous_;
};

// The subject is whatever is strongly red: the disc of the generated video.
std::optional<Image> redSubject(const Image& picture, const ImageRect& rect, SubjectMatte::PictureKind) {
    const std::optional<VideoChecks::Bitmap> pixels = VideoChecks::renderBitmap(picture, 0, rect);
    // A picture that can't be rendered is a failure and is thrown. The empty result further down
    // is an answer instead: there is no subject here.
    if (!pixels) throw SubjectMatte::Failed();
    QImage grey(int(pixels->width), int(pixels->height), QImage::Format_ARGB32_Premultiplied);
    bool any = false;
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            // Pixels lie row after row, four bytes each with no padding: in a bitmap 360 wide, x
            // 10 of row 2 starts at byte (2 * 360 + 10) * 4 = 2920.
            const std::uint8_t* p = &pixels->px[std::size_t((y * pixels->width + x) * 4)];
            // The disc's 230, 32, 32 passes both limits with room for what encoding does to it.
            // The dark ground at 32 fails the first, and white fails the second.
            const int v = p[0] > 150 && p[1] < 100 ? 255 : 0;
            any = any || v > 0;
            grey.setPixel(x, y, qRgb(v, v, v));
        }
    }
    if (!any) return std::nullopt;
    return Image::fromBitmap(grey);
}

TEST(VideoReviewLegibility, ContrastOfPlainWordsAgainstThePicture) {
    struct Case {
        RGBA background;
        std::function<void(Clip&)> style;
        bool found;
    };
    const auto plain = [](Clip&) {};
    // Takes the text out, changes its style and wraps it again as new content. The returned
    // function holds its own copy of change, since the argument is a temporary that is gone when
    // the loop calls it.
    const auto restyle = [](const std::function<void(TextStyle&)>& change) {
        return [change](Clip& clip) {
            TextContent text = *clip.layer.content.get<LayerContent::Text>();
            change(text.style);
            clip.layer.content = LayerContent::text(text);
        };
    };
    // White words on white are the bad case, and a black ground alone is enough to read them.
    // Outline, plate and shadow are then tried one at a time on the same white, so each has to
    // clear the finding by itself.
    const Case cases[] = {
        {{1, 1, 1, 1}, plain, true},
        {{0, 0, 0, 1}, plain, false},
        {{1, 1, 1, 1}, restyle([](TextStyle& s) {
             s.strokeColor = RGBA{0, 0, 0, 1};
             s.strokeWidth = 0.03;
         }), false},
        {{1, 1, 1, 1}, restyle([](TextStyle& s) { s.highlight = RGBA{0, 0, 0, 1}; }), false},
        {{1, 1, 1, 1}, [](Clip& clip) { clip.layer.effects.shadow = ShadowEffect{}; }, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Project project = reviewMontage(1080, 1920);
        putOnMain(project, {pictureClip(c.background, fullFrame, 0, 4)});
        Clip title = wordsClip("White words", {{90, 800}, {900, 300}}, 0, 4, 160);
        c.style(title);
        addTrack(project, TrackKind::text, {title});
        const auto contrast = ofKind(VideoChecks::checkLegibility(project), Kind::contrast);
        ASSERT_EQ(contrast.size(), c.found ? 1u : 0u) << i;
        if (!c.found) continue;
        EXPECT_EQ(contrast[0].title, "\u201CWhite words\u201D can't be read against the picture");
        EXPECT_EQ(contrast[0].detail, "Its colour is close to what is behind it for 100 % of its "
                                      "letters. An outline, a shadow or a plate holds words off "
                                      "the picture.");
        EXPECT_EQ(contrast[0].weight, Weight::fix);
        EXPECT_DOUBLE_EQ(contrast[0].time, 2);
        EXPECT_EQ(contrast[0].clips, std::vector<Uuid>{title.id});
    }
}

class BehindSubject : public ::testing::Test {
protected:
    // Runs once for the suite, so the movie is encoded one time and both tests read the same
    // asset.
    static void SetUpTestSuite() {
        // 3 s of a red disc of radius 140 crossing a 360 x 640 frame from x 80 to x 280, as a
        // full-size 1080 x 1920 H.264 movie.
        disc_ = madeAsset(AssetKind::video,
                          "-f lavfi -i \"color=c=0x202020:s=360x640:d=3:r=10,format=rgb24,"
                          "geq=r='if(lt(hypot(X-(80+200*T/3),Y-320),140),230,32)':g='32':b='32',"
                          "scale=1080:1920\" "
                          "-c:v libx264 -preset ultrafast -g 2 -pix_fmt yuv420p",
                          ".mp4", false, 3, 1080, 1920);
    }

    // Fills in both clips for the caller, which compares their ids with those in the findings.
    // disc_ must hold an asset, as it is dereferenced here.
    Project crossing(Clip& centre, Clip& top) const {
        Project project = reviewMontage(1080, 1920);
        Clip video;
        video.layer.name = "Disc";
        video.layer.content = LayerContent::video(MediaContent{disc_->id});
        video.layer.frame = fullFrame;
        video.duration = 3;
        putOnMain(project, {video});
        // Scaled by 3, the disc has radius 420 and its centre travels from x 240 to 840 at y 960.
        // At 1.5 s it stands at 540, the centre of these words, and covers their whole box, x 390
        // to 690 and y 880 to 1040.
        centre = wordsClip("In the middle", {{390, 880}, {300, 160}}, 0, 3, 50);
        centre.behindSubject = true;
        // This box ends at y 260, while the disc's top edge stays at 960 - 420 = 540, so the two
        // never meet.
        top = wordsClip("Up high", {{390, 100}, {300, 160}}, 0, 3, 50);
        top.behindSubject = true;
        addTrack(project, TrackKind::text, {centre, top});
        return project;
    }

    static inline std::optional<Asset> disc_;
};

TEST_F(BehindSubject, CoveredWordsAreHiddenAndUncoveredOnesNeverPassBehind) {
    ASSERT_TRUE(disc_);
    // Has to be a named variable set before the check: it keeps the finder installed until the
    // test ends, where a bare temporary would put the old one back at once.
    const MatteScope matte(&redSubject);
    Clip centre, top;
    const Project project = crossing(centre, top);
    const auto found = VideoChecks::checkLegibility(project);
    const auto hidden = ofKind(found, Kind::hidden);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].clips, std::vector<Uuid>{centre.id});
    EXPECT_EQ(hidden[0].title, "\u201CIn the middle\u201D is hidden behind the subject");
    EXPECT_EQ(hidden[0].detail, "Up to 100 % of it is covered. Move it or make it larger: it reads "
                                "best with a third to a half of it hidden.");
    EXPECT_DOUBLE_EQ(hidden[0].time, 1.5);
    const auto unhidden = ofKind(found, Kind::unhidden);
    ASSERT_EQ(unhidden.size(), 1u);
    EXPECT_EQ(unhidden[0].clips, std::vector<Uuid>{top.id});
    EXPECT_EQ(unhidden[0].title, "\u201CUp high\u201D never passes behind anything");
    EXPECT_EQ(unhidden[0].detail,
              "Nothing stands in front of it in this part of the video: it shows as a plain title.");
    EXPECT_DOUBLE_EQ(unhidden[0].time, 0);
}

TEST_F(BehindSubject, AnAnalysisThatCannotRunSaysNothing) {
    ASSERT_TRUE(disc_);
    const MatteScope matte([](const Image&, const ImageRect&, SubjectMatte::PictureKind) -> std::optional<Image> {
        throw SubjectMatte::Failed();
    });
    Clip centre, top;
    const Project project = crossing(centre, top);
    const auto found = VideoChecks::checkLegibility(project);
    // A failed search proves nothing about the words, so neither title gets a finding, though the
    // same project gives one of each kind when the finder works.
    EXPECT_TRUE(ofKind(found, Kind::hidden).empty());
    EXPECT_TRUE(ofKind(found, Kind::unhidden).empty());
}

}  // namespace
}  // namespace pelmora
