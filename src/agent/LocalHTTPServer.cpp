#include "agent/LocalHTTPServer.h"

#include "model/UnicodeText.h"
#include "platform/core/Allocator.h"
#include "platform/net/LoopbackListener.h"

#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace pelmora {

namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";
// How long a closing connection keeps reading what the peer still sends after our reply.
constexpr std::chrono::milliseconds kLinger{2'000};
// How long an idle worker waits for another request before it ends.
constexpr std::chrono::seconds kWorkerIdle{30};

// --- UTF-8 ------------------------------------------------------------------------------------

// Decodes the code point at s[i] and moves i past it; nullopt for an ill-formed sequence.
std::optional<char32_t> decodeAt(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    char32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return std::nullopt;
    }
    if (s.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        unsigned char next = byte(i + k);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    i += length;
    return value;
}

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();)
        if (!decodeAt(s, i)) return false;
    return true;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// --- Content-Length ---------------------------------------------------------------------------

// A signed decimal integer with an optional leading + or -; nullopt when the text is not one or
// does not fit in 64 bits.
std::optional<std::int64_t> readSignedDecimal(std::string_view s) {
    bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    std::size_t digitsFrom = !s.empty() && s.front() == '-' && !plus ? 1 : 0;
    if (s.size() == digitsFrom) return std::nullopt;
    for (std::size_t k = digitsFrom; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// --- Request target ---------------------------------------------------------------------------

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isUnreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool isSubDelim(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Whether every character is allowed by `allowed` or is part of a well-formed %HH escape.
template <typename Allowed>
bool isEncodedText(std::string_view s, Allowed allowed) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
            i += 2;
        } else if (!allowed(s[i])) {
            return false;
        }
    }
    return true;
}

bool isPathChar(char c) {
    return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/';
}

bool isQueryChar(char c) {
    return isPathChar(c) || c == '?';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Decodes %HH escapes ('+' stays '+'); nullopt when the result is not UTF-8.
std::optional<std::string> percentDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && isHex(s[i + 1]) && isHex(s[i + 2])) {
            out.push_back(static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

bool isValidAuthority(std::string_view authority) {
    if (auto at = authority.find('@'); at != std::string_view::npos) {
        auto user = authority.substr(0, at);
        if (!isEncodedText(user,
                           [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; }))
            return false;
        authority.remove_prefix(at + 1);
    }
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        auto literal = authority.substr(1, close - 1);
        for (char c : literal)
            if (!isHex(c) && c != ':' && c != '.' && !isUnreserved(c) && !isSubDelim(c))
                return false;
        auto rest = authority.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return false;
        if (!rest.empty()) port = rest.substr(1);
    } else {
        auto colon = authority.find(':');
        auto host = authority.substr(0, colon);
        if (!isEncodedText(host, [](char c) { return isUnreserved(c) || isSubDelim(c); }))
            return false;
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    for (char c : port)
        if (c < '0' || c > '9') return false;
    return true;
}

struct Target {
    std::string path;
    std::map<std::string, std::string> query;
};

// Reads "http://localhost" followed by the request target as URL components.
std::optional<Target> readTarget(std::string_view target) {
    std::string url = "localhost";
    url += target;
    std::string_view rest = url;

    auto authorityEnd = rest.find_first_of("/?#");
    if (!isValidAuthority(rest.substr(0, authorityEnd))) return std::nullopt;
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

    auto pathEnd = rest.find_first_of("?#");
    auto rawPath = rest.substr(0, pathEnd);
    rest = pathEnd == std::string_view::npos ? std::string_view() : rest.substr(pathEnd);

    std::optional<std::string_view> rawQuery;
    if (!rest.empty() && rest.front() == '?') {
        auto queryEnd = rest.find('#');
        rawQuery = rest.substr(1, queryEnd == std::string_view::npos ? queryEnd : queryEnd - 1);
        rest = queryEnd == std::string_view::npos ? std::string_view() : rest.substr(queryEnd);
    }
    std::string_view fragment = rest.empty() ? rest : rest.substr(1);

    if (!isEncodedText(rawPath, isPathChar)) return std::nullopt;
    if (rawQuery && !isEncodedText(*rawQuery, isQueryChar)) return std::nullopt;
    if (!isEncodedText(fragment, isQueryChar)) return std::nullopt;

    auto path = percentDecode(rawPath);
    if (!path) return std::nullopt;

    Target result{std::move(*path), {}};
    if (rawQuery && !rawQuery->empty()) {
        std::string_view items = *rawQuery;
        while (true) {
            auto amp = items.find('&');
            auto item = items.substr(0, amp);
            auto eq = item.find('=');
            auto rawName = item.substr(0, eq);
            auto rawValue = eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1);
            auto name = percentDecode(rawName);
            auto value = percentDecode(rawValue);
            result.query.insert_or_assign(name ? *name : std::string(rawName),
                                          value ? *value : std::string(rawValue));
            if (amp == std::string_view::npos) break;
            items.remove_prefix(amp + 1);
        }
    }
    return result;
}

// --- Framing ----------------------------------------------------------------------------------

struct Head {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;
};

// The head before CR LF CR LF; nullopt when it can never make a request.
std::optional<Head> parseHead(std::string_view text) {
    if (!isValidUtf8(text)) return std::nullopt;
    std::vector<std::string_view> lines;
    for (std::size_t from = 0;;) {
        auto at = text.find("\r\n", from);
        lines.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos) break;
        from = at + 2;
    }

    std::vector<std::string_view> words;
    std::string_view first = lines.front();
    for (std::size_t from = 0; from <= first.size();) {
        auto at = std::min(first.find(' ', from), first.size());
        if (at > from) words.push_back(first.substr(from, at - from));
        from = at + 1;
    }
    if (words.size() < 2) return std::nullopt;

    Head head{std::string(words[0]), std::string(words[1]), {}};
    for (std::size_t k = 1; k < lines.size(); ++k) {
        auto colon = lines[k].find(':');
        if (colon == std::string_view::npos) continue;
        head.headers.insert_or_assign(lowerAscii(lines[k].substr(0, colon)),
                                      std::string(trimBlanks(lines[k].substr(colon + 1))));
    }
    return head;
}

