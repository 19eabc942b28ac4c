#pragma once
// The built-in design templates: ready-made pages whose layout function builds a whole
// `Design` for any canvas size, every layer placed in proportion to that size. Layouts are
// pure functions of the size (apart from fresh identifiers) and run on any thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Design.h"
#include "model/Geometry.h"

namespace pelmora {

struct DesignTemplate {
    std::string id;
    std::string name;
    std::vector<std::string> tags;
    // A fresh design (new identifiers every call) for a canvas of the size.
    std::function<Design(Size)> layout;

    // The eight templates, in catalogue order.
    static const std::vector<DesignTemplate>& all();
    // The first template of the catalogue with the id.
    static std::optional<DesignTemplate> find(std::string_view id);
};

// The "launch" page ("Launch"): a star over a gradient title, a subtitle and a button.
Design makeLaunchDesign(Size size);

}  // namespace pelmora
