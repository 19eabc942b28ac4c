#include "platform/net/HttpClient.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

namespace pelmora {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The proxy exceptions: whatever the environment lists, and always the loopback addresses,
// so a proxy variable can never send a local request elsewhere.
const std::string& noProxyList() {
    static const std::string list = [] {
        std::string l = "localhost,127.0.0.0/8,::1";
        for (const char* name : {"no_proxy", "NO_PROXY"}) {
            if (const char* v = std::getenv(name); v && *v) {
                l = std::string(v) + "," + l;
                break;
            }
        }
        return l;
    }();
    return list;
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& h : headers)
        if (equalsIgnoringCase(h.name, name)) return h.value;
    return std::nullopt;
}

struct DriverLink;

struct HttpCall::State {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    // The driver running the transfer, told of a cancellation.
    std::shared_ptr<DriverLink> driver;
};

namespace {

struct Transfer {
    ~Transfer() { QObject::disconnect(contextWatch); }

    HttpRequest request;
    std::shared_ptr<HttpCall::State> call;
    HttpClient::Completion completion;
    QPointer<QObject> context;
    bool hasContext = false;
    QMetaObject::Connection contextWatch;

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpResponse response;
    bool tooLarge = false;
    // Bytes handed to the request's sink.
    std::size_t sunkBytes = 0;
    bool sinkRefused = false;
    bool sinkStarted = false;
    // The transfer was stopped once the kept prefix was whole.
    bool cutAtPrefix = false;
    char errorText[CURL_ERROR_SIZE] = {};
    // The socket libcurl last asked to watch for this transfer.
    curl_socket_t socket = CURL_SOCKET_BAD;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->request.answerSink) {
        if (t->sunkBytes + n > t->request.maxAnswerBytes) {
            t->tooLarge = true;
            return 0;
        }
        t->sunkBytes += n;
        bool taken = false;
        try {
            if (!t->sinkStarted) {
                t->sinkStarted = true;
                long status = 0;
                curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
                if (!t->request.answerSink->start(static_cast<int>(status), t->response.headers)) {
                    t->sinkRefused = true;
                    return 0;
                }
            }
            taken = t->request.answerSink->write(data, n);
        } catch (...) {
            taken = false;  // nothing may be thrown through libcurl
        }
        if (!taken) {
            t->sinkRefused = true;
            return 0;
        }
        return n;
    }
    if (t->response.body.size() + n > t->request.maxAnswerBytes) {
        if (t->request.keepsPrefixOfLargerAnswer) {
            t->response.body.append(data, t->request.maxAnswerBytes - t->response.body.size());
            t->cutAtPrefix = true;
        } else {
            t->tooLarge = true;
        }
        return 0;  // stops the transfer
    }
    t->response.body.append(data, n);
    return n;
}

size_t readHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        t->response.headers.clear();  // a new answer: a redirect's or an interim one's is over
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        t->response.headers.push_back({std::string(trimmed(line.substr(0, colon))),
                                       std::string(trimmed(line.substr(colon + 1)))});
    }
    return n;
}

size_t readBody(char* out, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    try {
        return t->request.bodySource->read(out, size * count);
    } catch (...) {
        return CURL_READFUNC_ABORT;  // nothing may be thrown through libcurl
    }
}

int rewindBody(void* user, curl_off_t offset, int origin) {
    auto* t = static_cast<Transfer*>(user);
    if (offset != 0 || origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
    try {
        t->request.bodySource->rewind();
    } catch (...) {
        return CURL_SEEKFUNC_FAIL;
    }
    return CURL_SEEKFUNC_OK;
}

HttpTransportError transportError(CURLcode code, const Transfer& t) {
    using Kind = HttpTransportError::Kind;
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return {Kind::tooLarge,
                "The answer is larger than " + std::to_string(t.request.maxAnswerBytes) + " bytes"};
    if (t.sinkRefused) return {Kind::failed, "The answer's body could not be written"};
    const std::string text = t.errorText[0] ? std::string(t.errorText) : curl_easy_strerror(code);
    if (code == CURLE_ABORTED_BY_CALLBACK && t.request.cancel && t.request.cancel->load())
        return {Kind::cancelled, "The request was cancelled"};
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return {Kind::timedOut, text};
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return {Kind::refused, text};
        default:
            return {Kind::failed, text};
    }
}

