#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <future>
#include <list>
#include <mutex>
#include <thread>

#include <QMetaObject>
#include <QObject>
#include <QPointer>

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

// The object of a thread that receives its completions. It lives as long as its thread; the
// link lets the transfer thread know whether it still can post to it.
struct RelayLink {
    std::mutex mutex;
    QObject* target = nullptr;
};

class ThreadRelay {
public:
    ThreadRelay() : link(std::make_shared<RelayLink>()) { link->target = &object; }
    ~ThreadRelay() {
        std::lock_guard lock(link->mutex);
        link->target = nullptr;
    }
    QObject object;
    std::shared_ptr<RelayLink> link;
};

std::shared_ptr<RelayLink> currentThreadRelay() {
    thread_local ThreadRelay relay;
    return relay.link;
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& h : headers)
        if (equalsIgnoringCase(h.name, name)) return h.value;
    return std::nullopt;
}

struct HttpCall::State {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    std::weak_ptr<HttpClient::Core> core;
};

namespace {

struct Transfer {
    HttpRequest request;
    std::shared_ptr<HttpCall::State> call;
    // Runs on the transfer thread with the result.
    std::function<void(HttpResult)> finish;

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpResponse response;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->response.body.size() + n > t->request.maxAnswerBytes) {
        t->tooLarge = true;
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

HttpTransportError transportError(CURLcode code, const Transfer& t) {
    using Kind = HttpTransportError::Kind;
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return {Kind::tooLarge,
                "The answer is larger than " + std::to_string(t.request.maxAnswerBytes) + " bytes"};
    const std::string text = t.errorText[0] ? std::string(t.errorText) : curl_easy_strerror(code);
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

}  // namespace

struct HttpClient::Core {
    Core() {
        initCurlOnce();
        multi = curl_multi_init();
    }
    ~Core() {
        for (CURL* e : pool) curl_easy_cleanup(e);
        curl_multi_cleanup(multi);
    }

    void wake() { curl_multi_wakeup(multi); }
    void enqueue(std::unique_ptr<Transfer> t) {
        {
            std::lock_guard lock(mutex);
            incoming.push_back(std::move(t));
        }
        wake();
    }

    void run();
    void start(std::unique_ptr<Transfer> t);
    void complete(Transfer& t, HttpResult result);
    void release(Transfer& t);

    CURLM* multi = nullptr;
    std::mutex mutex;
    std::vector<std::unique_ptr<Transfer>> incoming;
    bool stopping = false;
    std::thread thread;

    // Transfer thread only.
    std::list<std::unique_ptr<Transfer>> active;
    std::vector<CURL*> pool;
};

void HttpClient::Core::start(std::unique_ptr<Transfer> owned) {
    Transfer& t = *owned;
    if (t.call->cancelled) {
        complete(t, HttpResult::fail(HttpTransportError(HttpTransportError::Kind::cancelled,
                                                        "The request was cancelled")));
        return;
    }
    if (!pool.empty()) {
        t.easy = pool.back();
        pool.pop_back();
        curl_easy_reset(t.easy);
    } else {
        t.easy = curl_easy_init();
    }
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
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxAnswerBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);

    // GET and POST go through libcurl's own verbs, so a 303 turns a POST into a GET as
    // browsers do; other methods are named as given and keep their body.
    bool sendsBody = r.body.has_value();
    if (r.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        sendsBody = false;
    } else if (r.method == "GET" && !r.body) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        if (r.method == "POST") sendsBody = true;  // libcurl's POST always has a length
        if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }
    if (sendsBody) {
        const std::string& body = r.body ? *r.body : std::string();
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body ? r.body->data() : "");
    }

    bool namesContentType = false;
    for (const auto& h : r.headers) {
        namesContentType = namesContentType || equalsIgnoringCase(h.name, "Content-Type");
        const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
        t.headerList = curl_slist_append(t.headerList, line.c_str());
    }
    t.headerList = curl_slist_append(t.headerList, "Expect:");
    if (sendsBody && !namesContentType)
        t.headerList = curl_slist_append(t.headerList, "Content-Type:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

    curl_multi_add_handle(multi, e);
    active.push_back(std::move(owned));
}