// Puts one request together from the bytes of one connection, as they arrive, taking no byte
// beyond the request's own: after the head it stops until the head is judged, so a refused body
// is never read.
class RequestReader {
public:
    enum class State {
        Head,      // the head has not all arrived (or will never make a request)
        Body,      // the head is accepted; the body is still arriving
        Complete,  // take() gives the request
        Answer,    // the head check answered: answer() gives the reply; the body stays unread
        Refused,   // no request can come of it: close without a reply
    };

    explicit RequestReader(std::shared_ptr<const LocalHTTPServer::HeadCheck> check)
        : check_(std::move(check)) {}

    // Takes what it needs of `bytes` and says how many in `consumed`.
    State feed(std::string_view bytes, std::size_t& consumed) {
        consumed = bytes.size();
        if (unreadable_) {
            // This head can never become a request: keep only the count, as the limit still
            // applies to what the peer sends.
            unreadableBytes_ += bytes.size();
            return unreadableBytes_ > LocalHTTPServer::kBufferLimit ? State::Refused : State::Head;
        }
        if (!head_) {
            const std::size_t before = buffer_.size();
            buffer_.append(bytes);
            auto at = buffer_.find(kHeadEnd, scanned_);
            if (at == std::string::npos) {
                // A boundary may straddle two receives, hence the three bytes of overlap.
                scanned_ = buffer_.size() >= 3 ? buffer_.size() - 3 : 0;
                return buffer_.size() > LocalHTTPServer::kHeadLimit ? State::Refused
                                                                    : State::Head;
            }
            // Only the head is taken; the body stays in the socket until the head is judged.
            const std::size_t headSize = at + kHeadEnd.size();
            consumed = headSize - before;
            buffer_.resize(headSize);
            return readHead(at);
        }
        const std::size_t wanted = contentLength_ - body_.size();
        consumed = std::min(wanted, bytes.size());
        body_.append(bytes.substr(0, consumed));
        return body_.size() == contentLength_ ? State::Complete : State::Body;
    }