// Stops the transfer once the request's cancel flag is set.
int watchCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->request.cancel->load() ? 1 : 0;
}

}  // namespace


namespace {

// Sets every option of `t`'s request on its handle.
void configure(Transfer& t) {
    CURL* e = t.easy;
    const HttpRequest& r = t.request;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    const bool secure = startsWithIgnoringCase(r.url, "https:");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR,
                     r.carriesSecret && secure ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout.count()));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_NOPROXY, noProxyList().c_str());
    if (!r.keepsPrefixOfLargerAnswer)
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxAnswerBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    if (r.stallTimeout.count() > 0) {
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                         std::max(1L, static_cast<long>(r.stallTimeout.count() / 1000)));
    }
    if (!r.caBundle.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, r.caBundle.c_str());
    if (r.cancel) {
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, watchCancel);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    }

    // GET and POST go through libcurl's own verbs, so a 303 turns a POST into a GET as
    // browsers do; other methods are named as given and keep their body.
    bool sendsBody = r.body || r.bodySource;
    if (r.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        sendsBody = false;
    } else if (r.method == "GET" && !sendsBody) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        if (r.method == "POST") sendsBody = true;  // libcurl's POST always has a length
        if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }
    if (sendsBody && r.bodySource) {
        // Read as it goes out, with its length known: no chunked coding.
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(r.bodySource->size()));
        curl_easy_setopt(e, CURLOPT_READFUNCTION, readBody);
        curl_easy_setopt(e, CURLOPT_READDATA, &t);
        curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, rewindBody);
        curl_easy_setopt(e, CURLOPT_SEEKDATA, &t);
    } else if (sendsBody) {
        // libcurl reads the bytes where they are: the request outlives its transfer.
        const std::size_t size = r.body ? r.body->size() : 0;
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body ? r.body->data() : "");
    }

    bool namesContentType = false;
    std::string line;
    for (const auto& h : r.headers) {
        namesContentType = namesContentType || equalsIgnoringCase(h.name, "Content-Type");
        line.assign(h.name);
        if (h.value.empty()) {
            line += ';';
        } else {
            line += ": ";
            line += h.value;
        }
        t.headerList = curl_slist_append(t.headerList, line.c_str());
    }
    t.headerList = curl_slist_append(t.headerList, "Expect:");
    if (sendsBody && !namesContentType)
        t.headerList = curl_slist_append(t.headerList, "Content-Type:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
}

// The outcome of a transfer that libcurl ended with `code`.
HttpResult resultOf(CURLcode code, Transfer& t) {
    const bool stoppedWithPrefix = code == CURLE_WRITE_ERROR && t.cutAtPrefix;
    if (code != CURLE_OK && !stoppedWithPrefix) return HttpResult::fail(transportError(code, t));
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    char* url = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url);
    t.response.status = static_cast<int>(status);
    if (url) t.response.url = url;
    return std::move(t.response);
}

HttpResult cancelledResult() {
    return HttpResult::fail(
        HttpTransportError(HttpTransportError::Kind::cancelled, "The request was cancelled"));
}

class Driver;

}  // namespace

// How other threads reach a driver: it lives on its own thread and may be gone.
struct DriverLink {
    std::mutex mutex;
    Driver* target = nullptr;
    // The client was destroyed: completions still to come are dropped.
    std::atomic<bool> closed{false};

    // Runs `work` on the driver's thread from its event loop, if the driver is still there.
    template <class Work>
    void post(Work work);
};

namespace {

// One client's transfers on one thread: a libcurl multi handle whose sockets and timer are
// watched by this thread's event loop.
class Driver : public QObject {
public:
    Driver() : link(std::make_shared<DriverLink>()), alive_(std::make_shared<bool>(true)) {
        multi_ = curl_multi_init();
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Driver::onSocket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Driver::onTimer);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
        link->target = this;
    }

