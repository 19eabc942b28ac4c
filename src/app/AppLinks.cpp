/*
 * Turns the raw text of a link into a scheme, host and decoded query items, and signs the cloud
 * account in when the link carries a token. Text flows one way: it is split first, then checked
 * for scheme and host, and only then does its token reach the account. A signed-out user goes
 * straight to sign-in, while a signed-in one must first accept a question. Both routes end in the
 * same helper, which shows a toast and, on success, runs one process-wide follow-up action.
 */
#include "app/AppLinks.h"

#include <cctype>

#include <QByteArray>
#include <QPointer>

#include "appmodel/AppModel.h"
#include "platform/ui/Desktop.h"

namespace pelmora {

// The pointer refers into query, so it is valid only while this AppLink lives and its query is
// unchanged.
const std::pair<std::string, std::optional<std::string>>* AppLink::item(std::string_view name) const {
    for (const auto& entry : query)
        if (entry.first == name) return &entry;
    return nullptr;
}

namespace AppLinks {
namespace {

std::function<void()>& afterSignIn() {
    static std::function<void()> action;
    return action;
}

// Only percent escapes are decoded: "a%20b" becomes "a b", but "a+b" keeps its plus sign.
std::string decoded(std::string_view text) {
    return QByteArray::fromPercentEncoding(QByteArray(text.data(), qsizetype(text.size())))
        .toStdString();
}

std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

bool isSchemeCharacter(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

void signIn(AppModel& app, const std::string& token) {
    app.getAccount().signIn(token, &app, [&app](bool signedIn) {
        if (!signedIn) {
            app.showToast(std::string(expiredMessage), Toast::Style::error);
            return;
        }
        app.showToast(std::string(connectedMessage), Toast::Style::success);
        // The slot is empty until set, and calling an empty std::function throws, hence the test.
        if (afterSignIn()) afterSignIn()();
    });
}

}  // namespace

std::optional<AppLink> parse(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i)
        if (!isSchemeCharacter(text[i], i == 0)) return std::nullopt;
    AppLink link;
    link.scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    // The fragment goes first, so a '?' after '#' never starts a query.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    std::string_view query;
    if (const std::size_t mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }
    // Without "//" the host stays unset, so handle ignores "pelmora:auth?token=x". With "//" it is
    // set even when empty.
    if (rest.substr(0, 2) == "//") {
        std::string_view authority = rest.substr(2);
        authority = authority.substr(0, authority.find('/'));
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
            authority = authority.substr(at + 1);
        // A bracketed host such as "[::1]" is left whole, since its last colon need not introduce
        // a port.
        if (const std::size_t port = authority.rfind(':');
            port != std::string_view::npos && authority.find(']') == std::string_view::npos)
            authority = authority.substr(0, port);
        link.host = std::string(authority);
    }
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        if (!item.empty()) {
            // Splitting comes before decoding, and at the first '=' only: "token=ab%26c==" yields
            // the name "token" and the value "ab&c==".
            const std::size_t equals = item.find('=');
            if (equals == std::string_view::npos)
                link.query.emplace_back(decoded(item), std::nullopt);
            else
                link.query.emplace_back(decoded(item.substr(0, equals)),
                                        decoded(item.substr(equals + 1)));
        }
        if (amp == std::string_view::npos) break;
        query = query.substr(amp + 1);
    }
    return link;
}

bool looksLikeAppLink(std::string_view text) {
    // Seven scheme letters and the colon make eight characters, the least that can match; this
    // also keeps the indexing below in range.
    if (text.size() < 8 || text[7] != ':') return false;
    for (std::size_t i = 0; i < 7; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != "pelmora"[i]) return false;
    return true;
}

std::string switchAccountQuestion(const std::optional<std::string>& email) {
    return "Sign in to Pelmora as " + (email && !email->empty() ? *email : "another account") +
           "?";
}

void handle(std::string_view text, AppModel& app, QWidget* window) {
    const std::optional<AppLink> link = parse(text);
    if (!link || link->scheme != "pelmora" || !link->host) return;
    if (*link->host == "auth") {
        const auto* token = link->item("token");
        // A bare "token" stops here, while "token=" passes on with an empty value.
        if (!token || !token->second) return;
        const std::string value = *token->second;
        AccountCenter& account = app.getAccount();
        if (!account.isSignedIn()) {
            signIn(app, value);
            return;
        }
        // Any web page can open a link: a signed-in user is asked before the account changes.
        const auto session = AccountCenter::decodeSession(trimmed(value));
        // The decoded session serves only to word the question; if it can't be read, the question
        // says "another account".
        const std::optional<std::string> email =
            session ? AccountCenter::emailFromToken(session->accessToken) : std::nullopt;
        // The callback owns a copy of the token because link is local, and the QPointer turns null
        // if the model is destroyed before the answer.
        Desktop::ask(window, {switchAccountQuestion(email), std::string(switchAccountLabel)},
                     [alive = QPointer<AppModel>(&app), value](bool accepted) {
                         if (accepted && alive) signIn(*alive, value);
                     });
    }
    // "youtube": the YouTube connection carries its sign-in out itself; any other host: nothing.
}

void setAfterSignIn(std::function<void()> action) { afterSignIn() = std::move(action); }

}  // namespace AppLinks
}  // namespace pelmora
