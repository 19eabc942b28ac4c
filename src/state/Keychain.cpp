/*
 * Maps each kind of key to one keyring item, found by the shared service name and the kind's
 * account name.
 */
#include "state/Keychain.h"

#include "platform/secrets/SecretStore.h"

namespace pelmora {

std::string_view getAccount(KeychainKey key) {
    return getRawValue(key);
}

std::optional<std::string> readKeychainItem(KeychainKey key) {
    return lookupSecretText(keychainService, getAccount(key));
}

bool writeKeychainItem(KeychainKey key, const std::optional<std::string>& text) {
    // Removal comes first, so an empty secret is not stored as an item.
    if (!text || text->empty()) return clearSecret(keychainService, getAccount(key));
    const std::string label = "Pelmora: " + std::string(getAccount(key));
    return storeSecret(keychainService, getAccount(key), label, *text);
}

}  // namespace pelmora
