#pragma once
// The user defaults: a typed key-value store kept as one JSON file.
//
// Every value keeps its kind (Boolean, integer, floating point, text, data, array), so a
// reader asking for an integer never gets a text that happens to hold digits. Each
// assignment rewrites the whole file atomically; the in-memory copy is what readers see.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace pelmora {

// Raw bytes, kept apart from text.
struct DefaultsData {
    std::string bytes;
    bool operator==(const DefaultsData&) const = default;
};

// One stored value.
struct DefaultsValue {
    std::variant<bool, std::int64_t, double, std::string, DefaultsData, std::vector<DefaultsValue>>
        value;
    bool operator==(const DefaultsValue&) const = default;
};

class UserDefaults {
public:
    // A store kept in `file`; an unreadable file (also one nested deeper than any setting is)
    // reads as empty and is moved aside to "<name>.unreadable" (".unreadable.2", ... when one
    // was kept before) before the first write, so nothing in it is lost.
    explicit UserDefaults(std::filesystem::path file);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;
    ~UserDefaults();

    // The store of this user: "defaults.json" in the configuration folder
    // ($XDG_CONFIG_HOME/pelmora, else ~/.config/pelmora), fixed at the first call.
    static UserDefaults& standard();

    const std::filesystem::path& file() const { return file_; }

    bool contains(std::string_view key) const;
    std::optional<DefaultsValue> value(std::string_view key) const;

    // Typed reads: none when the key is absent or holds another kind.
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    // A floating-point number; an integer is read as the same number.
    std::optional<double> number(std::string_view key) const;
    std::optional<std::string> text(std::string_view key) const;
    std::optional<DefaultsData> data(std::string_view key) const;
    std::optional<std::vector<DefaultsValue>> array(std::string_view key) const;

    // Each assignment takes effect in memory and is written to the file at once; false when
    // the file could not be written; a number that is not finite or a text that is not UTF-8
    // is not stored at all.
    bool set(std::string_view key, const DefaultsValue& value);
    bool setBoolean(std::string_view key, bool v) { return set(key, {v}); }
    bool setInteger(std::string_view key, std::int64_t v) { return set(key, {v}); }
    bool setNumber(std::string_view key, double v) { return set(key, {v}); }
    bool setText(std::string_view key, std::string v) { return set(key, {std::move(v)}); }
    bool setData(std::string_view key, DefaultsData v) { return set(key, {std::move(v)}); }
    bool setArray(std::string_view key, std::vector<DefaultsValue> v) {
        return set(key, {std::move(v)});
    }
    // Removes the key; true when the file holds no value for it afterwards.
    bool remove(std::string_view key);

private:
    bool writeLocked();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    // Key -> tagged value; held apart so that includers need not compile the JSON library.
    std::unique_ptr<nlohmann::json> entries_;
    bool unreadable_ = false;
};

}  // namespace pelmora
