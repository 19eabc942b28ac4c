#include "render/SubjectMatte.h"

#include "platform/imaging/Filter.h"
#include "render/RenderSeams.h"

namespace pelmora {

std::optional<Image> SubjectMatte::makeMatte(const Image& picture, const ImageRect& rect) {
    std::optional<Image> matte = RenderSeams::current()->subjectMatte(picture, rect);
    if (matte && matte->isEmpty()) return std::nullopt;
    return matte;
}

Image SubjectMatte::cutOut(const Image& picture, const Image& matte, const ImageRect& rect) {
    const Image clear = Image::constant({0, 0, 0, 0}).cropped(rect);
    std::optional<Filter> filter = makeFilter("CIBlendWithRedMask");
    if (!filter) return {};
    filter->setValue(kInputImageKey, picture.cropped(rect));
    filter->setValue(kInputBackgroundImageKey, clear);
    filter->setValue(kInputMaskImageKey, matte);
    return filter->outputImage().cropped(rect);
}

}  // namespace pelmora