    LocalHTTPServer::Request take() {
        LocalHTTPServer::Request request = headOnly();
        request.body = std::move(body_);
        return request;
    }

    LocalHTTPServer::Response answer() { return std::move(*early_); }
    std::size_t declaredLength() const { return contentLength_; }

private:
    State readHead(std::size_t at) {
        head_ = parseHead(std::string_view(buffer_).substr(0, at));
        if (!head_) {
            unreadable_ = true;
            unreadableBytes_ = buffer_.size();
            std::string().swap(buffer_);
            return State::Head;
        }
        std::string().swap(buffer_);
        contentLength_ = 0;
        if (auto it = head_->headers.find("content-length"); it != head_->headers.end()) {
            auto declared = readSignedDecimal(it->second);
            // A negative length is a bad request; a body beyond the buffer limit could never
            // be accepted, so neither is worth waiting for.
            if (declared && (*declared < 0 || static_cast<std::uint64_t>(*declared) >
                                                  LocalHTTPServer::kBufferLimit))
                return State::Refused;
            if (declared) contentLength_ = static_cast<std::size_t>(*declared);
        }
        if (check_ && *check_) {
            early_ = (*check_)(headOnly(), contentLength_);
            if (early_) return State::Answer;
        }
        // Reserved once for a body of the size a real client sends; a larger one grows.
        body_.reserve(std::min<std::size_t>(contentLength_, 4 << 20));
        return contentLength_ == 0 ? State::Complete : State::Body;
    }

    LocalHTTPServer::Request headOnly() const {
        LocalHTTPServer::Request request;
        request.method = head_->method;
        if (auto target = readTarget(head_->target)) {
            request.path = std::move(target->path);
            request.query = std::move(target->query);
        } else {
            request.path = head_->target;
        }
        request.headers = head_->headers;
        return request;
    }

    std::shared_ptr<const LocalHTTPServer::HeadCheck> check_;
    std::string buffer_;
    std::size_t scanned_ = 0;
    std::optional<Head> head_;
    std::size_t contentLength_ = 0;
    std::string body_;
    std::optional<LocalHTTPServer::Response> early_;
    bool unreadable_ = false;
    std::size_t unreadableBytes_ = 0;
};

std::string_view reason(int status) {
    if (status == 200) return "OK";
    if (status == 202) return "Accepted";
    return "Error";
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && lowerAscii(a) == lowerAscii(b);
}

std::string serialize(const LocalHTTPServer::Response& response) {
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " ";
    out += reason(response.status);
    out += "\r\n";
    auto line = [&](std::string_view name, std::string_view value) {
        out.append(name).append(": ").append(value).append("\r\n");
    };
    for (const auto& [name, value] : response.headers) {
        // The server's own framing headers replace the handler's, whatever their case.
        if (equalsIgnoringCase(name, "Content-Length") || equalsIgnoringCase(name, "Connection"))
            continue;
        line(name, value);
    }
    line("Content-Length", std::to_string(response.body.size()));
    line("Connection", "close");
    out += "\r\n";
    out += response.body;
    return out;
}

// A request bigger than this hands its memory back to the system once answered.
constexpr std::size_t kLargeRequest = 1 << 20;

void answer(std::shared_ptr<const LocalHTTPServer::Handler> handler,
            std::shared_ptr<LoopbackConnection> connection, LocalHTTPServer::Request request,
            std::chrono::milliseconds writeTimeout) {
    const bool large = request.body.size() > kLargeRequest;
    LocalHTTPServer::Response response;
    try {
        response = (*handler)(std::move(request));
    } catch (...) {
        response = LocalHTTPServer::Response{500, {}, {}};
    }
    connection->sendAll(serialize(response), writeTimeout);
    connection->finish(kLinger);
    if (large) releaseFreeMemory();
}

}  // namespace

// Runs each request's work at once on a worker of its own. Workers are reused while they are
// idle (starting a thread per request costs more than the rest of a round trip), and a new one
// starts whenever every worker is busy, so one slow handler never delays another request. The
// pool outlives the server for as long as work is left: replies in flight still go out.
class LocalHTTPServer::TaskPool : public std::enable_shared_from_this<TaskPool> {
public:
    // False when no worker could be started for the task.
    bool post(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (tasks_.size() <= idle_) {
            wake_.notify_one();
            return true;
        }
        try {
            std::thread(&TaskPool::work, shared_from_this()).detach();
        } catch (const std::system_error&) {
            tasks_.pop_back();
            return false;
        }
        return true;
    }

