#include "agent/AgentBridge.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <system_error>
#include <vector>

#include <QCoreApplication>

#include "agent/AgentTools.h"
#include "agent/JsonText.h"
#include "agent/ToolTable.h"
#include "appmodel/AppModel.h"
#include "editor/ChangeBatch.h"
#include "platform/defaults/UserDefaults.h"

namespace pelmora {

// Main thread only.
struct AgentBridge::RunningCalls {
    std::multimap<std::string, std::weak_ptr<Cancellation>> byId;

    void cancel(const std::string& idText) {
        auto [from, to] = byId.equal_range(idText);
        for (auto it = from; it != to; ++it)
            if (auto cancellation = it->second.lock()) cancellation->cancel();
    }
};

namespace {

using Request = LocalHTTPServer::Request;
using Response = LocalHTTPServer::Response;

const std::map<std::string, std::string> jsonHeaders{{"Content-Type", "application/json"}};

Response jsonResponse(int status, const Json& body) {
    return {status, jsonHeaders, writeCompactJSON(body).value_or("")};
}

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// {"id":…,"jsonrpc":"2.0","result":…}: keys in sorted order, as every reply is written.
std::string resultEnvelope(const std::string& idText, const std::string& resultText) {
    std::string out;
    out.reserve(resultText.size() + idText.size() + 32);
    out += "{\"id\":";
    out += idText;
    out += ",\"jsonrpc\":\"2.0\",\"result\":";
    out += resultText;
    out += '}';
    return out;
}

std::string errorEnvelope(const std::string& idText, int code, const std::string& message) {
    const Json error = {{"code", code}, {"message", message}};
    return "{\"error\":" + writeCompactJSON(error).value_or("{}") + ",\"id\":" + idText +
           ",\"jsonrpc\":\"2.0\"}";
}

// A result that cannot be written (text that is not UTF-8) is answered with an internal error,
// never with an empty reply that would leave the client waiting.
std::string replyWith(const std::string& idText, const Json& result) {
    if (auto text = writeCompactJSON(result)) return resultEnvelope(idText, *text);
    return errorEnvelope(idText, -32603, "Internal error");
}

Response parseError() {
    return jsonResponse(200, {{"jsonrpc", "2.0"},
                              {"id", nullptr},
                              {"error", {{"code", -32700}, {"message", "Parse error"}}}});
}

bool isLoopbackName(std::string_view host) {
    std::string lower(host);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower == "127.0.0.1" || lower == "localhost" || lower == "[::1]";
}

// "name" or "name:port" (a bracketed IPv6 name keeps its brackets); none when malformed.
std::optional<std::pair<std::string_view, std::string_view>> splitAuthority(
    std::string_view authority) {
    std::size_t nameEnd = authority.size();
    if (authority.starts_with("[")) {
        nameEnd = authority.find(']');
        if (nameEnd == std::string_view::npos) return std::nullopt;
        ++nameEnd;
    } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
        nameEnd = colon;
    }
    std::string_view name = authority.substr(0, nameEnd);
    std::string_view rest = authority.substr(nameEnd);
    if (rest.empty()) return std::pair{name, std::string_view()};
    if (rest.front() != ':' || rest.size() == 1) return std::nullopt;
    rest.remove_prefix(1);
    for (char c : rest)
        if (c < '0' || c > '9') return std::nullopt;
    return std::pair{name, rest};
}

// A page of this machine (or a document without an origin, "null") may call; another site may
// not, even through a name that resolves here.
bool isAllowedOrigin(std::string_view origin) {
    if (origin == "null") return true;
    for (std::string_view scheme : {"http://", "https://"}) {
        if (!origin.starts_with(scheme)) continue;
        auto authority = splitAuthority(origin.substr(scheme.size()));
        return authority && isLoopbackName(authority->first);
    }
    return false;
}

// The name the client asked for must be this machine's, and a port, when given, ours.
bool isAllowedHost(std::string_view host, std::uint16_t port) {
    auto authority = splitAuthority(host);
    if (!authority || !isLoopbackName(authority->first)) return false;
    return authority->second.empty() || port == 0 ||
           authority->second == std::to_string(port);
}

bool isSupportedProtocolVersion(std::string_view version) {
    for (std::string_view supported : AgentBridge::supportedProtocolVersions)
        if (version == supported) return true;
    return false;
}

// The newest version we speak (the versions are dates, which sort as text).
std::string latestProtocolVersion() {
    std::string_view latest;
    for (std::string_view supported : AgentBridge::supportedProtocolVersions)
        if (supported > latest) latest = supported;
    return std::string(latest);
}

// Whether the body holds an initialize request, which may come before any version is agreed.
bool opensSession(const Json& body) {
    auto isInitialize = [](const Json& message) {
        const auto method = message.find("method");
        return method != message.end() && method->is_string() && *method == "initialize";
    };
    if (body.is_object()) return isInitialize(body);
    for (const Json& message : body)
        if (message.is_object() && isInitialize(message)) return true;
    return false;
}

std::string executableFolder() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : exe.parent_path().string();
}

