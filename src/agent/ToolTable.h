#pragma once
// The one ordered table of tools, and the fixed place of every family in it.
//
// Families are appended in a fixed order (core, study, 3D, talk, layer, carousel, sound,
// block, check, context). A family takes part once its tools are built: its slot in
// `ToolTable::familySlots` names the builder; a family not built yet contributes nothing
// (never a stub that would be listed and fail when called). Adding a family later means
// filling in its builder in ToolTable.cpp; nothing else reads family lists.
//
// The table is immutable once made, so it can be read from any thread; the shared one is
// built once, on first use (thread-safe). It serialises its "tools/list" result once.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "agent/AgentTool.h"

namespace pelmora {

enum class ToolFamily { core, study, threeD, talk, layer, carousel, sound, block, check, context };

struct ToolFamilySlot {
    ToolFamily family;
    std::string_view name;             // the family's type name, "AgentTools", "StudyTools", ...
    std::size_t expectedCount;         // how many tools the complete family has
    std::vector<AgentTool> (*make)();  // null while the family is not built
};

class ToolTable {
public:
    // The families in table order, each with its builder where it exists.
    static const std::array<ToolFamilySlot, 10>& familySlots();

    // A table of these tools in this order. Throws std::invalid_argument when two tools share
    // a name or a tool has no run action.
    explicit ToolTable(std::vector<AgentTool> tools);
    ToolTable(ToolTable&&) = default;
    ToolTable(const ToolTable&) = delete;  // the name index points into the tools
    ToolTable& operator=(const ToolTable&) = delete;
    // The families of `familySlots` that are built, appended in slot order.
    static ToolTable makeWhole();

    const std::vector<AgentTool>& tools() const { return tools_; }
    std::size_t size() const { return tools_.size(); }

    // The tool named exactly `name` (case-sensitive), or null.
    const AgentTool* find(std::string_view name) const;

    // The result object of MCP "tools/list", written once: {"tools":[{name, description,
    // inputSchema}...]} in table order.
    const std::string& toolsListResult() const { return toolsListResult_; }

private:
    std::vector<AgentTool> tools_;
    std::unordered_map<std::string_view, std::size_t> byName_;
    std::string toolsListResult_;
};

namespace AgentTools {

// The whole table, built on first access and the same ever after.
const ToolTable& allTools();

// The tool of the whole table named exactly `name`, or null.
const AgentTool* findTool(std::string_view name);

// {"type": "object", "properties": ..., "required": [...], "additionalProperties": false}.
Json inputSchema(const AgentTool& tool);

}  // namespace AgentTools

}  // namespace pelmora
