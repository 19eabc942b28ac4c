#pragma once
// Filters by name: a registry of the named image filters the renderers build their recipes
// from ("CIPixellate", "CIZoomBlur", "CIColorMatrix", the blend modes, ...), each a factory
// over the imaging operations with named inputs ("inputImage", "inputCenter", "inputAVector",
// ...) and their default values.
//
//   std::optional<Filter> f = makeFilterWithParameters(
//       "CIZoomBlur", {{kInputImageKey, picture}, {kInputAmountKey, 12.0}});
//   Image blurred = f ? f->outputImage() : Image();
//
// An unknown name gives none. A value of the wrong kind, or a missing input picture, gives an
// empty output.

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/imaging/Image.h"

namespace pelmora {

inline constexpr std::string_view kInputImageKey = "inputImage";
inline constexpr std::string_view kInputBackgroundImageKey = "inputBackgroundImage";
inline constexpr std::string_view kInputMaskImageKey = "inputMaskImage";
inline constexpr std::string_view kInputTargetImageKey = "inputTargetImage";
inline constexpr std::string_view kInputCenterKey = "inputCenter";
inline constexpr std::string_view kInputScaleKey = "inputScale";
inline constexpr std::string_view kInputAmountKey = "inputAmount";
inline constexpr std::string_view kInputRadiusKey = "inputRadius";
inline constexpr std::string_view kInputAngleKey = "inputAngle";
inline constexpr std::string_view kInputTimeKey = "inputTime";
inline constexpr std::string_view kInputColorKey = "inputColor";

// A vector value: a point (x, y), a rectangle (x, y, width, height) or a colour-matrix row.
struct FilterVector {
    std::vector<double> values;
    FilterVector() = default;
    FilterVector(std::initializer_list<double> v) : values(v) {}
    double at(std::size_t i) const { return i < values.size() ? values[i] : 0; }
    bool operator==(const FilterVector&) const = default;
};

using FilterValue = std::variant<double, FilterVector, Color4, Image>;
using FilterParameters = std::map<std::string, FilterValue, std::less<>>;

struct FilterDefinition;

class Filter {
public:
    explicit Filter(const FilterDefinition& definition);

    std::string_view name() const;
    // The names of the inputs the filter reads, in order.
    std::vector<std::string> inputKeys() const;
    // Sets an input (a key the filter does not read is kept and ignored).
    void setValue(std::string_view key, FilterValue value);
    const FilterValue* value(std::string_view key) const;
    // The filtered picture: a lazy image, nothing is computed yet.
    Image outputImage() const;

private:
    const FilterDefinition* definition_;
    FilterParameters values_;
};

std::optional<Filter> makeFilter(std::string_view name);
std::optional<Filter> makeFilterWithParameters(std::string_view name,
                                               const FilterParameters& parameters);

}  // namespace pelmora
