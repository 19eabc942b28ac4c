#pragma once
// The MCP server's bearer token: a secret that gives full control of the application, so it is
// kept in the desktop's keyring (account "mcpToken"), never in a plain file.
//
// Where it comes from, first match:
// 1. PELMORA_MCP_TOKEN when set and not empty;
// 2. the keyring's item when it is not empty (a copy left under the old "mcpToken" user
//    default is removed);
// 3. a token left under the "mcpToken" user default by an earlier version: moved into the
//    keyring and removed from the defaults (kept where it is, and used, when no keyring
//    answers, so configured clients keep working);
// 4. a new token, stored in the keyring; without a keyring it holds for this run only.
// An empty token is never used.

#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

class UserDefaults;

class McpToken {
public:
    static constexpr std::string_view defaultsKey = "mcpToken";

    // `environment`: the value of PELMORA_MCP_TOKEN, if any.
    McpToken(std::optional<std::string> environment, UserDefaults& defaults);

    // The token to use now (see above). Main thread.
    std::string get();

    // Whether the token in use lives only as long as this run (no keyring to keep it).
    bool isForThisRunOnly() const { return runOnly_.has_value(); }

    // 32 lower-case hexadecimal digits from a random UUID.
    static std::string makeNew();

    // Equal texts, in a time that depends only on their lengths.
    static bool matches(std::string_view given, std::string_view expected);

private:
    std::optional<std::string> environment_;
    UserDefaults& defaults_;
    std::optional<std::string> runOnly_;
};

}  // namespace pelmora
