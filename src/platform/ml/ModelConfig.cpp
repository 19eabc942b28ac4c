/*
 * Loads a model's JSON file and answers typed look-ups on it. Loading reads the whole text, checks
 * its nesting, parses it and keeps the root object with the file's name for messages. The look-ups
 * go through has, so a key set to null counts as absent, and a value of the wrong kind ends in
 * fail, which throws.
 */
#include "platform/ml/ModelConfig.h"

#include <fstream>
#include <sstream>

#include "model/JsonDepth.h"

namespace pelmora::ml {

// An empty file comes back as an empty string, not an error; load then rejects it as invalid JSON.
std::string readModelText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ModelError("The model file " + file.filename().string() + " is missing");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw ModelError("The model file " + file.filename().string() + " can't be read");
    return text.str();
}

ModelConfig ModelConfig::load(const std::filesystem::path& file) {
    const std::string text = readModelText(file);
    const std::string name = file.filename().string();
    // Nesting is checked on the raw text, before the parser builds anything from it.
    if (pelmora::json::exceedsDepth(text)) {
        throw ModelError("The model file " + name + " nests too deeply");
    }
    // With exceptions turned off the parser returns a discarded value on bad syntax, so the caller
    // sees a ModelError and not the library's own exception.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        throw ModelError("The model file " + name + " is not valid JSON");
    }
    return ModelConfig(std::move(root), name);
}

ModelConfig::ModelConfig(nlohmann::json root, std::string name)
    : root_(std::move(root)), name_(std::move(name)) {}

// A root that isn't an object contains no keys, so every look-up on it behaves as if the key were
// absent.
bool ModelConfig::has(const std::string& key) const {
    return root_.contains(key) && !root_.at(key).is_null();
}

void ModelConfig::fail(const std::string& key, const std::string& what) const {
    throw ModelError("The model file " + name_ + " " + what + " for \"" + key + "\"");
}

std::int64_t ModelConfig::integer(const std::string& key) const {
    if (!has(key)) fail(key, "has no value");
    const nlohmann::json& value = root_.at(key);
    // A number written as 3.0 is stored as floating point and is refused here, even though its
    // value is whole.
    if (!value.is_number_integer()) fail(key, "has no whole number");
    return value.get<std::int64_t>();
}

// The fallback stands in for an absent or null key only; a value of the wrong kind, such as "4" in
// quotes, still throws.
std::int64_t ModelConfig::integer(const std::string& key, std::int64_t fallback) const {
    return has(key) ? integer(key) : fallback;
}

double ModelConfig::number(const std::string& key, double fallback) const {
    if (!has(key)) return fallback;
    const nlohmann::json& value = root_.at(key);
    // Whole numbers pass too: 1 is returned as 1.0.
    if (!value.is_number()) fail(key, "has no number");
    return value.get<double>();
}

std::string ModelConfig::text(const std::string& key, const std::string& fallback) const {
    if (!has(key)) return fallback;
    const nlohmann::json& value = root_.at(key);
    if (!value.is_string()) fail(key, "has no text");
    return value.get<std::string>();
}

std::vector<std::int64_t> ModelConfig::integers(const std::string& key) const {
    std::vector<std::int64_t> out;
    if (!has(key)) return out;
    const nlohmann::json& value = root_.at(key);
    if (!value.is_array()) fail(key, "has no list");
    for (const auto& item : value) {
        if (!item.is_number_integer()) fail(key, "has a list that isn't all whole numbers");
        out.push_back(item.get<std::int64_t>());
    }
    return out;
}

std::vector<std::pair<std::int64_t, std::int64_t>> ModelConfig::integerPairs(
    const std::string& key) const {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    if (!has(key)) return out;
    const nlohmann::json& value = root_.at(key);
    if (!value.is_array()) fail(key, "has no list");
    for (const auto& item : value) {
        // The size is tested before item[0] and item[1] are touched, since indexing a constant
        // array past its end is undefined.
        if (!item.is_array() || item.size() != 2 || !item[0].is_number_integer() ||
            !item[1].is_number_integer()) {
            fail(key, "has a list that isn't all pairs of whole numbers");
        }
        out.emplace_back(item[0].get<std::int64_t>(), item[1].get<std::int64_t>());
    }
    return out;
}

}  // namespace pelmora::ml