    ~Driver() override {
        {
            std::lock_guard lock(link->mutex);
            link->target = nullptr;
        }
        *alive_ = false;
        // What still runs ends without completions.
        for (auto& t : active_) release(*t);
        active_.clear();
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, nullptr);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, nullptr);
        watches_.clear();
        for (CURL* e : pool_) curl_easy_cleanup(e);
        curl_multi_cleanup(multi_);
    }

    // Starts the transfer. Nothing completes inside this call: a transfer that ends at once
    // is delivered from the event loop.
    void start(std::unique_ptr<Transfer> owned) {
        Transfer& t = *owned;
        if (!pool_.empty()) {
            t.easy = pool_.back();
            pool_.pop_back();
            curl_easy_reset(t.easy);
        } else {
            t.easy = curl_easy_init();
        }
        configure(t);
        curl_easy_setopt(t.easy, CURLOPT_OPENSOCKETFUNCTION, &Driver::onOpen);
        curl_easy_setopt(t.easy, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(t.easy, CURLOPT_CLOSESOCKETFUNCTION, &Driver::onClose);
        curl_easy_setopt(t.easy, CURLOPT_CLOSESOCKETDATA, this);
        active_.push_back(std::move(owned));
        if (curl_multi_add_handle(multi_, t.easy) != CURLM_OK) {
            // Ends like a cancellation, from the event loop.
            if (t.request.bodySource) t.request.bodySource->detach();
            t.call->cancelled = true;
            QTimer::singleShot(0, this, [this] { sweepCancelled(); });
            return;
        }
        // The first step is taken at once (the request goes out without waiting for a turn
        // of the event loop); whatever ended meanwhile is delivered from the loop.
        int running = 0;
        curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
        if (t.request.bodySource) pushBody(t);
        drainDone();
        if (!done_.empty() && !deliveryPosted_) {
            deliveryPosted_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    deliveryPosted_ = false;
                    collectDone();
                },
                Qt::QueuedConnection);
        }
    }

    // A body written while it is sent goes on out from here as long as the connection takes
    // it at once (its writing then overlaps the receiver's reading), and is detached before
    // `send` returns.
    void pushBody(Transfer& t) {
        const auto size = static_cast<curl_off_t>(t.request.bodySource->size());
        curl_off_t sent = -1;
        for (;;) {
            curl_off_t now = 0;
            curl_easy_getinfo(t.easy, CURLINFO_SIZE_UPLOAD_T, &now);
            if (now == sent || now >= size || t.socket == CURL_SOCKET_BAD) break;
            sent = now;
            int running = 0;
            curl_multi_socket_action(multi_, t.socket, CURL_CSELECT_OUT, &running);
        }
        t.request.bodySource->detach();
    }

    // Ends the transfers whose calls were cancelled.
    void sweepCancelled() {
        std::vector<std::unique_ptr<Transfer>> ended;
        for (auto it = active_.begin(); it != active_.end();) {
            if (!(*it)->call->cancelled) {
                ++it;
                continue;
            }
            release(**it);
            ended.push_back(std::move(*it));
            it = active_.erase(it);
        }
        deliver(ended, [](Transfer&) { return cancelledResult(); });
    }

    const std::shared_ptr<DriverLink> link;

