// Magic layers: one picture split on this computer into its subject and its repaired scene.

#include <algorithm>
#include <string>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "editor/LayerCutouts.h"
#include "editor/ProjectEditor.h"
#include "render/AssetImageCache.h"
#include "render/ImageEncoders.h"
#include "render/SelectionMasks.h"
#include "render/SubjectMatte.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"

namespace pelmora {
namespace {

// Both pictures as encoded PNG data, ready for MediaLibrary::addData.
struct SplitPictures {
    std::string subject;
    std::string scene;
};

// The subject mask grown by a disc of `radius` pixels: the subject and a margin around it.
std::optional<QImage> growSubjectMask(const QImage& mask, int radius) {
    // One byte per pixel, which is what CV_8UC1 below expects.
    QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull()) return std::nullopt;
    QImage grown(grey.size(), QImage::Format_Grayscale8);
    if (grown.isNull()) return std::nullopt;
    // The cv::Mat headers use the QImages' own memory, so both images must outlive them. The row
    // length has to be passed because QImage pads rows to four bytes: a grey row of 101 pixels
    // takes 104.
    const cv::Mat source(grey.height(), grey.width(), CV_8UC1, grey.bits(),
                         std::size_t(grey.bytesPerLine()));
    // Has the size and type of the source already, so dilate writes straight into `grown` instead
    // of allocating a new buffer.
    cv::Mat target(grown.height(), grown.width(), CV_8UC1, grown.bits(),
                   std::size_t(grown.bytesPerLine()));
    // The odd side gives the disc a centre pixel: radius 4 makes it 9 by 9.
    const cv::Mat disc =
        cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * radius + 1, 2 * radius + 1));
    // Pixels beyond the edge count as 0, so the mask grows only from the subject and not inwards
    // from the picture's border.
    cv::dilate(source, target, disc, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    return grown;
}

// The two pictures of the split; none when any step gives nothing.
std::optional<SplitPictures> splitPicture(const std::filesystem::path& file) {
    const std::optional<QImage> picture = loadImageFile(file, ProjectEditor::magicLayersSide);
    if (!picture || picture->isNull()) return std::nullopt;
    const int width = picture->width(), height = picture->height();
    if (width <= 0 || height <= 0 || width >= 20000 || height >= 20000) return std::nullopt;
    const std::optional<QImage> subject = cutOutSubject(*picture);
    if (!subject) return std::nullopt;
    std::optional<std::string> subjectData = encodePNG(*subject);
    if (!subjectData) return std::nullopt;
    const std::optional<std::string> maskData = makeSubjectMaskPNG(*picture, false);
    if (!maskData) return std::nullopt;
    std::optional<QImage> mask = decodeCGImage(*maskData);
    if (!mask) return std::nullopt;
    // Picture and mask must match pixel for pixel when the scene is repaired, so the mask is
    // stretched to the picture's exact size.
    if (mask->size() != picture->size())
        *mask = mask->scaled(picture->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The margin follows the width with a floor of 4: 1500 pixels give 10, while 300 would give 2
    // and get 4. It lets the repair also cover the soft edge around the subject.
    const int radius = std::max(width / 150, 4);
    const std::optional<QImage> grown = growSubjectMask(*mask, radius);
    if (!grown) return std::nullopt;
    const std::optional<QImage> scene = inpaintSelection(*picture, *grown);
    if (!scene) return std::nullopt;
    std::optional<std::string> sceneData = encodePNG(*scene);
    if (!sceneData) return std::nullopt;
    return SplitPictures{std::move(*subjectData), std::move(*sceneData)};
}

}  // namespace

// `done` may be empty. When the layer or its file is not found it is called with false before this
// returns; otherwise it is called once the background work has ended.
void ProjectEditor::makeMagicLayers(const Uuid& layerID, std::function<void(bool)> done) {
    const auto finish = [](const std::function<void(bool)>& callback, bool made) {
        if (callback) callback(made);
    };
    const std::optional<Layer> layer = findImageLayer(*this, layerID);
    if (!layer) return finish(done, false);
    // Remembered so that the result can be checked against the picture the layer shows when the
    // work is done.
    const Uuid shown = layer->content.get<LayerContent::Image>()->assetID;
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(shown);
    if (!file) return finish(done, false);
    // The background part gets only a copy of the path; the editor, library and page are used in
    // the second function.
    runInBackground(
        [file = *file] { return splitPicture(file); },
        [this, source = *layer, shown, done = std::move(done),
         finish](std::optional<SplitPictures> pictures) {
            // Failures from here on also show a message, unlike the early returns above, which
            // only report false.
            const auto failed = [&] {
                app_.showToast(std::string(splitFailedMessage), Toast::Style::error);
                finish(done, false);
            };
            if (!pictures) return failed();
            MediaLibrary& library = app_.getLibrary();
            std::optional<Asset> subject =
                library.addData(pictures->subject, AssetKind::image, source.name + " · subject",
                                "png", AssetOrigin::edited("magic-layers"), {});
            if (!subject) return failed();
            const std::optional<Asset> scene =
                library.addData(pictures->scene, AssetKind::image, source.name + " · scene", "png",
                                AssetOrigin::edited("magic-layers"), {});
            if (!scene) return failed();
            // The flag is set on the local copy, so updateAsset has to write it back to the
            // library.
            subject->hasAlpha = true;
            library.updateAsset(*subject);

            // The source is found again by id; gone, or showing another picture, it is left
            // alone (the pictures stay in the library).
            const std::optional<Layer> now = findImageLayer(*this, source.id);
            if (!now || now->content.get<LayerContent::Image>()->assetID != shown)
                return finish(done, false);

            // Starts as a copy of the source, so the subject keeps its frame, rotation and effects
            // and lies exactly over the scene. It needs an id of its own, as both layers end up on
            // the same page.
            Layer subjectLayer = source;
            subjectLayer.id = Uuid::random();
            subjectLayer.name = source.name + " · subject";
            // The new picture is already cut out, so the source's mask and cutout mask are
            // dropped, as is its link to an earlier original.
            subjectLayer.mask.reset();
            ImageContent subjectImage = *source.content.get<LayerContent::Image>();
            subjectImage.assetID = subject->id;
            subjectImage.originalAssetID.reset();
            subjectImage.cutoutMaskID.reset();
            subjectLayer.content = LayerContent::image(subjectImage);

            editCurrentDesign("Magic layers", [&](Design& page) {
                const std::optional<std::size_t> index = page.findLayerIndex(source.id);
                if (!index) return;
                // This reference points into the list, so all work on it is finished before the
                // insert below shifts the layers.
                Layer& target = page.layers.mutableAt(*index);
                if (ImageContent* image = target.content.getMutable<LayerContent::Image>()) {
                    // Only the first original is kept: if the layer already came from picture A, A
                    // stays the original and is not replaced by the picture now shown.
                    if (!image->originalAssetID) image->originalAssetID = image->assetID;
                    image->assetID = scene->id;
                    image->cutoutMaskID.reset();
                    target.mask.reset();
                    target.name = source.name + " · scene";
                }
                // The index right after the scene puts the subject directly above it.
                page.layers.insert(*index + 1, subjectLayer);
            });
            setSelection({subjectLayer.id});
            setImageEditLayerID(std::nullopt);
            app_.showToast(std::string(magicLayersMessage), Toast::Style::success);
            finish(done, true);
        });
}

}  // namespace pelmora
