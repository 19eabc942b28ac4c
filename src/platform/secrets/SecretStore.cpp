#include "platform/secrets/SecretStore.h"

#include "model/UnicodeText.h"

#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

namespace pelmora {

namespace {

// The items carry two attributes, like a keychain's generic password. Lookups match on those
// two alone, so items written by other tools with the same attributes are found as well.
const SecretSchema* schema() {
    static const SecretSchema s = {"ai.pelmora.GenericPassword",
                                   SECRET_SCHEMA_DONT_MATCH_NAME,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

// Owns one GError and says whether a call failed.
struct ErrorSlot {
    GError* error = nullptr;
    ~ErrorSlot() { g_clear_error(&error); }
    explicit operator bool() const { return error != nullptr; }
};

}  // namespace

std::optional<std::string> lookupSecret(std::string_view service, std::string_view account) {
    std::string s(service), a(account);
    ErrorSlot failed;
    SecretValue* value = secret_password_lookup_binary_sync(
        schema(), nullptr, &failed.error, "service", s.c_str(), "account", a.c_str(), nullptr);
    if (failed || !value) {
        if (value) secret_value_unref(value);
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::string out(bytes ? bytes : "", bytes ? length : 0);
    secret_value_unref(value);
    return out;
}

std::optional<std::string> lookupSecretText(std::string_view service, std::string_view account) {
    auto bytes = lookupSecret(service, account);
    if (!bytes || !isValidUtf8(*bytes)) return std::nullopt;
    return bytes;
}

bool storeSecret(std::string_view service, std::string_view account, std::string_view label,
                 std::string_view bytes) {
    std::string s(service), a(account), l(label);
    const char* contentType = isValidUtf8(bytes) ? "text/plain" : "application/octet-stream";
    SecretValue* value =
        secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), contentType);
    ErrorSlot failed;
    gboolean stored = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, l.c_str(), value, nullptr, &failed.error, "service",
        s.c_str(), "account", a.c_str(), nullptr);
    secret_value_unref(value);
    return stored && !failed;
}

bool clearSecret(std::string_view service, std::string_view account) {
    std::string s(service), a(account);
    ErrorSlot failed;
    secret_password_clear_sync(schema(), nullptr, &failed.error, "service", s.c_str(), "account",
                               a.c_str(), nullptr);
    return !failed;
}

std::optional<int> countSecrets(std::string_view service, std::string_view account) {
    std::string s(service), a(account);
    ErrorSlot failed;
    // Object paths only: no item proxies are made just to be counted.
    SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &failed.error);
    if (failed || !secrets) {
        if (secrets) g_object_unref(secrets);
        return std::nullopt;
    }
    GHashTable* attributes =
        secret_attributes_build(schema(), "service", s.c_str(), "account", a.c_str(), nullptr);
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    gboolean found = secret_service_search_for_dbus_paths_sync(
        secrets, schema(), attributes, nullptr, &unlocked, &locked, &failed.error);
    g_hash_table_unref(attributes);
    g_object_unref(secrets);
    std::optional<int> count;
    if (found && !failed) {
        count = static_cast<int>((unlocked ? g_strv_length(unlocked) : 0) +
                                 (locked ? g_strv_length(locked) : 0));
    }
    g_strfreev(unlocked);
    g_strfreev(locked);
    return count;
}

}  // namespace pelmora