    // Idle workers end now, busy ones after their task.
    void close() {
        std::lock_guard lock(mutex_);
        closing_ = true;
        wake_.notify_all();
    }

private:
    static void work(std::shared_ptr<TaskPool> self) { self->serve(); }

    void serve() {
        std::unique_lock lock(mutex_);
        while (true) {
            ++idle_;
            bool ready =
                wake_.wait_for(lock, kWorkerIdle, [this] { return !tasks_.empty() || closing_; });
            --idle_;
            if (!ready || tasks_.empty()) return;
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::size_t idle_ = 0;
    bool closing_ = false;
};

LocalHTTPServer::Response LocalHTTPServer::Response::text(std::string_view html) {
    return Response{200, {{"Content-Type", "text/html; charset=utf-8"}}, std::string(html)};
}

LocalHTTPServer::LocalHTTPServer(Handler handler) : LocalHTTPServer(std::move(handler), Limits()) {}

LocalHTTPServer::LocalHTTPServer(Handler handler, Limits limits, HeadCheck check)
    : handler_(std::make_shared<const Handler>(std::move(handler))),
      check_(std::make_shared<const HeadCheck>(std::move(check))),
      limits_(limits) {
    LoopbackListener::Options options;
    options.threadName = std::string(kQueueLabel);
    options.maxConnections = limits_.maxConnections;
    options.maxAnswering = limits_.maxAnswering;
    options.openingDeadline = limits_.headDeadline;
    options.readDeadline = limits_.readDeadline;
    options.receiveLimit = kReceiveLimit;
    listener_ = std::make_unique<LoopbackListener>(std::move(options));
    pool_ = std::make_shared<TaskPool>();
}

LocalHTTPServer::~LocalHTTPServer() {
    listener_.reset();
    pool_->close();
}

std::uint16_t LocalHTTPServer::start(int port) {
    auto requested = port >= 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
    auto handler = handler_;
    auto check = check_;
    auto writeTimeout = limits_.writeTimeout;
    std::weak_ptr<TaskPool> pool = pool_;
    auto bound = listener_->listen(requested, [handler, check, writeTimeout,
                                               pool](std::shared_ptr<LoopbackConnection>
                                                         connection) {
        auto reader = std::make_shared<RequestReader>(check);
        // The reader holds the connection only weakly: the listener owns it while reading.
        std::weak_ptr<LoopbackConnection> weak = connection;
        return [handler, writeTimeout, pool, reader, weak](LoopbackListener::Received& in) {
            using Next = LoopbackListener::Next;
            using State = RequestReader::State;
            auto state = reader->feed(in.bytes, in.consumed);
            if (state == State::Head) return Next::Receive;
            if (state == State::Body) return Next::ReceiveRest;
            if (state == State::Refused) return Next::Stop;
            auto connection = weak.lock();
            auto workers = pool.lock();
            if (!connection || !workers) return Next::Stop;
            // Without a worker the connection closes without a reply.
            if (state == State::Answer) {
                // A small body may be read and dropped while closing, so that the client sees
                // the reply whole; a large one is never read.
                const std::size_t length = reader->declaredLength();
                const std::size_t drain = length <= LoopbackConnection::kDrainLimit ? length : 0;
                workers->post([connection, writeTimeout, drain,
                               response = std::make_shared<Response>(reader->answer())] {
                    connection->sendAll(serialize(*response), writeTimeout);
                    connection->finish(kLinger, drain);
                });
                return Next::Stop;
            }
            auto request = std::make_shared<Request>(reader->take());
            request->peerGone = connection->peerGone();
            workers->post([handler, connection, writeTimeout, request] {
                answer(handler, connection, std::move(*request), writeTimeout);
            });
            return Next::Stop;
        };
    });
    port_ = bound;
    return bound;
}

void LocalHTTPServer::stop() {
    listener_->cancel();
}

}  // namespace pelmora
