#pragma once
// The MCP server: the whole tool table offered to outside AI clients as JSON-RPC 2.0 over
// POST /mcp on 127.0.0.1, behind a bearer token. Requests arrive on the HTTP server's workers
// and move to the main thread before anything is read; every message, every tool call and
// every change of `lastCall` happens there, in the order the main thread takes them up.
// A tool that suspends lets other requests run in between; the messages of one batch run one
// after another.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>

#include "agent/LocalHTTPServer.h"
#include "agent/McpToken.h"
#include "model/Json.h"
#include "platform/core/Task.h"

namespace pelmora {

class AppModel;
class ToolTable;
class UserDefaults;

// PELMORA_MCP_PORT and PELMORA_MCP_TOKEN.
struct McpEnvironment {
    std::optional<std::uint16_t> port;
    std::optional<std::string> token;

    // An unsigned 16-bit decimal number, an optional leading "+" allowed, "-" followed only by
    // zeros read as 0; none for anything else ("70000", "8080x", "").
    static std::optional<std::uint16_t> parsePort(std::optional<std::string_view> text);
    // The process's values, read once.
    static const McpEnvironment& process();
};

class AgentBridge : public QObject {
    Q_OBJECT

public:
    static constexpr std::uint16_t defaultPort = 19555;
    static constexpr std::string_view defaultProtocolVersion = "2025-06-18";
    static constexpr std::string_view fallbackVersion = "3.0";
    // Largest body a client needs (a tools/call with its arguments); a larger one gets 413.
    static constexpr std::size_t maxBodySize = 4 << 20;
    // The protocol versions whose MCP-Protocol-Version header is accepted.
    static constexpr std::string_view supportedProtocolVersions[] = {
        "2024-11-05", "2025-03-26", "2025-06-18", "2025-11-25"};

    // A server for `tools`, acting on `app` (whose settings, defaults and toasts it uses).
    AgentBridge(AppModel& app, const ToolTable& tools, McpEnvironment environment,
                UserDefaults& defaults, QObject* parent = nullptr);
    ~AgentBridge() override;

    // The one server of the application: the shared model, the whole table, the process's
    // environment and the standard defaults. Made on first use, main thread.
    static AgentBridge& shared();

    bool isRunning() const { return running_; }
    // The tools the server offers.
    const ToolTable& tools() const { return tools_; }
    // The port last bound; 0 before the first start; kept after a stop.
    std::uint16_t port() const { return port_; }
    const std::optional<std::string>& lastCall() const { return lastCall_; }

    // The bearer token (McpToken): taken at each start.
    std::string token() { return token_.get(); }
    bool isTokenForThisRunOnly() const { return token_.isForThisRunOnly(); }

    // "http://127.0.0.1:<port>/mcp": the bound port, else the mcpPort setting (the default
    // port when the setting is no port).
    std::string endpointURL() const;
    // The command line that registers the endpoint with a command-line client.
    std::string makeCommandSetupText();
    // The JSON entry for clients that start a local program (pelmora-mcp beside this program).
    std::string makeJSONSetupText();
    // The bridge program the JSON entry names; `pelmora-mcp` in this executable's folder unless
    // set.
    void setBridgeProgram(std::string path) { bridgeProgram_ = std::move(path); }
    const std::string& bridgeProgram() const { return bridgeProgram_; }

    // At launch: starts when the mcpEnabled setting is on or PELMORA_MCP_PORT names a port.
    void startIfEnabled();
    // Binds the port (PELMORA_MCP_PORT, else the mcpPort setting, else the default) with the
    // token of now. A busy port shows the toast "MCP server: port <n> is busy" and leaves the
    // server stopped. Nothing when already running.
    void start();
    void stop();

    // One HTTP request, on the main thread.
    Task<LocalHTTPServer::Response> handleRequest(LocalHTTPServer::Request request,
                                                  std::string token);
    // The checks that need no body, made on the server's thread as soon as a request's head
    // has arrived: the path, the Origin and Host (a web page's request through a name that
    // points at this machine is refused), the token, the method and the body's size. An answer
    // is a refusal; none lets the body be read. `port` is the server's (0 while unknown).
    static std::optional<LocalHTTPServer::Response> checkHead(
        const LocalHTTPServer::Request& head, std::size_t declaredLength,
        const std::string& token, std::uint16_t port);
    // One JSON-RPC message, on the main thread: the reply written as compact JSON, or none for
    // a notification.
    Task<std::optional<std::string>> handleMessage(Json message);

    // The text "initialize" gives clients.
    static const std::string& instructions();

signals:
    void runningChanged();
    void portChanged();
    void lastCallChanged();

private:
    // The port a start tries.
    int chosenPort() const;
    // The mcpPort setting when it is a port, else the default.
    int settingPort() const;
    void setRunning(bool running);
    void setLastCall(std::string name);

    AppModel& app_;
    const ToolTable& tools_;
    McpEnvironment environment_;
    McpToken token_;
    std::string bridgeProgram_;
    bool running_ = false;
    std::uint16_t port_ = 0;
    std::optional<std::string> lastCall_;
    std::unique_ptr<LocalHTTPServer> server_;
    // Tool calls under way, by their JSON-RPC id as written, for notifications/cancelled.
    struct RunningCalls;
    std::shared_ptr<RunningCalls> runningCalls_;
    AliveToken alive_;
};

}  // namespace pelmora
