#include "platform/imaging/Filter.h"

#include <functional>
#include <unordered_map>

#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/DirectionalBlur.h"
#include "platform/imaging/Pixellate.h"
#include "platform/imaging/ZoomBlur.h"

namespace pelmora {

// The inputs of one filter with their defaults, and how it makes its picture from them.
struct FilterDefinition {
    std::string name;
    std::vector<std::pair<std::string, FilterValue>> inputs;
    std::function<Image(const FilterParameters&)> apply;
};

namespace {

// Typed reads of the inputs; a missing or mistyped value reads as none.
const Image* imageOf(const FilterParameters& p, std::string_view key) {
    const auto it = p.find(key);
    return it == p.end() ? nullptr : std::get_if<Image>(&it->second);
}
std::optional<double> numberOf(const FilterParameters& p, std::string_view key) {
    const auto it = p.find(key);
    if (it == p.end()) return std::nullopt;
    if (const double* v = std::get_if<double>(&it->second)) return *v;
    return std::nullopt;
}
const FilterVector* vectorOf(const FilterParameters& p, std::string_view key) {
    const auto it = p.find(key);
    return it == p.end() ? nullptr : std::get_if<FilterVector>(&it->second);
}
std::optional<ImagePoint> pointOf(const FilterParameters& p, std::string_view key) {
    const FilterVector* v = vectorOf(p, key);
    if (!v) return std::nullopt;
    return ImagePoint{v->at(0), v->at(1)};
}
const Color4* colorOf(const FilterParameters& p, std::string_view key) {
    const auto it = p.find(key);
    return it == p.end() ? nullptr : std::get_if<Color4>(&it->second);
}

const Color4 kWhite{1, 1, 1, 1};
const Color4 kBlack{0, 0, 0, 1};

FilterDefinition compositing(std::string name, Composite op) {
    return {std::move(name),
            {{"inputImage", Image()}, {"inputBackgroundImage", Image()}},
            [op](const FilterParameters& p) -> Image {
                const Image* image = imageOf(p, kInputImageKey);
                const Image* background = imageOf(p, kInputBackgroundImageKey);
                if (!image || !background) return {};
                return image->composited(op, *background);
            }};
}

FilterDefinition blending(std::string name, BlendOp op) {
    return {std::move(name),
            {{"inputImage", Image()}, {"inputBackgroundImage", Image()}},
            [op](const FilterParameters& p) -> Image {
                const Image* image = imageOf(p, kInputImageKey);
                const Image* background = imageOf(p, kInputBackgroundImageKey);
                if (!image || !background || image->isEmpty()) return {};
                return image->blended(op, *background);
            }};
}

FilterDefinition maskBlending(std::string name, MaskChannel channel) {
    return {
        std::move(name),
        {{"inputImage", Image()}, {"inputBackgroundImage", Image()}, {"inputMaskImage", Image()}},
        [channel](const FilterParameters& p) -> Image {
            const Image* image = imageOf(p, kInputImageKey);
            const Image* background = imageOf(p, kInputBackgroundImageKey);
            const Image* mask = imageOf(p, kInputMaskImageKey);
            if (!image || !background || !mask || image->isEmpty()) return {};
            return image->blendedWithMask(*background, *mask, channel);
        }};
}

std::vector<FilterDefinition> makeDefinitions() {
    std::vector<FilterDefinition> all;
    all.push_back(
        {"CIPixellate",
         {{"inputImage", Image()}, {"inputCenter", FilterVector{150, 150}}, {"inputScale", 8.0}},
         [](const FilterParameters& p) -> Image {
             const Image* image = imageOf(p, kInputImageKey);
             const auto centre = pointOf(p, kInputCenterKey);
             const auto scale = numberOf(p, kInputScaleKey);
             if (!image || !centre || !scale) return {};
             return pixellate(*image, *centre, *scale);
         }});
    all.push_back(
        {"CIZoomBlur",
         {{"inputImage", Image()}, {"inputCenter", FilterVector{150, 150}}, {"inputAmount", 20.0}},
         [](const FilterParameters& p) -> Image {
             const Image* image = imageOf(p, kInputImageKey);
             const auto centre = pointOf(p, kInputCenterKey);
             const auto amount = numberOf(p, kInputAmountKey);
             if (!image || !centre || !amount) return {};
             return zoomBlurred(*image, *centre, *amount);
         }});
    all.push_back({"CIMotionBlur",
                   {{"inputImage", Image()}, {"inputRadius", 20.0}, {"inputAngle", 0.0}},
                   [](const FilterParameters& p) -> Image {
                       const Image* image = imageOf(p, kInputImageKey);
                       const auto radius = numberOf(p, kInputRadiusKey);
                       const auto angle = numberOf(p, kInputAngleKey);
                       if (!image || !radius || !angle) return {};
                       return directionalBlurred(*image, *radius, *angle);
                   }});
    all.push_back({"CIGaussianBlur",
                   {{"inputImage", Image()}, {"inputRadius", 10.0}},
                   [](const FilterParameters& p) -> Image {
                       const Image* image = imageOf(p, kInputImageKey);
                       const auto radius = numberOf(p, kInputRadiusKey);
                       if (!image || !radius) return {};
                       return image->gaussianBlurred(*radius);
                   }});
    all.push_back({"CIColorMatrix",
                   {{"inputImage", Image()},
                    {"inputRVector", FilterVector{1, 0, 0, 0}},
                    {"inputGVector", FilterVector{0, 1, 0, 0}},
                    {"inputBVector", FilterVector{0, 0, 1, 0}},
                    {"inputAVector", FilterVector{0, 0, 0, 1}},
                    {"inputBiasVector", FilterVector{0, 0, 0, 0}}},
                   [](const FilterParameters& p) -> Image {
                       const Image* image = imageOf(p, kInputImageKey);
                       if (!image) return {};
                       ColorMatrix m;
                       const std::pair<const char*, std::array<float, 4>*> rows[] = {
                           {"inputRVector", &m.r},
                           {"inputGVector", &m.g},
                           {"inputBVector", &m.b},
                           {"inputAVector", &m.a},
                           {"inputBiasVector", &m.bias}};
                       for (const auto& [key, row] : rows) {
                           const FilterVector* v = vectorOf(p, key);
                           if (!v) return {};
                           for (std::size_t i = 0; i < 4; ++i) (*row)[i] = float(v->at(i));
                       }
                       return image->colorMatrix(m);
                   }});
    all.push_back({"CIColorControls",
                   {{"inputImage", Image()},
                    {"inputSaturation", 1.0},
                    {"inputBrightness", 0.0},
                    {"inputContrast", 1.0}},
                   [](const FilterParameters& p) -> Image {
                       const Image* image = imageOf(p, kInputImageKey);
                       const auto saturation = numberOf(p, "inputSaturation");
                       const auto brightness = numberOf(p, "inputBrightness");
                       const auto contrast = numberOf(p, "inputContrast");
                       if (!image || !saturation || !brightness || !contrast) return {};
                       return colorControls(*image, *brightness, *contrast, *saturation);
                   }});
    all.push_back({"CIRadialGradient",
                   {{"inputCenter", FilterVector{150, 150}},
                    {"inputRadius0", 5.0},
                    {"inputRadius1", 100.0},
                    {"inputColor0", kWhite},
                    {"inputColor1", kBlack}},
                   [](const FilterParameters& p) -> Image {
                       const auto centre = pointOf(p, kInputCenterKey);
                       const auto r0 = numberOf(p, "inputRadius0");
                       const auto r1 = numberOf(p, "inputRadius1");
                       const Color4* c0 = colorOf(p, "inputColor0");
                       const Color4* c1 = colorOf(p, "inputColor1");
                       if (!centre || !r0 || !r1 || !c0 || !c1) return {};
                       return Image::radialGradient(*centre, *r0, *r1, *c0, *c1);
                   }});
    all.push_back({"CILinearGradient",
                   {{"inputPoint0", FilterVector{0, 0}},
                    {"inputPoint1", FilterVector{200, 200}},
                    {"inputColor0", kWhite},
                    {"inputColor1", kBlack}},
                   [](const FilterParameters& p) -> Image {
                       const auto p0 = pointOf(p, "inputPoint0");
                       const auto p1 = pointOf(p, "inputPoint1");
                       const Color4* c0 = colorOf(p, "inputColor0");
                       const Color4* c1 = colorOf(p, "inputColor1");
                       if (!p0 || !p1 || !c0 || !c1) return {};
                       return Image::linearGradient(*p0, *p1, *c0, *c1);
                   }});
    all.push_back({"CIConstantColorGenerator",
                   {{"inputColor", kBlack}},
                   [](const FilterParameters& p) -> Image {
                       const Color4* c = colorOf(p, kInputColorKey);
                       return c ? Image::constant(*c) : Image();
                   }});
    all.push_back({"CICrop",
                   {{"inputImage", Image()},
                    {"inputRectangle", FilterVector{-8e307, -8e307, 1.6e308, 1.6e308}}},
                   [](const FilterParameters& p) -> Image {
                       const Image* image = imageOf(p, kInputImageKey);
                       const FilterVector* r = vectorOf(p, "inputRectangle");
                       if (!image || !r) return {};
                       return image->cropped(
                           ImageRect::make(r->at(0), r->at(1), r->at(2), r->at(3)));
                   }});
    all.push_back({"CIPerspectiveTransform",
                   {{"inputImage", Image()},
                    {"inputTopLeft", FilterVector{118, 484}},
                    {"inputTopRight", FilterVector{646, 507}},
                    {"inputBottomRight", FilterVector{548, 140}},
                    {"inputBottomLeft", FilterVector{155, 153}}},
                   [](const FilterParameters& p) -> Image {
                       const Image* image = imageOf(p, kInputImageKey);
                       const auto tl = pointOf(p, "inputTopLeft");
                       const auto tr = pointOf(p, "inputTopRight");
                       const auto br = pointOf(p, "inputBottomRight");
                       const auto bl = pointOf(p, "inputBottomLeft");
                       if (!image || !tl || !tr || !br || !bl) return {};
                       return image->perspective(*tl, *tr, *br, *bl);
                   }});
    all.push_back({"CIDissolveTransition",
                   {{"inputImage", Image()}, {"inputTargetImage", Image()}, {"inputTime", 0.0}},
                   [](const FilterParameters& p) -> Image {
                       const Image* image = imageOf(p, kInputImageKey);
                       const Image* target = imageOf(p, kInputTargetImageKey);
                       const auto time = numberOf(p, kInputTimeKey);
                       if (!image || !target || !time) return {};
                       return image->dissolved(*target, *time);
                   }});
    all.push_back(
        {"CIAffineClamp", {{"inputImage", Image()}}, [](const FilterParameters& p) -> Image {
             const Image* image = imageOf(p, kInputImageKey);
             return image ? image->clampedToExtent() : Image();
         }});
    all.push_back(compositing("CISourceOverCompositing", Composite::sourceOver));
    all.push_back(compositing("CISourceInCompositing", Composite::sourceIn));
    all.push_back(compositing("CISourceOutCompositing", Composite::sourceOut));
    all.push_back(compositing("CISourceAtopCompositing", Composite::sourceAtop));
    all.push_back(compositing("CIAdditionCompositing", Composite::addition));
    all.push_back(maskBlending("CIBlendWithMask", MaskChannel::luminance));
    all.push_back(maskBlending("CIBlendWithAlphaMask", MaskChannel::alpha));
    all.push_back(maskBlending("CIBlendWithRedMask", MaskChannel::red));
    const std::pair<const char*, BlendOp> modes[] = {
        {"CIDarkenBlendMode", BlendOp::darken},
        {"CIMultiplyBlendMode", BlendOp::multiply},
        {"CIColorBurnBlendMode", BlendOp::colorBurn},
        {"CILinearBurnBlendMode", BlendOp::linearBurn},
        {"CILightenBlendMode", BlendOp::lighten},
        {"CIScreenBlendMode", BlendOp::screen},
        {"CIColorDodgeBlendMode", BlendOp::colorDodge},
        {"CILinearDodgeBlendMode", BlendOp::linearDodge},
        {"CIOverlayBlendMode", BlendOp::overlay},
        {"CISoftLightBlendMode", BlendOp::softLight},
        {"CIHardLightBlendMode", BlendOp::hardLight},
        {"CIDifferenceBlendMode", BlendOp::difference},
        {"CIExclusionBlendMode", BlendOp::exclusion},
        {"CISubtractBlendMode", BlendOp::subtract},
        {"CIDivideBlendMode", BlendOp::divide},
        {"CIHueBlendMode", BlendOp::hue},
        {"CISaturationBlendMode", BlendOp::saturation},
        {"CIColorBlendMode", BlendOp::color},
        {"CILuminosityBlendMode", BlendOp::luminosity},
    };
    for (const auto& [name, op] : modes) all.push_back(blending(name, op));
    return all;
}

const std::unordered_map<std::string_view, const FilterDefinition*>& registry() {
    static const std::vector<FilterDefinition> definitions = makeDefinitions();
    static const auto byName = [] {
        std::unordered_map<std::string_view, const FilterDefinition*> map;
        for (const FilterDefinition& d : definitions) map.emplace(d.name, &d);
        return map;
    }();
    return byName;
}

}  // namespace

Filter::Filter(const FilterDefinition& definition) : definition_(&definition) {
    for (const auto& [key, value] : definition.inputs) values_.emplace(key, value);
}

std::string_view Filter::name() const {
    return definition_->name;
}

std::vector<std::string> Filter::inputKeys() const {
    std::vector<std::string> keys;
    for (const auto& input : definition_->inputs) keys.push_back(input.first);
    return keys;
}

void Filter::setValue(std::string_view key, FilterValue value) {
    if (const auto it = values_.find(key); it != values_.end()) {
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
}

const FilterValue* Filter::value(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

Image Filter::outputImage() const {
    return definition_->apply(values_);
}

std::optional<Filter> makeFilter(std::string_view name) {
    const auto& map = registry();
    const auto it = map.find(name);
    if (it == map.end()) return std::nullopt;
    return Filter(*it->second);
}

std::optional<Filter> makeFilterWithParameters(std::string_view name,
                                               const FilterParameters& parameters) {
    std::optional<Filter> filter = makeFilter(name);
    if (!filter) return std::nullopt;
    for (const auto& [key, value] : parameters) filter->setValue(key, value);
    return filter;
}

}  // namespace pelmora
