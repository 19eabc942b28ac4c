#pragma once
// The release application as an outside MCP client meets it: started as its own process on a
// throwaway data folder, off screen, with its MCP server on a port the system chooses, and
// stopped at the end; and the node programs of the pinned SDK (tests/mcp) that drive it.

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace pelmora::bench {

inline constexpr const char* kMcpToken = "0123456789abcdef0123456789abcdef";

inline std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A child process whose standard output and error come through one pipe, read line by line.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<char*> argv, envp;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        output_ = ::fdopen(pipeFds[0], "r");
    }
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The next line (without its end), none once the child has closed its output.
    std::optional<std::string> line() {
        if (!output_) return std::nullopt;
        char* text = nullptr;
        std::size_t size = 0;
        const ssize_t got = ::getline(&text, &size, output_);
        std::optional<std::string> result;
        if (got >= 0) result = std::string(text, std::size_t(got) - (got > 0 && text[got - 1] == '\n'));
        std::free(text);
        return result;
    }
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (output_) ::fclose(output_);
        output_ = nullptr;
    }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
};

inline std::string sourceRoot() { return PELMORA_SOURCE_ROOT; }
inline std::string sdkFolder() { return sourceRoot() + "/tests/mcp"; }
inline std::string nodeScript(const char* name) { return sourceRoot() + "/bench/support/" + name; }

// The release application with its MCP server, on a data folder of its own.
class McpApp {
public:
    McpApp() {
        char pattern[] = "/tmp/pelmora-mcp-bench-XXXXXX";
        folder_ = ::mkdtemp(pattern) ? pattern : "/tmp";
        std::vector<std::string> environment = {
            "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
            "PELMORA_HOME=" + folder_ + "/home",
            "XDG_CONFIG_HOME=" + folder_ + "/config",
            "XDG_DATA_HOME=" + folder_ + "/data",
            "XDG_RUNTIME_DIR=" + folder_,
            "HOME=" + folder_,
            "QT_QPA_PLATFORM=offscreen",
            "PELMORA_MCP_PORT=0",
            std::string("PELMORA_MCP_TOKEN=") + kMcpToken,
        };
        process_.emplace(std::vector<std::string>{PELMORA_APP_BINARY}, environment);
        const std::regex endpoint("MCP server at (http://[^ ]+)");
        while (auto line = process_->line()) {
            std::smatch match;
            if (std::regex_search(*line, match, endpoint)) {
                url_ = match[1];
                break;
            }
        }
    }
    ~McpApp() {
        process_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    const std::string& url() const { return url_; }
    pid_t pid() const { return process_->pid(); }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::optional<ChildProcess> process_;
    std::string url_;
};

// Runs a node program of the SDK and hands over each line it prints that is a JSON object.
template <class Each>
bool runNode(const std::vector<std::string>& arguments, Each each) {
    std::vector<std::string> command = {"/usr/bin/env", "node"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    environment.push_back("PELMORA_MCP_SDK=" + sdkFolder());
    ChildProcess node(command, environment);
    bool any = false;
    while (auto line = node.line()) {
        const nlohmann::json value = nlohmann::json::parse(*line, nullptr, false);
        if (value.is_object()) {
            each(value);
            any = true;
        } else {
            std::fprintf(stderr, "%s\n", line->c_str());
        }
    }
    return any;
}

}  // namespace pelmora::bench
