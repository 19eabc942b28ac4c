#pragma once
// Generic passwords in the Secret Service (the desktop's keyring), found by a service name and
// an account name. Every call is synchronous and keeps no state of its own, so any thread may
// call it. Where no Secret Service answers, lookups give nothing and changes report failure;
// secrets are never kept anywhere else.

#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// The bytes of the item, or none when there is no item or the service cannot be asked.
std::optional<std::string> lookupSecret(std::string_view service, std::string_view account);

// The item's bytes when they are UTF-8 text; none for other bytes and for no item.
std::optional<std::string> lookupSecretText(std::string_view service, std::string_view account);

// Stores `bytes` as the only item of this service and account, replacing an existing one in
// the same step, in the default collection. False when the service refused or cannot be
// reached; the previous item is then left as it was.
bool storeSecret(std::string_view service, std::string_view account, std::string_view label,
                 std::string_view bytes);

// Removes every item of this service and account. True when none remains (also when there
// was none); false when the service cannot be asked.
bool clearSecret(std::string_view service, std::string_view account);

// How many items this service and account have, or none when the service cannot be asked.
std::optional<int> countSecrets(std::string_view service, std::string_view account);

}  // namespace pelmora
