// Runs the built pelmora-mcp as a child process against a small HTTP server on 127.0.0.1.

#include <httplib.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/BuildPaths.h"

// Runs the bridge binary as a real process and checks its standard output, error output, exit code
// and the HTTP requests it makes. Each test passes an endpoint URL, and in some cases a token,
// through the environment and JSON lines through standard input to runBridge, which returns a Run
// once the child has ended. Where requests should arrive, an Endpoint listens on its own thread in
// this process, answers by exact request body, and is asked for what it received after runBridge
// returns. The failure tests use a port that refuses connections or an unusable URL instead.
extern char** environ;

namespace pelmora {
namespace {

// exitCode stays -1 unless the child exited by itself. Expecting 0 therefore also catches a crash,
// while expecting "not 0" needs a check of `exited` beside it.
struct Run {
    int exitCode = -1;
    bool exited = false;  // false when it died of a signal or had to be killed
    std::string out;
    std::string err;
};

// Starts the bridge with `variables` (nullptr: unset) over a clean copy of our environment,
// feeds it `input`, and collects everything until it exits.
Run runBridge(const std::map<std::string, const char*>& variables, const std::string& input) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view text(*entry);
        // Dropping these keeps settings of the calling shell out of the test and makes a nullptr
        // value really mean unset.
        if (!text.starts_with("PELMORA_MCP_")) environment.emplace_back(text);
    }
    for (const auto& [name, value] : variables)
        if (value) environment.push_back(name + "=" + value);
    // The pointers refer into the strings of `environment`, so they are taken only after its last
    // push_back; later growth could move the strings.
    std::vector<char*> envp;
    for (auto& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);

    int in[2], out[2], err[2];
    // Close-on-exec leaves the child only the copies made by dup2, which don't carry the flag.
    // Otherwise it would inherit the write end of its own input and never see that input end.
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::string binary = pelmora::testing::mcpBinary();
    char* argv[] = {binary.data(), nullptr};
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, envp.data());
    // The child's ends are closed here too: while this process held out[1] or err[1], the reads
    // below would never reach end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);

    Run run;
    // posix_spawn returns the error number itself. The Run handed back still has its defaults,
    // exited false and exitCode -1.
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << binary;
        ::close(in[1]), ::close(out[0]), ::close(err[0]);
        return run;
    }

    // Input first (small enough for the pipe), then both outputs until they close.
    std::string_view rest = input;
    ::signal(SIGPIPE, SIG_IGN);
    // A write may take only part of the text, so the rest is sent in further rounds. With SIGPIPE
    // ignored, a child that has stopped reading makes write return -1 instead of killing the test
    // process, and its output is still collected.
    while (!rest.empty()) {
        ssize_t written = ::write(in[1], rest.data(), rest.size());
        if (written <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(in[1]);

    // The 30 seconds count from the end of the input.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        // The 100 ms timeout brings the loop back to the deadline check even when the child is
        // silent; a timeout (0) or an interrupted call (-1) just tries again.
        if (::poll(fds, 2, 100) <= 0) continue;
        for (int k = 0; k < 2; ++k) {
            // Any event counts, not only POLLIN: a closed pipe can be reported as POLLHUP alone,
            // and the read that returns 0 is what ends the stream.
            if (fds[k].fd < 0 || !fds[k].revents) continue;
            char buffer[4096];
            ssize_t got = ::read(fds[k].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[k]->append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[k].fd);
                // poll skips negative descriptors, so the other stream can go on alone, and the
                // cleanup below won't close this one twice.
                fds[k].fd = -1;
                --open;
            }
        }
    }
    // Without the kill, waitpid below could block forever on a child that hangs.
    if (open > 0) {
        ADD_FAILURE() << "the bridge did not finish in time";
        ::kill(pid, SIGKILL);
    }
    for (auto& fd : fds)
        if (fd.fd >= 0) ::close(fd.fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exited = WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    return run;
}

struct Posted {
    std::string path;
    httplib::Headers headers;
    std::string body;
};

// The application's side: answers each posted body from a table (202 and nothing by default)
// and keeps what it was sent.
class Endpoint {
public:
    struct Reply {
        int status;
        std::string body;
    };

