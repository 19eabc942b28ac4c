// cut_out_elements: what stands out in a frame of a video, or in a picture, cut out of its
// background and added to the library as transparent PNG pictures ("Cutout 1", ...), with
// where each was in the frame. Needs no open project and changes none.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "agent/AgentTools.h"
#include "agent/families/StudyClipSupport.h"
#include "agent/families/StudyMedia.h"
#include "agent/families/StudyTools.h"
#include "appmodel/AppModel.h"
#include "model/AIError.h"
#include "render/ImageEncoders.h"
#include "state/MediaLibrary.h"
#include "study/VideoStudier.h"

namespace pelmora::StudyTools {

namespace {

constexpr int kVideoFrameSide = 1600;
constexpr int kPictureSide = 2400;
constexpr std::size_t kMostCutOuts = 8;
constexpr const char* unreadableFrameMessage = "Couldn't read that frame.";
constexpr const char* nothingStandsOutMessage =
    "Nothing stands out from the background in that frame.";

bool isMovieFile(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".mp4" || extension == ".mov" || extension == ".m4v";
}

// One cut-out ready for the library: its PNG bytes (none when it did not encode), its box and
// its size in pixels.
struct EncodedCutOut {
    std::optional<std::string> png;
    std::array<double, 4> box{0, 0, 0, 0};
    int width = 0;
    int height = 0;
};

// The frame and its cut-outs, off the main thread. AIError when the frame can't be read or
// the separation fails, and when nothing stands out.
std::vector<EncodedCutOut> cutOutFrame(const std::filesystem::path& file, double time) {
    const std::optional<QImage> frame =
        isMovieFile(file)
            ? VideoStudier::makeFrameGenerator(file, kVideoFrameSide).frameAt(std::max(time, 0.0))
            : loadThumbnail(file, kPictureSide);
    if (!frame) throw AIError(unreadableFrameMessage);
    const std::optional<std::vector<VideoStudier::CutOut>> cuts =
        VideoStudier::cutOutElements(*frame);
    // A failed separation is no answer about the frame: it is not "nothing stands out".
    if (!cuts) throw AIError(unreadableFrameMessage);
    if (cuts->empty()) throw AIError(nothingStandsOutMessage);
    std::vector<EncodedCutOut> encoded;
    for (std::size_t i = 0; i < cuts->size() && i < kMostCutOuts; ++i) {
        const VideoStudier::CutOut& cut = (*cuts)[i];
        encoded.push_back({encodePNG(cut.image), cut.box, cut.image.width(), cut.image.height()});
    }
    return encoded;
}

}  // namespace

Task<ToolOutput> cutOutElements(Json arguments) {
    const std::filesystem::path file = resolveMedia(arguments);
    const double time = readNumber(arguments, "time").value_or(0.0);
    auto cutting = onWorker([file, time] { return cutOutFrame(file, time); });
    const std::vector<EncodedCutOut> cuts = co_await cutting;

    MediaLibrary& library = AgentTools::appModel().getLibrary();
    Json elements = Json::array();
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        // An entry that did not encode or store is left out; its number stays used.
        if (!cuts[i].png) continue;
        const std::optional<Asset> asset =
            library.addData(*cuts[i].png, AssetKind::image, "Cutout " + std::to_string(i + 1),
                            "png", AssetOrigin::imported(), {});
        if (!asset) continue;
        Json box = Json::array();
        for (const double value : cuts[i].box) box.push_back(roundStudyValue(value));
        elements.push_back({{"asset_id", asset->id.toString()},
                            {"box", std::move(box)},
                            {"width", cuts[i].width},
                            {"height", cuts[i].height}});
    }
    co_return ToolOutput::json(Json{{"elements", std::move(elements)}});
}

}  // namespace pelmora::StudyTools
