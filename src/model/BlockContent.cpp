/*
 * Describes each kind of block, supplies the words it shows and stores its content as JSON.
 * Titles, groups and accents come from a table indexed by kind, while fields and sample texts are
 * chosen by a switch. BlockContent layers its stored texts over those samples: getText resolves
 * one field, and getSummary walks the kind's fields through getText. Reading and writing treat the
 * texts by hand, as an object of strings, and the hash covers the same members as the JSON.
 */
#include "model/BlockContent.h"

#include "model/Json.h"
#include "model/UnicodeText.h"

#include <array>

namespace pelmora {

namespace {

struct KindInfo {
    std::string_view title;
    BlockKindGroup group;
    std::uint32_t accent;  // 0xRRGGBB
};

// Rows stand in enumerator order: countUp is 13 and finds "Count up", the numbers group and
// 0xFFD23F. The check below compares only the counts, not the order.
constexpr std::array<KindInfo, 15> kinds{{
    {"Underline", BlockKindGroup::names, 0x46E5B7},
    {"Bold block", BlockKindGroup::names, 0xFFD23F},
    {"Clean bar", BlockKindGroup::names, 0xFF5A36},
    {"Colour block", BlockKindGroup::names, 0x2756FF},
    {"Dark card", BlockKindGroup::names, 0xF5B942},
    {"Kicker", BlockKindGroup::names, 0x46E5B7},
    {"Mask reveal", BlockKindGroup::names, 0xFFD23F},
    {"Side rule", BlockKindGroup::names, 0x46E5B7},
    {"Soft pill", BlockKindGroup::names, 0xFF5A36},
    {"Stacked bars", BlockKindGroup::names, 0xFFD23F},
    {"Follow", BlockKindGroup::social, 0x111318},
    {"Notification", BlockKindGroup::social, 0x2F6BFF},
    {"Comment", BlockKindGroup::social, 0xFF3B5C},
    {"Count up", BlockKindGroup::numbers, 0xFFD23F},
    {"Progress", BlockKindGroup::numbers, 0x46E5B7},
}};
static_assert(kinds.size() == EnumNames<BlockKind>::values.size());

// Indexed by field in enumerator order. The labels differ from the stored keys: done is 4 and
// reads "Once pressed", body is 7 and reads "Text".
constexpr std::array<std::string_view, 14> fieldTitles{
    "Name", "Role", "Handle", "Button", "Once pressed", "App",      "Title",
    "Text", "Time", "Likes",  "Number", "Before it",    "After it", "Caption"};
static_assert(fieldTitles.size() == EnumNames<BlockField>::values.size());

const KindInfo& info(BlockKind kind) {
    // Unlike plain indexing, at() throws std::out_of_range for a value outside the enumeration.
    return kinds.at(static_cast<std::size_t>(kind));
}

}  // namespace

std::string_view getId(BlockKind kind) {
    return getRawValue(kind);
}

std::string_view getTitle(BlockKind kind) {
    return info(kind).title;
}

BlockKindGroup getGroup(BlockKind kind) {
    return info(kind).group;
}

bool isSocial(BlockKind kind) {
    return getGroup(kind) == BlockKindGroup::social;
}

RGBA getDefaultAccent(BlockKind kind) {
    return RGBA::fromHexValue(info(kind).accent, 1);
}

const std::vector<BlockField>& getFields(BlockKind kind) {
    using F = BlockField;
    // The lists are static because the function returns references; each is built once and lives
    // until the program ends.
    static const std::vector<BlockField> nameStrap{F::name, F::role};
    static const std::vector<BlockField> follow{F::name, F::handle, F::button, F::done};
    static const std::vector<BlockField> notification{F::app, F::title, F::body, F::time};
    static const std::vector<BlockField> comment{F::name, F::time, F::body, F::count};
    static const std::vector<BlockField> countUp{F::prefix, F::value, F::suffix, F::label};
    static const std::vector<BlockField> progress{F::label, F::value};
    switch (kind) {
        case BlockKind::follow:
            return follow;
        case BlockKind::notification:
            return notification;
        case BlockKind::comment:
            return comment;
        case BlockKind::countUp:
            return countUp;
        case BlockKind::progress:
            return progress;
        // The ten name kinds share this list. A new kind without its own case also ends up here,
        // with name and role, and needs the same care in sampleTexts.
        default:
            return nameStrap;
    }
}

const std::map<BlockField, std::string>& sampleTexts(BlockKind kind) {
    using F = BlockField;
    // Each map holds exactly the fields getFields lists for the same kind, so every editable field
    // has a sample. The map sorts by enumerator, so display order has to come from getFields.
    static const std::map<BlockField, std::string> nameStrap{{F::name, "Your Name"},
                                                             {F::role, "What you do"}};
    static const std::map<BlockField, std::string> follow{{F::name, "Your Name"},
                                                          {F::handle, "@yourname"},
                                                          {F::button, "Follow"},
                                                          {F::done, "Following"}};
    static const std::map<BlockField, std::string> notification{
        {F::app, "Messages"},
        {F::title, "New message"},
        {F::body, "The thing you were waiting for just arrived."},
        {F::time, "now"}};
    static const std::map<BlockField, std::string> comment{
        {F::name, "@vexo"},
        {F::time, "2 days ago"},
        {F::body, "This is the clearest explanation I have seen. Saved it."},
        {F::count, "1.2K"}};
    static const std::map<BlockField, std::string> countUp{
        {F::prefix, ""}, {F::value, "10000"}, {F::suffix, ""}, {F::label, "people have tried it"}};
    static const std::map<BlockField, std::string> progress{{F::label, "Done"}, {F::value, "72"}};
    switch (kind) {
        case BlockKind::follow:
            return follow;
        case BlockKind::notification:
            return notification;
        case BlockKind::comment:
            return comment;
        case BlockKind::countUp:
            return countUp;
        case BlockKind::progress:
            return progress;
        default:
            return nameStrap;
    }
}

std::string_view getTitle(BlockField field) {
    return fieldTitles.at(static_cast<std::size_t>(field));
}

std::string BlockContent::getText(BlockField field) const {
    // A stored entry wins by being present, not by having words: a progress block with no "value"
    // entry answers "72", but one storing an empty text answers that empty text.
    if (auto it = texts.find(std::string(getRawValue(field))); it != texts.end()) return it->second;
    const auto& samples = sampleTexts(kind);
    if (auto it = samples.find(field); it != samples.end()) return it->second;
    return {};
}

std::string BlockContent::getSummary() const {
    // Unset fields yield their samples, so an untouched notification is summed up as "New message"
    // and an untouched count up as "10000". The title is reached only when stored texts blank out
    // the remaining fields.
    for (BlockField field : getFields(kind)) {
        // The app name and the prefix never stand for the block.
        if (field == BlockField::app || field == BlockField::prefix) continue;
        std::string text = getText(field);
        std::string_view trimmed = trimBlanks(text);
        // The result is copied into a new string because text is local to this pass of the loop.
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return std::string(getTitle(kind));
}

void to_json(Json& j, const BlockContent& v) {
    j = Json::object();
    json::writeMember(j, "kind", v.kind);
    // Starts as an object so that a block without texts still writes an empty one; from_json
    // rejects both a missing key and a null.
    Json texts = Json::object();
    for (const auto& [key, text] : v.texts) texts[key] = text;
    j["texts"] = std::move(texts);
    json::writeMember(j, "accent", v.accent);
    json::writeMember(j, "imageID", v.imageID);
    json::writeMember(j, "headingFont", v.headingFont);
    json::writeMember(j, "bodyFont", v.bodyFont);
    json::writeMember(j, "unit", v.unit);
    json::writeMember(j, "maxWidth", v.maxWidth);
}

void from_json(const Json& j, BlockContent& v) {
    json::requireObject(j);
    json::readMember(j, "kind", v.kind);

    auto it = j.find("texts");
    if (it == j.end()) json::throwMissingKey("texts");
    // Thrown before the try block because this error already names "texts"; the handler below
    // would add the key a second time.
    if (it->is_null())
        throw JsonDecodeError("Expected a value for key \"texts\" but found null instead.",
                              {"texts"});
    try {
        if (!it->is_object()) json::throwTypeMismatch("Dictionary<String, String>", *it);
        // Decoded into a local map first, so v.texts keeps its old content if any entry fails. The
        // kind has already been read by then.
        std::map<std::string, std::string> texts;
        for (const auto& [key, text] : it->items()) {
            try {
                texts.emplace(key, json::decode<std::string>(text));
            } catch (const JsonDecodeError& e) {
                // The entry's key is added here and "texts" by the outer handler, so a bad text
                // under "name" is reported with both keys.
                throw e.within(key);
            }
        }
        v.texts = std::move(texts);
    } catch (const JsonDecodeError& e) {
        throw e.within("texts");
    }

    json::readMember(j, "accent", v.accent);
    json::readMember(j, "imageID", v.imageID);
    json::readMember(j, "headingFont", v.headingFont);
    json::readMember(j, "bodyFont", v.bodyFont);
    json::readMember(j, "unit", v.unit);
    json::readMember(j, "maxWidth", v.maxWidth);
}

void hashInto(Hasher& h, const BlockContent& v) {
    h.combine(getRawValue(v.kind));
    // Each entry gets its own hasher, which ties a key to its text, and XOR makes the order
    // irrelevant. Map keys are unique, so no entry can occur twice and cancel itself out. Without
    // texts the combined value is 0.
    std::uint64_t entries = 0;
    for (const auto& [key, text] : v.texts) {
        Hasher entry;
        entry.combine(std::string_view(key));
        entry.combine(std::string_view(text));
        entries ^= entry.finalize();
    }
    h.combine(entries);
    hashMember(h, v.accent);
    hashMember(h, v.imageID);
    hashMember(h, v.headingFont);
    hashMember(h, v.bodyFont);
    hashMember(h, v.unit);
    hashMember(h, v.maxWidth);
}

}  // namespace pelmora