    // Binding happens here, not on the thread, so port_ is known and url() valid once the
    // constructor returns.
    explicit Endpoint(std::map<std::string, Reply> replies) : replies_(std::move(replies)) {
        server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
            // httplib runs handlers on its own threads, while posted() is called from the test's.
            std::lock_guard lock(mutex_);
            posted_.push_back({request.path, request.headers, request.body});
            // The match is byte for byte: a body with leftover white space misses the table and
            // gets the empty 202.
            auto it = replies_.find(request.body);
            Reply reply = it == replies_.end() ? Reply{202, ""} : it->second;
            response.status = reply.status;
            response.set_content(reply.body, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // stop() makes listen_after_bind return, so the join can finish; destroying a thread still
    // joinable would terminate the process.
    ~Endpoint() {
        server_.stop();
        thread_.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/mcp"; }

    std::vector<Posted> posted() {
        std::lock_guard lock(mutex_);
        return posted_;
    }

private:
    std::map<std::string, Reply> replies_;
    std::mutex mutex_;
    std::vector<Posted> posted_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

const std::string kNoAnswer =
    "Pelmora n'est pas ouvert, ou le serveur MCP est d\xC3\xA9sactiv\xC3\xA9 "
    "(R\xC3\xA9glages \xE2\x86\x92 MCP).";

// `id` is inserted as raw JSON, so a string id brings its own quotes: "7" gives "id":7, "\"abc\""
// gives "id":"abc". `message` isn't escaped either and must hold no quotes or backslashes.
std::string errorLine(const std::string& id, const std::string& message) {
    return R"({"jsonrpc":"2.0","id":)" + id + R"(,"error":{"code":-32000,"message":")" + message +
           "\"}}\n";
}

TEST(Bridge, RelaysEachLineAndPrintsAnswersInOrder) {
    // An error status gives an error line only if the body is an object with an id, even a null
    // one; {"method":"n2"}, [1,2] and "not json" stay silent. A 200 that isn't valid UTF-8 counts
    // as an error too, while valid text passes unchanged, JSON or not.
    Endpoint endpoint({
        {R"({"id":1,"method":"ping"})", {200, R"({"jsonrpc":"2.0","id":1,"result":{}})"}},
        {R"([{"id":2,"method":"ping"},{"method":"n"}])", {200, R"([{"id":2,"result":{}}])"}},
        {R"({"id":"abc","method":"tools/call"})", {401, "Unauthorized"}},
        {R"({"id":null,"method":"x"})", {404, ""}},
        {R"({"method":"n2"})", {500, ""}},
        {"[1,2]", {500, ""}},
        {"not json", {500, ""}},
        {R"({"id":3})", {200, "\xFF\xFE not text"}},
        {R"({"id":4})", {200, "caf\xC3\xA9\r\n {\"a\": 1}"}},
        {R"({"id":5})", {200, "five"}},
    });
    // The first line is wrapped in a space, a tab, a no-break space, an ideographic space and a
    // carriage return, all of which must be trimmed before posting.
    const std::string input =
        " \t{\"id\":1,\"method\":\"ping\"}\xC2\xA0\xE3\x80\x80\r\n"
        "\n"
        " \t \r\n"
        "{\"method\":\"notifications/initialized\"}\n"
        "[{\"id\":2,\"method\":\"ping\"},{\"method\":\"n\"}]\n"
        "{\"id\":\"abc\",\"method\":\"tools/call\"}\n"
        "{\"id\":null,\"method\":\"x\"}\n"
        "{\"method\":\"n2\"}\n"
        "[1,2]\n"
        "not json\n"
        "{\"id\":3}\n"
        "{\"id\":4}\n"
        "{\"id\":5}";  // the last line has no line feed

    auto run =
        runBridge({{"PELMORA_MCP_URL", endpoint.url().c_str()}, {"PELMORA_MCP_TOKEN", "t"}}, input);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n"
              "[{\"id\":2,\"result\":{}}]\n" +
                  errorLine("\"abc\"", "Pelmora a r\xC3\xA9pondu 401.") +
                  errorLine("null", "Pelmora a r\xC3\xA9pondu 404.") +
                  errorLine("3", "Pelmora a r\xC3\xA9pondu 200.") +
                  "caf\xC3\xA9\r\n {\"a\": 1}\n"
                  "five\n");

    std::vector<std::string> bodies;
    for (const auto& post : endpoint.posted()) bodies.push_back(post.body);
    // Thirteen input lines give eleven posts: the two blank ones are skipped, and even "not json"
    // is forwarded.
    EXPECT_EQ(bodies, (std::vector<std::string>{
                          R"({"id":1,"method":"ping"})",
                          R"({"method":"notifications/initialized"})",
                          R"([{"id":2,"method":"ping"},{"method":"n"}])",
                          R"({"id":"abc","method":"tools/call"})",
                          R"({"id":null,"method":"x"})",
                          R"({"method":"n2"})",
                          "[1,2]",
                          "not json",
                          R"({"id":3})",
                          R"({"id":4})",
                          R"({"id":5})",
                      }));
}

TEST(Bridge, SendsTheTokenAndHeadersExactly) {
    Endpoint endpoint({});
    // Long enough that a client would otherwise ask for "100 Continue" first.
    std::string line =
        R"({"id":9,"method":"tools/call","params":{"text":")" + std::string(3000, 'x') + "\"}}";
    auto run = runBridge(
        {{"PELMORA_MCP_URL", endpoint.url().c_str()}, {"PELMORA_MCP_TOKEN", "s3cret-token"}},
        line + "\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");  // 202

    auto posted = endpoint.posted();
    ASSERT_EQ(posted.size(), 1u);
    const auto& headers = posted[0].headers;
    // Headers form a multimap, so a header sent twice fails here as well as a missing one.
    auto header = [&](const char* name) {
        auto range = headers.equal_range(name);
        EXPECT_EQ(std::distance(range.first, range.second), 1) << name;
        return range.first == range.second ? std::string("(none)") : range.first->second;
    };
    EXPECT_EQ(posted[0].path, "/mcp");
    EXPECT_EQ(posted[0].body, line);
    EXPECT_EQ(header("Content-Type"), "application/json");
    EXPECT_EQ(header("Accept"), "application/json, text/event-stream");
    EXPECT_EQ(header("Authorization"), "Bearer s3cret-token");
    // The line feed isn't part of the body: 3051 bytes are posted of the 3052 written.
    EXPECT_EQ(header("Content-Length"), std::to_string(line.size()));
    EXPECT_EQ(headers.count("Expect"), 0u);

    // Without a token the header is still sent, with the empty token.
    Endpoint open({});
    runBridge({{"PELMORA_MCP_URL", open.url().c_str()}, {"PELMORA_MCP_TOKEN", nullptr}},
              "{\"id\":1}\n");
    auto withoutToken = open.posted();
    ASSERT_EQ(withoutToken.size(), 1u);
    auto authorization = withoutToken[0].headers.find("Authorization");
    ASSERT_NE(authorization, withoutToken[0].headers.end());
    // White space at the end of a header value isn't part of it, so the receiving parser may have
    // trimmed the space.
    EXPECT_TRUE(authorization->second == "Bearer " || authorization->second == "Bearer")
        << authorization->second;
}

TEST(Bridge, NoAnswerGivesTheErrorLineForRequestsOnly) {
    // A port that is bound but not listening refuses every connection.
    int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Port 0 in the bind lets the kernel choose; getsockname reads the choice back. `holder` stays
    // open during the run so nobody else can take the port.
    socklen_t length = sizeof address;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/mcp";

    // An id nested 100,000 levels deep cannot be echoed: its error line has the null id, and
    // the bridge goes on with the next line.
    const std::string deep = "{\"id\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    auto run = runBridge({{"PELMORA_MCP_URL", url.c_str()}},
                         "{\"jsonrpc\": \"2.0\", \"id\": 7, \"method\": \"ping\"}\n"
                         "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
                         "[{\"id\":8,\"method\":\"ping\"}]\n"
                         "{\"id\":null}\n" +
                             deep + "\n" + "{\"id\":\"x\"}\n");
    ::close(holder);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // Six lines give four answers: the notification and the batch get none, and the two null ids
    // belong to {"id":null} and the deep one.
    EXPECT_EQ(run.out, errorLine("7", kNoAnswer) + errorLine("null", kNoAnswer) +
                           errorLine("null", kNoAnswer) + errorLine("\"x\"", kNoAnswer));
}

TEST(Bridge, RefusesAnEndpointThatIsNoURL) {
    // An empty value, text without a scheme, and a scheme without a host.
    for (const char* url : {"", "not a url", "http://"}) {
        SCOPED_TRACE(url);
        auto run = runBridge({{"PELMORA_MCP_URL", url}}, "{\"id\":1}\n");
        // A child killed by a signal would pass the "not 0" check with its -1, so a regular exit
        // is required as well.
        EXPECT_TRUE(run.exited);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err, "");
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace pelmora
