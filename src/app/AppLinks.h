#pragma once
// The application's links, scheme "pelmora": "auth" with a "token" query item signs the cloud
// account in; "youtube" belongs to the YouTube connection. Scheme and host are compared on the
// link's raw text, exactly (URL parsers lower-case them, and "PELMORA://auth" is not ours).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QWidget;

namespace pelmora {

class AppModel;

struct AppLink {
    std::string scheme;
    std::optional<std::string> host;
    // Query items in order, percent-decoded; an item without "=" has no value.
    std::vector<std::pair<std::string, std::optional<std::string>>> query;

    // The first item of the name, if any.
    const std::pair<std::string, std::optional<std::string>>* item(std::string_view name) const;
};

namespace AppLinks {

inline constexpr std::string_view connectedMessage = "Pelmora account connected";
inline constexpr std::string_view expiredMessage = "Couldn't sign in: the link has expired";
inline constexpr std::string_view switchAccountLabel = "Sign In";

// Splits a link's raw text; none without a scheme.
std::optional<AppLink> parse(std::string_view text);

// True when the text is a link the desktop would hand to this application (scheme "pelmora"
// in any case): the second process forwards such arguments to the running one.
bool looksLikeAppLink(std::string_view text);

// The question asked before a link moves a signed-in user to an account.
std::string switchAccountQuestion(const std::optional<std::string>& email);

// Acts on a link opened in the application; `window` is where a question shows.
void handle(std::string_view text, AppModel& app, QWidget* window = nullptr);

// Runs after a sign-in by link succeeded and its toast shows (the community library uploads
// what was queued while signed out). Nothing until set.
void setAfterSignIn(std::function<void()> action);

}  // namespace AppLinks

}  // namespace pelmora
