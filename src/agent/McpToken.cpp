/*
 * Finds or creates the token clients must present, and compares a given one with it. get returns
 * at the first source that has a token, so the order of its checks is the precedence.
 */
#include "agent/McpToken.h"

#include <cctype>

#include "model/Uuid.h"
#include "platform/defaults/UserDefaults.h"
#include "state/Keychain.h"

namespace pelmora {

McpToken::McpToken(std::optional<std::string> environment, UserDefaults& defaults)
    : environment_(std::move(environment)), defaults_(defaults) {}

std::string McpToken::get() {
    if (environment_ && !environment_->empty()) return *environment_;

    const std::optional<std::string> legacy = defaults_.text(defaultsKey);
    if (auto stored = readKeychainItem(KeychainKey::mcpToken); stored && !stored->empty()) {
        if (legacy) defaults_.remove(defaultsKey);
        return *stored;
    }
    if (legacy && !legacy->empty()) {
        // The old copy goes only once the keyring has taken the token; otherwise the sole copy
        // would be lost.
        if (writeKeychainItem(KeychainKey::mcpToken, *legacy)) defaults_.remove(defaultsKey);
        return *legacy;
    }
    if (legacy) defaults_.remove(defaultsKey);  // an empty token is no token
    // Without this, each call lacking a keyring would make a different token.
    if (runOnly_) return *runOnly_;

    std::string token = makeNew();
    if (!writeKeychainItem(KeychainKey::mcpToken, token)) runOnly_ = token;
    return token;
}

std::string McpToken::makeNew() {
    std::string token;
    for (char c : Uuid::random().toString())
        if (c != '-') token += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return token;
}

bool McpToken::matches(std::string_view given, std::string_view expected) {
    // Every byte of the expected token is looked at whatever the given text holds.
    unsigned difference = given.size() != expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Zero stands in past the end; the size difference is already recorded.
        const char g = i < given.size() ? given[i] : 0;
        difference |= static_cast<unsigned char>(g ^ expected[i]);
    }
    // An empty expected token matches nothing, not even empty text.
    return difference == 0 && !expected.empty();
}

}  // namespace pelmora