std::string jsonQuoted(const std::string& text) {
    // JSON string escaping; a plain path or token comes out unchanged.
    return Json(text).dump();
}

}  // namespace

std::optional<std::uint16_t> McpEnvironment::parsePort(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string_view s = *text;
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    } else if (!s.empty() && s.front() == '-') {
        s.remove_prefix(1);
        if (s.empty()) return std::nullopt;
        for (char c : s)
            if (c != '0') return std::nullopt;
        return 0;
    }
    if (s.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

const McpEnvironment& McpEnvironment::process() {
    static const McpEnvironment environment{
        parsePort(environmentValue("PELMORA_MCP_PORT")),
        environmentValue("PELMORA_MCP_TOKEN"),
    };
    return environment;
}

AgentBridge::AgentBridge(AppModel& app, const ToolTable& tools, McpEnvironment environment,
                         UserDefaults& defaults, QObject* parent)
    : QObject(parent),
      app_(app),
      tools_(tools),
      environment_(std::move(environment)),
      token_(environment_.token, defaults),
      bridgeProgram_(executableFolder() + "/pelmora-mcp"),
      runningCalls_(std::make_shared<RunningCalls>()) {}

AgentBridge::~AgentBridge() {
    if (server_) server_->stop();
}

AgentBridge& AgentBridge::shared() {
    // Lives as long as the process, like the model and the table it serves.
    static AgentBridge* const bridge =
        new AgentBridge(AppModel::shared(), AgentTools::allTools(), McpEnvironment::process(),
                        UserDefaults::standard());
    return *bridge;
}

int AgentBridge::settingPort() const {
    const int setting = app_.getSettings().mcpPort();
    return setting >= 0 && setting <= 65535 ? setting : defaultPort;
}

int AgentBridge::chosenPort() const {
    return environment_.port ? *environment_.port : settingPort();
}

std::string AgentBridge::endpointURL() const {
    const int shown = port_ != 0 ? port_ : settingPort();
    return "http://127.0.0.1:" + std::to_string(shown) + "/mcp";
}

std::string AgentBridge::makeCommandSetupText() {
    return "claude mcp add --transport http pelmora " + endpointURL() +
           " --header \"Authorization: Bearer " + token() + "\"";
}

std::string AgentBridge::makeJSONSetupText() {
    return "{\n"
           "  \"mcpServers\": {\n"
           "    \"pelmora\": {\n"
           "      \"command\": " +
           jsonQuoted(bridgeProgram_) +
           ",\n"
           "      \"env\": { \"PELMORA_MCP_URL\": " +
           jsonQuoted(endpointURL()) + ", \"PELMORA_MCP_TOKEN\": " + jsonQuoted(token()) +
           " }\n"
           "    }\n"
           "  }\n"
           "}";
}

void AgentBridge::startIfEnabled() {
    if (app_.getSettings().mcpEnabled() || environment_.port) start();
}

void AgentBridge::start() {
    if (running_) return;
    const std::string token = token_.get();
    const int port = chosenPort();
    auto watch = alive_.watch();
    // Runs on a worker of the HTTP server: it only hands the request to the main thread and
    // waits there for the reply. The bridge is looked at only on the main thread, after asking
    // whether it still exists.
    auto handler = [watch, this, token](Request request) -> Response {
        auto reply = std::make_shared<std::promise<Response>>();
        std::future<Response> answer = reply->get_future();
        runOnMain([watch, this, token, reply, request = std::move(request)]() mutable {
            if (!watch.isAlive()) {
                reply->set_value(jsonResponse(503, {{"error", "stopped"}}));
                return;
            }
            // The request's work stops when its client closes the connection.
            auto cancellation = std::make_shared<Cancellation>(request.peerGone);
            // The views follow once for all the calls that run in this turn.
            const ChangeBatch batch;
            startTask(
                handleRequest(std::move(request), token),
                std::function<void(TaskResult<Response>)>([reply](TaskResult<Response> outcome) {
                    if (outcome.failed())
                        reply->set_value(Response{500, jsonHeaders, {}});
                    else
                        reply->set_value(outcome.get());
                }),
                std::move(cancellation));
        });
        // Without a main thread to take the work the promise is dropped: the server then
        // answers 500.
        return answer.get();
    };
    // The port is known once bound; a request checked before that is judged by name alone.
    auto boundPort = std::make_shared<std::atomic<std::uint16_t>>(0);
    auto check = [token, boundPort](const Request& head, std::size_t declaredLength) {
        return checkHead(head, declaredLength, token, boundPort->load());
    };
    auto server =
        std::make_unique<LocalHTTPServer>(std::move(handler), LocalHTTPServer::Limits{}, check);
    std::uint16_t bound = 0;
    try {
        bound = server->start(port);
    } catch (const std::exception&) {
        app_.showToast("MCP server: port " + std::to_string(port) + " is busy",
                       Toast::Style::error);
        return;
    }
    boundPort->store(bound);
    server_ = std::move(server);
    if (bound != port_) {
        port_ = bound;
        emit portChanged();
    }
    setRunning(true);
}

void AgentBridge::stop() {
    if (server_) server_->stop();
    server_.reset();
    setRunning(false);
}

void AgentBridge::setRunning(bool running) {
    if (running == running_) return;
    running_ = running;
    emit runningChanged();
}

void AgentBridge::setLastCall(std::string name) {
    lastCall_ = std::move(name);
    emit lastCallChanged();
}

std::optional<Response> AgentBridge::checkHead(const Request& head, std::size_t declaredLength,
                                               const std::string& token, std::uint16_t port) {
    if (head.path != "/mcp") return jsonResponse(404, {{"error", "not found"}});

    const auto origin = head.headers.find("origin");
    const auto host = head.headers.find("host");
    if ((origin != head.headers.end() && !isAllowedOrigin(origin->second)) ||
        (host != head.headers.end() && !isAllowedHost(host->second, port)))
        return jsonResponse(403, {{"error", "forbidden"}});

    auto authorization = head.headers.find("authorization");
    if (authorization == head.headers.end() ||
        !McpToken::matches(authorization->second, "Bearer " + token) || token.empty())
        return jsonResponse(401, {{"error", "unauthorized"}});

    if (head.method != "POST") return Response{405, {{"Allow", "POST"}}, {}};
    if (declaredLength > maxBodySize) return jsonResponse(413, {{"error", "request too large"}});
    return std::nullopt;
}

Task<Response> AgentBridge::handleRequest(Request request, std::string token) {
    if (auto refusal = checkHead(request, request.body.size(), token, port_))
        co_return std::move(*refusal);

    // Depth-limited: nothing recursive ever walks a body nested deeper than the limit.
    std::optional<Json> parsed = json::tryParse(request.body);
    std::string().swap(request.body);
    if (!parsed || !(parsed->is_array() || parsed->is_object())) co_return parseError();
    Json body = std::move(*parsed);

    // Past initialization a client names the version it speaks; one we do not is refused.
    if (auto version = request.headers.find("mcp-protocol-version");
        version != request.headers.end() && !isSupportedProtocolVersion(version->second) &&
        !opensSession(body))
        co_return jsonResponse(
            400, {{"jsonrpc", "2.0"},
                  {"id", nullptr},
                  {"error",
                   {{"code", -32000}, {"message", "Bad Request: Unsupported protocol version"}}}});

    if (body.is_object()) {
        std::optional<std::string> reply = co_await handleMessage(std::move(body));
        if (!reply) co_return Response{202, jsonHeaders, {}};
        co_return Response{200, jsonHeaders, std::move(*reply)};
    }

    for (const Json& element : body)
        if (!element.is_object()) co_return jsonResponse(400, {{"error", "bad request"}});

    auto watch = alive_.watch();
    std::vector<std::string> replies;
    for (Json& element : body) {
        // The bridge may have gone while an earlier message's tool was suspended.
        if (!watch.isAlive()) break;
        if (auto reply = co_await handleMessage(std::move(element))) replies.push_back(*reply);
    }
    if (replies.empty()) co_return Response{202, jsonHeaders, {}};
    std::string text = "[";
    for (std::size_t i = 0; i < replies.size(); ++i) {
        if (i) text += ',';
        text += replies[i];
    }
    text += ']';
    co_return Response{200, jsonHeaders, std::move(text)};
}

Task<std::optional<std::string>> AgentBridge::handleMessage(Json message) {
    if (!message.is_object()) co_return std::nullopt;
    if (!message.contains("id")) {
        // A client that gives up on a call says so; the call stops where it can (an export).
        const auto method = message.find("method");
        const auto params = message.find("params");
        if (method != message.end() && *method == "notifications/cancelled" &&
            params != message.end() && params->is_object() && params->contains("requestId"))
            runningCalls_->cancel(writeCompactJSON((*params)["requestId"]).value_or("null"));
        co_return std::nullopt;
    }
    const std::string idText = writeCompactJSON(message["id"]).value_or("null");
    const Json* method = &message["method"];
    const std::string name = method->is_string() ? method->get<std::string>() : std::string();
    const Json* params =
        message.contains("params") && message["params"].is_object() ? &message["params"] : nullptr;

    if (name == "initialize") {
        // A version we speak is echoed; for any other the answer names the newest we speak,
        // as the lifecycle asks, so that the client's later requests, which carry the agreed
        // version, are not refused.
        std::string version(defaultProtocolVersion);
        if (params && params->contains("protocolVersion") &&
            (*params)["protocolVersion"].is_string()) {
            version = (*params)["protocolVersion"].get<std::string>();
            if (!isSupportedProtocolVersion(version)) version = latestProtocolVersion();
        }
        QString appVersion = QCoreApplication::applicationVersion();
        const Json result = {{"protocolVersion", version},
                             {"capabilities", {{"tools", {{"listChanged", false}}}}},
                             {"serverInfo",
                              {{"name", "pelmora"},
                               {"title", "Pelmora"},
                               {"version", appVersion.isEmpty() ? std::string(fallbackVersion)
                                                                : appVersion.toStdString()}}},
                             {"instructions", instructions()}};
        co_return replyWith(idText, result);
    }
    if (name == "ping") co_return resultEnvelope(idText, "{}");
    if (name == "tools/list") co_return resultEnvelope(idText, tools_.toolsListResult());
    if (name == "tools/call") {
        std::string toolName;
        Json arguments = Json::object();
        if (params) {
            if (params->contains("name") && (*params)["name"].is_string())
                toolName = (*params)["name"].get<std::string>();
            if (params->contains("arguments") && (*params)["arguments"].is_object())
                arguments = std::move((*params)["arguments"]);
        }
        setLastCall(toolName);
        const AgentTool* tool = tools_.find(toolName);
        if (!tool)
            co_return replyWith(idText, AgentTools::errorContent("Unknown tool " + toolName));

        // Cancelled with the request (its client went away) or by notifications/cancelled.
        std::shared_ptr<Cancellation> request = co_await currentCancellation();
        auto cancellation = std::make_shared<Cancellation>(request);
        const std::shared_ptr<RunningCalls> running = runningCalls_;
        const auto entry = running->byId.emplace(idText, cancellation);

        // From here on nothing of the bridge is used: it may be gone when the tool resumes.
        std::optional<ToolOutput> output;
        std::string failure;
        try {
            output = co_await AgentTools::callTool(*tool, std::move(arguments))
                         .cancelledBy(cancellation);
        } catch (...) {
            failure = AgentTools::describeFailure(std::current_exception());
        }
        running->byId.erase(entry);
        co_return replyWith(
            idText, output ? AgentTools::toolContent(*output) : AgentTools::errorContent(failure));
    }
    co_return errorEnvelope(idText, -32601, "Method not found: " + name);
}

}  // namespace pelmora