private:
    struct Watch {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
        bool wantsRead = false;
        // A connection's socket, opened and closed through this driver.
        bool connection = false;
    };

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* user, void*) {
        static_cast<Driver*>(user)->watch(socket, what);
        Transfer* t = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &t);
        if (t) t->socket = what == CURL_POLL_REMOVE ? CURL_SOCKET_BAD : socket;
        return 0;
    }

    static int onTimer(CURLM*, long timeoutMs, void* user) {
        auto* d = static_cast<Driver*>(user);
        if (timeoutMs < 0)
            d->timer_.stop();
        else
            d->timer_.start(static_cast<int>(std::min<long>(timeoutMs, INT32_MAX)));
        return 0;
    }

    static curl_socket_t onOpen(void* user, curlsocktype, curl_sockaddr* address) {
        const curl_socket_t socket = ::socket(address->family, address->socktype, address->protocol);
        if (socket != CURL_SOCKET_BAD) static_cast<Driver*>(user)->watches_[socket].connection = true;
        return socket;
    }

    static int onClose(void* user, curl_socket_t socket) {
        static_cast<Driver*>(user)->forget(socket);
        return ::close(socket);
    }

    // Watches `socket` for what libcurl waits on. Notifiers are kept per socket number. A
    // connection's read watch stays on between its transfers (it is switched off before
    // the socket closes, or when it wakes unwanted): each switch costs the event loop a
    // wake-up of its own.
    void watch(curl_socket_t socket, int what) {
        Watch& w = watches_[socket];
        const bool reading = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool writing = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        w.wantsRead = reading;
        if (reading || !w.connection) enable(w.read, socket, QSocketNotifier::Read, reading);
        enable(w.write, socket, QSocketNotifier::Write, writing);
    }

    void forget(curl_socket_t socket) {
        const auto it = watches_.find(socket);
        if (it == watches_.end()) return;
        Watch& w = it->second;
        if (w.read) w.read->setEnabled(false);
        if (w.write) w.write->setEnabled(false);
        w.wantsRead = false;
        w.connection = false;
    }

    void enable(std::unique_ptr<QSocketNotifier>& notifier, curl_socket_t socket,
                QSocketNotifier::Type type, bool on) {
        if (!notifier) {
            if (!on) return;
            notifier = std::make_unique<QSocketNotifier>(socket, type);
            if (type == QSocketNotifier::Read) {
                QObject::connect(notifier.get(), &QSocketNotifier::activated, this, [this, socket] {
                    Watch& w = watches_[socket];
                    if (w.wantsRead) return act(socket, CURL_CSELECT_IN);
                    w.read->setEnabled(false);  // an idle connection closed by its server
                });
            } else {
                QObject::connect(notifier.get(), &QSocketNotifier::activated, this,
                                 [this, socket] { act(socket, CURL_CSELECT_OUT); });
            }
        }
        if (notifier->isEnabled() != on) notifier->setEnabled(on);
    }

    void act(curl_socket_t socket, int events) {
        int running = 0;
        curl_multi_socket_action(multi_, socket, events, &running);
        collectDone();
    }

    void release(Transfer& t) {
        if (t.easy) {
            curl_multi_remove_handle(multi_, t.easy);
            // A pooled handle names no transfer.
            curl_easy_setopt(t.easy, CURLOPT_PRIVATE, nullptr);
            pool_.push_back(t.easy);
            t.easy = nullptr;
        }
        curl_slist_free_all(t.headerList);
        t.headerList = nullptr;
    }

    // Takes the ended transfers off libcurl's list, reading their results.
    void drainDone() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            const auto it = std::find_if(active_.begin(), active_.end(),
                                         [t](const auto& a) { return a.get() == t; });
            if (it == active_.end()) continue;
            std::unique_ptr<Transfer> ended = std::move(*it);
            active_.erase(it);
            doneResults_.push_back(resultOf(msg->data.result, *ended));
            release(*ended);
            done_.push_back(std::move(ended));
        }
    }

    void collectDone() {
        drainDone();
        if (done_.empty()) return;
        // Every answer is read before any completion runs: a completion may start, cancel or
        // wait on other transfers of this driver, or destroy it.
        std::vector<std::unique_ptr<Transfer>> ended = std::move(done_);
        std::vector<HttpResult> results = std::move(doneResults_);
        done_.clear();
        doneResults_.clear();
        std::size_t i = 0;
        deliver(ended, [&](Transfer&) { return std::move(results[i++]); });
    }

    // Marks each transfer finished and hands it its result, as long as this driver, the
    // client and the transfer's context are still there.
    template <class ResultOf>
    void deliver(std::vector<std::unique_ptr<Transfer>>& ended, ResultOf&& resultFor) {
        const std::shared_ptr<bool> alive = alive_;
        const std::shared_ptr<DriverLink> keep = link;
        for (auto& t : ended) {
            HttpResult result = resultFor(*t);
            t->call->finished = true;
            QObject::disconnect(t->contextWatch);
            if (!*alive || keep->closed) continue;
            if (t->hasContext && !t->context) continue;
            if (t->completion) t->completion(std::move(result));
        }
    }

    CURLM* multi_ = nullptr;
    QTimer timer_;
    std::unordered_map<curl_socket_t, Watch> watches_;
    std::vector<std::unique_ptr<Transfer>> active_;
    std::vector<CURL*> pool_;
    // Ended, read and not yet delivered.
    std::vector<std::unique_ptr<Transfer>> done_;
    std::vector<HttpResult> doneResults_;
    bool deliveryPosted_ = false;
    const std::shared_ptr<bool> alive_;
};

std::atomic<std::uint64_t> nextClientNumber{1};

// This thread's drivers, one per client that sent from it; they end with the thread.
struct ThreadDrivers {
    std::vector<std::pair<std::uint64_t, std::unique_ptr<Driver>>> drivers;
    bool endsWithThread = false;

