#include "agent/AgentBridge.h"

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
#include "platform/defaults/UserDefaults.h"

namespace pelmora {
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
      bridgeProgram_(executableFolder() + "/pelmora-mcp") {}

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
            startTask(
                handleRequest(std::move(request), token),
                std::function<void(TaskResult<Response>)>([reply](TaskResult<Response> outcome) {
                    if (outcome.failed())
                        reply->set_value(Response{500, jsonHeaders, {}});
                    else
                        reply->set_value(outcome.get());
                }));
        });
        // Without a main thread to take the work the promise is dropped: the server then
        // answers 500.
        return answer.get();
    };
    auto server = std::make_unique<LocalHTTPServer>(std::move(handler));
    std::uint16_t bound = 0;
    try {
        bound = server->start(port);
    } catch (const std::exception&) {
        app_.showToast("MCP server: port " + std::to_string(port) + " is busy",
                       Toast::Style::error);
        return;
    }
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

Task<Response> AgentBridge::handleRequest(Request request, std::string token) {
    if (request.path != "/mcp") co_return jsonResponse(404, {{"error", "not found"}});

    auto authorization = request.headers.find("authorization");
    if (authorization == request.headers.end() ||
        !McpToken::matches(authorization->second, "Bearer " + token) || token.empty())
        co_return jsonResponse(401, {{"error", "unauthorized"}});

    if (request.method != "POST") co_return Response{405, {{"Allow", "POST"}}, {}};

    Json body = Json::parse(request.body, nullptr, /*allow_exceptions=*/false);
    if (body.is_discarded() || !(body.is_array() || body.is_object()))
        co_return jsonResponse(200, {{"jsonrpc", "2.0"},
                                     {"id", nullptr},
                                     {"error", {{"code", -32700}, {"message", "Parse error"}}}});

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
    if (!message.is_object() || !message.contains("id")) co_return std::nullopt;
    const std::string idText = writeCompactJSON(message["id"]).value_or("null");
    const Json* method = &message["method"];
    const std::string name = method->is_string() ? method->get<std::string>() : std::string();
    const Json* params =
        message.contains("params") && message["params"].is_object() ? &message["params"] : nullptr;

    if (name == "initialize") {
        std::string version(defaultProtocolVersion);
        if (params && params->contains("protocolVersion") &&
            (*params)["protocolVersion"].is_string())
            version = (*params)["protocolVersion"].get<std::string>();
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

        // From here on nothing of the bridge is used: it may be gone when the tool resumes.
        std::optional<ToolOutput> output;
        std::string failure;
        try {
            output = co_await AgentTools::callTool(*tool, std::move(arguments));
        } catch (...) {
            failure = AgentTools::describeFailure(std::current_exception());
        }
        co_return replyWith(
            idText, output ? AgentTools::toolContent(*output) : AgentTools::errorContent(failure));
    }
    co_return errorEnvelope(idText, -32601, "Method not found: " + name);
}

}  // namespace pelmora
