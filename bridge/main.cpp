// pelmora-mcp: for AI clients that speak MCP over standard input and output. Every non-blank line
// read is posted to the application's MCP endpoint and its answer printed, one request at a time.
// Beyond the "id" needed for its own error lines it understands nothing of MCP.

#include <curl/curl.h>

#include <nlohmann/json.hpp>

#include <stdio.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* kDefaultURL = "http://127.0.0.1:19555/mcp";
constexpr long kTimeoutSeconds = 900;
constexpr const char* kNoAnswer =
    "Pelmora n'est pas ouvert, ou le serveur MCP est désactivé (Réglages → MCP).";

// --- UTF-8 ------------------------------------------------------------------------------------

// Length of the well-formed sequence at s[i], or 0 with `prefix` set to the length of its
// longest well-formed beginning (at least 1), which counts as one ill-formed unit.
std::size_t sequenceAt(std::string_view s, std::size_t i, std::size_t& prefix) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    prefix = 1;
    if (lead < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= s.size()) return 0;
        unsigned char next = byte(i + k);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
        prefix = k + 1;
    }
    return length;
}

bool isValidUtf8(std::string_view s) {
    std::size_t prefix;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t length = sequenceAt(s, i, prefix);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Standard input is read as UTF-8 text: each ill-formed unit becomes U+FFFD.
std::string repairUtf8(std::string_view s) {
    if (isValidUtf8(s)) return std::string(s);
    std::string out;
    std::size_t prefix;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t length = sequenceAt(s, i, prefix);
        if (length > 0) {
            out.append(s.substr(i, length));
            i += length;
        } else {
            out.append("\xEF\xBF\xBD");
            i += prefix;
        }
    }
    return out;
}

char32_t decode(std::string_view s, std::size_t i, std::size_t length) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    if (length == 1) return byte(i);
    char32_t value = byte(i) & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (byte(i + k) & 0x3F);
    return value;
}

// Tab and the Unicode space separators; line breaks are not blanks.
bool isBlank(char32_t c) {
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trimBlanks(std::string_view s) {
    std::size_t prefix;
    while (!s.empty()) {
        std::size_t length = sequenceAt(s, 0, prefix);
        if (length == 0 || !isBlank(decode(s, 0, length))) break;
        s.remove_prefix(length);
    }
    while (!s.empty()) {
        std::size_t start = s.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t length = sequenceAt(s, start, prefix);
        if (length != s.size() - start || !isBlank(decode(s, start, length))) break;
        s.remove_suffix(length);
    }
    return s;
}

// --- JSON ---------------------------------------------------------------------------------------

// Deepest nesting of a request line the bridge reads. An "id" is a number or a text; anything
// nested deeper is refused before the JSON library walks it by recursion.
constexpr int kMaxDepth = 128;

bool exceedsDepth(std::string_view text) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// --- HTTP -------------------------------------------------------------------------------------

struct Answer {
    bool arrived = false;  // an HTTP answer came back, whatever its status
    long status = 0;
    std::string body;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

class Endpoint {
public:
    Endpoint(const std::string& url, const std::string& token) {
        curl_ = curl_easy_init();
        headers_ = curl_slist_append(headers_, "Content-Type: application/json");
        headers_ = curl_slist_append(headers_, "Accept: application/json, text/event-stream");
        headers_ = curl_slist_append(headers_, ("Authorization: Bearer " + token).c_str());
        // The body goes at once; no waiting for a "100 Continue" the server never sends.
        headers_ = curl_slist_append(headers_, "Expect:");
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(curl_, CURLOPT_POST, 1L);
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, kTimeoutSeconds);
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
        // The token is for the application on this machine, never for a proxy.
        curl_easy_setopt(curl_, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, appendBody);
    }
    ~Endpoint() {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(curl_);
    }
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    bool ready() const { return curl_ && headers_; }

    // Posts one line and waits for its answer (or for the time-out).
    Answer forwardLine(const std::string& line) {
        Answer answer;
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, line.data());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(line.size()));
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &answer.body);
        if (curl_easy_perform(curl_) == CURLE_OK) {
            answer.arrived = true;
            curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &answer.status);
        }
        return answer;
    }

private:
    CURL* curl_ = nullptr;
    curl_slist* headers_ = nullptr;
};

void printLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printReply(const std::string& line, const Answer& answer) {
    if (answer.arrived && answer.status == 202) return;
    if (answer.arrived && answer.status == 200 && isValidUtf8(answer.body)) {
        printLine(answer.body);
        return;
    }
    long code = answer.arrived ? answer.status : 0;

    // A request too deep to read still gets its error line, with the null id of a request
    // whose id cannot be told.
    const bool tooDeep = exceedsDepth(line);
    auto request = tooDeep ? nlohmann::json::object({{"id", nullptr}})
                           : nlohmann::json::parse(line, nullptr, false);
    if (!request.is_object() || !request.contains("id")) return;
    std::string message =
        code == 0 ? std::string(kNoAnswer) : "Pelmora a répondu " + std::to_string(code) + ".";
    nlohmann::ordered_json error = {
        {"jsonrpc", "2.0"},
        {"id", request["id"]},
        {"error", {{"code", -32000}, {"message", message}}},
    };
    printLine(error.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// One line of standard input without its line ending; nullopt at the end of input.
std::optional<std::string> readLine() {
    char* data = nullptr;
    std::size_t capacity = 0;
    ssize_t length = ::getline(&data, &capacity, stdin);
    if (length < 0) {
        std::free(data);
        return std::nullopt;
    }
    std::string_view line(data, static_cast<std::size_t>(length));
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    auto text = repairUtf8(line);
    std::free(data);
    return text;
}

}  // namespace

int main() {
    const char* urlVariable = std::getenv("PELMORA_MCP_URL");
    const char* tokenVariable = std::getenv("PELMORA_MCP_TOKEN");
    std::string url = urlVariable ? urlVariable : kDefaultURL;
    std::string token = tokenVariable ? tokenVariable : "";

    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::fprintf(stderr, "pelmora-mcp: cannot start the HTTP client\n");
        return 1;
    }
    CURLU* parsed = curl_url();
    bool valid = parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    curl_url_cleanup(parsed);
    if (!valid) {
        std::fprintf(stderr, "pelmora-mcp: PELMORA_MCP_URL is not a valid URL: \"%s\"\n",
                     url.c_str());
        curl_global_cleanup();
        return 2;
    }

    int status = 0;
    {
        Endpoint endpoint(url, token);
        if (!endpoint.ready()) {
            std::fprintf(stderr, "pelmora-mcp: cannot start the HTTP client\n");
            status = 1;
        }
        while (status == 0) {
            auto line = readLine();
            if (!line) break;
            std::string trimmed(trimBlanks(*line));
            if (trimmed.empty()) continue;
            printReply(trimmed, endpoint.forwardLine(trimmed));
        }
    }
    curl_global_cleanup();
    return status;
}
