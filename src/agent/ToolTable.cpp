/*
 * Assembles the tools of the family builders into one table, indexes them by name and serialises
 * the list result up front. makeWhole runs the builders in slot order and hands the joined vector
 * to the constructor, which rejects tools that cannot be run, told apart or written. allTools
 * keeps one such table for the whole program, and findTool looks names up in it.
 */
#include "agent/ToolTable.h"

#include <stdexcept>

#include "agent/BlockTools.h"
#include "agent/CarouselTools.h"
#include "agent/CheckTools.h"
#include "agent/ContextTools.h"
#include "agent/CoreToolFamily.h"
#include "agent/JsonText.h"
#include "agent/SoundTools.h"
#include "agent/families/PhotoshopTools.h"
#include "agent/families/StudyTools.h"
#include "agent/families/TalkTools.h"
#include "agent/families/Tools3D.h"

namespace pelmora {

const std::array<ToolFamilySlot, 10>& ToolTable::familySlots() {
    // A family's builder goes here when its tools are built.
    static const std::array<ToolFamilySlot, 10> table{{
        {ToolFamily::core, "AgentTools", 39, AgentTools::makeTools},
        {ToolFamily::study, "StudyTools", 20, StudyTools::makeTools},
        {ToolFamily::threeD, "Tools3D", 9, Tools3D::makeTools},
        {ToolFamily::talk, "TalkTools", 8, TalkTools::makeTools},
        {ToolFamily::layer, "PhotoshopTools", 19, PhotoshopTools::makeTools},
        {ToolFamily::carousel, "CarouselTools", 3, CarouselTools::makeTools},
        {ToolFamily::sound, "SoundTools", 1, SoundTools::makeTools},
        {ToolFamily::block, "BlockTools", 1, BlockTools::makeTools},
        {ToolFamily::check, "CheckTools", 1, CheckTools::makeTools},
        {ToolFamily::context, "ContextTools", 2, ContextTools::makeTools},
    }};
    return table;
}

ToolTable::ToolTable(std::vector<AgentTool> tools) : tools_(std::move(tools)) {
    Json list = Json::array();
    // The index keys are views of the names inside `tools_`, so that vector must not change once
    // the loop has run. Moving the table keeps them valid, because a moved vector hands over its
    // elements without relocating them.
    byName_.reserve(tools_.size());
    for (std::size_t i = 0; i < tools_.size(); ++i) {
        const AgentTool& tool = tools_[i];
        if (!tool.run) throw std::invalid_argument("tool without a run action: " + tool.name);
        // emplace refuses a key already present, which is how a repeated name shows up.
        if (!byName_.emplace(tool.name, i).second)
            throw std::invalid_argument("two tools named " + tool.name);
        list.push_back({{"name", tool.name},
                        {"description", tool.description},
                        {"inputSchema", AgentTools::inputSchema(tool)}});
    }
    auto text = writeCompactJSON(Json{{"tools", std::move(list)}});
    if (!text) throw std::invalid_argument("a tool's description or schema cannot be written");
    toolsListResult_ = std::move(*text);
}

ToolTable ToolTable::makeWhole() {
    std::vector<AgentTool> tools;
    for (const ToolFamilySlot& slot : familySlots()) {
        if (!slot.make) continue;
        // make() returns a fresh vector that lives until the loop ends, so its tools can be moved
        // out.
        for (AgentTool& tool : slot.make()) tools.push_back(std::move(tool));
    }
    return ToolTable(std::move(tools));
}

const AgentTool* ToolTable::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &tools_[it->second];
}

namespace AgentTools {

// If building throws, the static stays uninitialised and the next call tries again.
const ToolTable& allTools() {
    // A function-local static: built once, also when two threads ask at the same time.
    static const ToolTable table = ToolTable::makeWhole();
    return table;
}

const AgentTool* findTool(std::string_view name) {
    return allTools().find(name);
}

Json inputSchema(const AgentTool& tool) {
    // Properties that are not an object are replaced by {}, so this member of the schema is an
    // object in either case.
    return {{"type", "object"},
            {"properties", tool.properties.is_object() ? tool.properties : Json::object()},
            {"required", tool.required},
            {"additionalProperties", false}};
}

}  // namespace AgentTools

}  // namespace pelmora
