#pragma once
// A model's JSON configuration file (config.json, generation_config.json, tokenizer files)
// read through the depth-limited JSON reader, with typed look-ups that name the file and the
// key when a value is missing or of the wrong kind.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ml/ModelError.h"

namespace pelmora::ml {

class ModelConfig {
public:
    // Throws ModelError when the file is missing, unreadable or not a JSON object.
    static ModelConfig load(const std::filesystem::path& file);
    // An already parsed object, named for messages.
    ModelConfig(nlohmann::json root, std::string name);

    const nlohmann::json& root() const { return root_; }
    const std::string& name() const { return name_; }
    bool has(const std::string& key) const;

    std::int64_t integer(const std::string& key) const;
    std::int64_t integer(const std::string& key, std::int64_t fallback) const;
    double number(const std::string& key, double fallback) const;
    std::string text(const std::string& key, const std::string& fallback) const;
    std::vector<std::int64_t> integers(const std::string& key) const;  // empty when absent
    // A list of integer pairs, such as [[2, 2], [3, 0]].
    std::vector<std::pair<std::int64_t, std::int64_t>> integerPairs(const std::string& key) const;

    [[noreturn]] void fail(const std::string& key, const std::string& what) const;

private:
    nlohmann::json root_;
    std::string name_;
};

// The whole of a text file, or a ModelError naming it.
std::string readModelText(const std::filesystem::path& file);

}  // namespace pelmora::ml
