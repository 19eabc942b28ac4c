#pragma once
// Ready-made animated overlays (name straps, social cards, counters): which kind, the words
// by field, and the few looks a block layer stores. The block maker turns them into drawing.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/JsonRecord.h"
#include "model/RGBA.h"
#include "model/Uuid.h"

namespace pelmora {

enum class BlockKind {
    underline,
    boldBlock,
    cleanBar,
    colorBlock,
    darkCard,
    kicker,
    maskReveal,
    sideRule,
    softPill,
    stackBars,
    follow,
    notification,
    comment,
    countUp,
    progress,
};

PELMORA_ENUM_NAMES(BlockKind, underline, boldBlock, cleanBar, colorBlock, darkCard, kicker,
                   maskReveal, sideRule, softPill, stackBars, follow, notification, comment,
                   countUp, progress)

// The families of kinds; a block only ever changes kind within its family.
enum class BlockKindGroup { names, social, numbers };

template <>
struct EnumNames<BlockKindGroup> {
    static constexpr std::string_view typeName = "Group";
    static constexpr auto values = std::to_array<std::string_view>({"names", "social", "numbers"});
};

// The text keys of a block: each raw value is the key its text is stored under.
enum class BlockField {
    name,
    role,
    handle,
    button,
    done,
    app,
    title,
    body,
    time,
    count,
    value,
    prefix,
    suffix,
    label,
};

PELMORA_ENUM_NAMES(BlockField, name, role, handle, button, done, app, title, body, time, count,
                   value, prefix, suffix, label)

// A kind's identifier is its raw value.
std::string_view getId(BlockKind kind);
std::string_view getTitle(BlockKind kind);
BlockKindGroup getGroup(BlockKind kind);
// The editable fields in the order the inspector shows them.
const std::vector<BlockField>& getFields(BlockKind kind);
// Opaque; used whenever a block has no accent of its own.
RGBA getDefaultAccent(BlockKind kind);
// The words that stand in for every field whose text was never set.
const std::map<BlockField, std::string>& sampleTexts(BlockKind kind);
// Only social blocks can show a picture (an avatar or an app icon).
bool isSocial(BlockKind kind);

// The label of the field's input.
std::string_view getTitle(BlockField field);

struct BlockContent {
    BlockKind kind = BlockKind::underline;
    // Keyed by a field's raw value; other keys are kept but never looked up.
    std::map<std::string, std::string> texts;
    std::optional<RGBA> accent;              // absent: the kind's default accent
    std::optional<Uuid> imageID;             // a library picture, for the social kinds
    std::optional<std::string> headingFont;  // absent: the kind's own font
    std::optional<std::string> bodyFont;     // absent: the kind's own font
    double unit = 1;                         // text sizes are multiples of it
    double maxWidth = 0;                     // text wider than this is scaled down; <= 0 no limit

    // The stored text (even when empty), else the kind's sample, else "".
    std::string getText(BlockField field) const;
    // A short label for lists and the timeline: the first non-blank field text, leaving out
    // the app name and the prefix; the kind's title when all are blank.
    std::string getSummary() const;

    bool operator==(const BlockContent&) const = default;
};

void to_json(Json& j, const BlockContent& v);
void from_json(const Json& j, BlockContent& v);
// The texts hash independently of their order; the kind by its raw value.
void hashInto(Hasher& h, const BlockContent& v);

}  // namespace pelmora
