#pragma once
// The user's service keys and sign-in tokens, one generic password per kind in the desktop's
// keyring under the service "ai.pelmora.studio". Never kept in the user defaults or in the
// data folder. Synchronous, stateless: any thread may call.

#include <optional>
#include <string>
#include <string_view>

#include "model/JsonRecord.h"

namespace pelmora {

enum class KeychainKey {
    fal,
    anthropic,
    youtubeRefresh,
    cloudSession,
    googleClientSecret,
    mcpToken
};
PELMORA_ENUM_NAMES(KeychainKey, fal, anthropic, youtubeRefresh, cloudSession, googleClientSecret,
                   mcpToken)

inline constexpr std::string_view keychainService = "ai.pelmora.studio";

// The account name of the kind's item ("fal", "anthropic", ...).
std::string_view getAccount(KeychainKey key);

// The secret's text, or none: no item, no keyring to ask, or data that is not UTF-8.
std::optional<std::string> readKeychainItem(KeychainKey key);

// Stores `text` as the only item of its kind, replacing the old one in the same step; none or
// an empty text removes the item. False when the keyring refused or cannot be reached: the
// item the kind had before is then left as it was.
bool writeKeychainItem(KeychainKey key, const std::optional<std::string>& text);

}  // namespace pelmora