void HttpClient::Core::release(Transfer& t) {
    if (t.easy) {
        curl_multi_remove_handle(multi, t.easy);
        pool.push_back(t.easy);
        t.easy = nullptr;
    }
    curl_slist_free_all(t.headerList);
    t.headerList = nullptr;
}

void HttpClient::Core::complete(Transfer& t, HttpResult result) {
    t.call->finished = true;
    if (t.finish) t.finish(std::move(result));
}

void HttpClient::Core::run() {
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> arrived;
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            arrived.swap(incoming);
        }
        for (auto& t : arrived) start(std::move(t));

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            const CURLcode code = msg->data.result;
            auto it = std::find_if(active.begin(), active.end(),
                                   [t](const auto& a) { return a.get() == t; });
            if (it == active.end()) continue;
            std::unique_ptr<Transfer> done = std::move(*it);
            active.erase(it);
            if (code == CURLE_OK) {
                long status = 0;
                curl_easy_getinfo(done->easy, CURLINFO_RESPONSE_CODE, &status);
                char* url = nullptr;
                curl_easy_getinfo(done->easy, CURLINFO_EFFECTIVE_URL, &url);
                done->response.status = static_cast<int>(status);
                if (url) done->response.url = url;
                release(*done);
                complete(*done, std::move(done->response));
            } else {
                HttpTransportError error = transportError(code, *done);
                release(*done);
                complete(*done, HttpResult::fail(std::move(error)));
            }
        }
        for (auto it = active.begin(); it != active.end();) {
            if (!(*it)->call->cancelled) {
                ++it;
                continue;
            }
            std::unique_ptr<Transfer> done = std::move(*it);
            it = active.erase(it);
            release(*done);
            complete(*done, HttpResult::fail(HttpTransportError(HttpTransportError::Kind::cancelled,
                                                                "The request was cancelled")));
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Stopping: what still runs ends without completions.
    for (auto& t : active) release(*t);
    active.clear();
}

void HttpCall::cancel() {
    if (!state_) return;
    state_->cancelled = true;
    if (auto core = state_->core.lock()) core->wake();
}

bool HttpCall::isFinished() const {
    return state_ && state_->finished;
}

HttpClient::HttpClient() : core_(std::make_shared<Core>()) {
    core_->thread = std::thread([core = core_.get()] { core->run(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard lock(core_->mutex);
        core_->stopping = true;
    }
    core_->wake();
    core_->thread.join();
    core_->incoming.clear();
}

HttpClient& HttpClient::shared() {
    static HttpClient* const client = new HttpClient;
    return *client;
}

HttpCall HttpClient::send(HttpRequest request, QObject* context, Completion completion) {
    auto state = std::make_shared<HttpCall::State>();
    state->core = core_;
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->call = state;

    // A context that goes away first cancels the transfer; its completion is then dropped.
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    auto watch = std::make_shared<QMetaObject::Connection>();
    if (context) {
        std::weak_ptr<HttpCall::State> weak = state;
        *watch = QObject::connect(context, &QObject::destroyed, [weak] {
            if (auto s = weak.lock()) HttpCall(s).cancel();
        });
    }
    t->finish = [link = currentThreadRelay(), guard, hasContext, watch,
                 completion = std::move(completion)](HttpResult result) {
        std::lock_guard lock(link->mutex);
        if (!link->target) return;
        QMetaObject::invokeMethod(
            link->target,
            [guard, hasContext, watch, completion, result] {
                QObject::disconnect(*watch);
                if (hasContext && !guard) return;
                if (completion) completion(result);
            },
            Qt::QueuedConnection);
    };
    core_->enqueue(std::move(t));
    return HttpCall(std::move(state));
}

HttpResult HttpClient::perform(HttpRequest request) {
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->call = std::make_shared<HttpCall::State>();
    std::promise<HttpResult> promise;
    std::future<HttpResult> future = promise.get_future();
    t->finish = [&promise](HttpResult result) { promise.set_value(std::move(result)); };
    core_->enqueue(std::move(t));
    return future.get();
}

}  // namespace pelmora