    void add(std::uint64_t client, std::unique_ptr<Driver> driver) {
        if (!endsWithThread) {
            endsWithThread = true;
            // A QThread's drivers end while its event loop still can let go of their
            // sockets and timer, before the thread's own storage goes.
            QThread* thread = QThread::currentThread();
            if (QCoreApplication* app = QCoreApplication::instance();
                thread && (!app || app->thread() != thread))
                QObject::connect(thread, &QThread::finished, thread, &ThreadDrivers::endHere,
                                 Qt::DirectConnection);
        }
        drivers.emplace_back(client, std::move(driver));
    }
    static void endHere();

    Driver* find(std::uint64_t client) {
        for (auto& [number, d] : drivers)
            if (number == client) return d.get();
        return nullptr;
    }
    // Destroys the client's driver, and with it the transfers still running.
    void drop(std::uint64_t client) {
        for (auto it = drivers.begin(); it != drivers.end(); ++it) {
            if (it->first != client) continue;
            std::unique_ptr<Driver> gone = std::move(it->second);
            drivers.erase(it);
            return;
        }
    }
};

ThreadDrivers& threadDrivers() {
    thread_local ThreadDrivers drivers;
    return drivers;
}

void ThreadDrivers::endHere() {
    std::vector<std::pair<std::uint64_t, std::unique_ptr<Driver>>> ending;
    ending.swap(threadDrivers().drivers);
}

}  // namespace

template <class Work>
void DriverLink::post(Work work) {
    std::lock_guard lock(mutex);
    if (target) QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
}

struct HttpClient::Core {
    const std::uint64_t number = nextClientNumber++;
    std::mutex mutex;
    // The drivers of every thread this client sent from.
    std::vector<std::shared_ptr<DriverLink>> links;

    Driver& driverHere() {
        ThreadDrivers& here = threadDrivers();
        if (Driver* d = here.find(number)) return *d;
        auto made = std::make_unique<Driver>();
        Driver& d = *made;
        here.add(number, std::move(made));
        std::lock_guard lock(mutex);
        std::erase_if(links, [](const auto& l) {
            std::lock_guard targetLock(l->mutex);
            return l->target == nullptr;
        });
        links.push_back(d.link);
        return d;
    }
};

void HttpCall::cancel() {
    if (!state_) return;
    state_->cancelled = true;
    if (state_->driver) state_->driver->post([link = state_->driver] {
            if (link->target) link->target->sweepCancelled();
        });
}

bool HttpCall::isFinished() const {
    return state_ && state_->finished;
}

HttpClient::HttpClient() : core_(std::make_shared<Core>()) {
    initCurlOnce();
}

HttpClient::~HttpClient() {
    std::vector<std::shared_ptr<DriverLink>> links;
    {
        std::lock_guard lock(core_->mutex);
        links.swap(core_->links);
    }
    for (const auto& l : links) {
        l->closed = true;
        // Another thread's driver ends there, from its event loop (or with the thread).
        l->post([number = core_->number] { threadDrivers().drop(number); });
    }
    threadDrivers().drop(core_->number);
}

HttpClient& HttpClient::shared() {
    static HttpClient* const client = new HttpClient;
    return *client;
}

HttpCall HttpClient::send(HttpRequest request, QObject* context, Completion completion) {
    Driver& driver = core_->driverHere();
    auto state = std::make_shared<HttpCall::State>();
    state->driver = driver.link;
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->call = state;
    t->completion = std::move(completion);
    if (context) {
        // A context that goes away first cancels the transfer; its completion is then dropped.
        t->context = context;
        t->hasContext = true;
        std::weak_ptr<HttpCall::State> weak = state;
        t->contextWatch = QObject::connect(context, &QObject::destroyed, [weak] {
            if (auto s = weak.lock()) HttpCall(s).cancel();
        });
    }
    driver.start(std::move(t));
    return HttpCall(std::move(state));
}

HttpResult HttpClient::perform(HttpRequest request) {
    Transfer t;
    t.request = std::move(request);
    t.easy = curl_easy_init();
    configure(t);
    const CURLcode code = curl_easy_perform(t.easy);
    if (t.request.bodySource) t.request.bodySource->detach();
    HttpResult result = resultOf(code, t);
    curl_slist_free_all(t.headerList);
    curl_easy_cleanup(t.easy);
    return result;
}

}  // namespace pelmora
