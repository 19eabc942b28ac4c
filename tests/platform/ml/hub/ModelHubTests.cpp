// The hub client against a loopback hub speaking the hub's interface, and beside the hub's own
// Python client sharing one cache.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/ScratchFolder.h"
#include "platform/ml/hub/ModelHub.h"
#include "support/HubTestServer.h"

namespace pelmora::ml {
namespace {

using testing::HubTestServer;
using testing::ScopedEnvironment;
using testing::ScratchFolder;

// The id turns up in two folder names the tests spell out: the cache uses both halves
// ("models--acme--whisper-mini"), a user's own folder only the last ("whisper-mini"). Changing it
// means changing those too.
const std::string kRepo = "acme/whisper-mini";
// One small file and one large one, so a full fetch covers both ways a blob is named and checked.
const std::vector<std::string> kFiles = {"config.json", "model.safetensors"};

// A port nothing listens on: bound, then closed.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind lets the kernel pick a free one; getsockname then reads
    // back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The port is held in network byte order: 8080 (0x1F90) would read as 36895 (0x901F) on a
    // little-endian machine without the swap.
    return ntohs(address.sin_port);
}

// Regular files under `folder` whose name ends in `suffix` (links not followed).
std::vector<std::filesystem::path> filesEndingIn(const std::filesystem::path& folder,
                                                 const std::string& suffix) {
    std::vector<std::filesystem::path> found;
    // With an error code a missing folder gives an empty list where the other overload would
    // throw; callers look into folders that a failed fetch may not have created.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file() && it->path().string().ends_with(suffix))
            found.push_back(it->path());
    return found;
}

// Gives each test a loopback hub holding one model and a cache folder of its own, both reached
// through the environment variables that ensureModelFiles and the Python client read.
class ModelHubTest : public ::testing::Test {
protected:
    void SetUp() override {
        config_ = R"({"d_model": 64, "model_type": "whisper"})";
        // 6 MiB is enough for a cancel to land in the middle of the download, and for the 1 MiB
        // limit of the full disk test to cut it short.
        weights_ = testing::randomBytes(6 * 1024 * 1024, 7);
        hub_.addFile(kRepo, "config.json", {config_});
        // The second field marks a large file: its blob is named by SHA-256, and its bytes come
        // from a /cdn/ path unless `direct` is set.
        hub_.addFile(kRepo, "model.safetensors", {weights_, true});
        // The user's folder is set by a call, not by one of the scoped variables, so it is cleared
        // before and after each test to keep one test's folder out of the next.
        setUserModelFolder({});
    }
    void TearDown() override { setUserModelFolder({}); }

    std::filesystem::path repoFolder() const { return cache_ / "models--acme--whisper-mini"; }
    // Nothing but the resumable piece of a download may be left after a failure.
    // Every file the snapshot shows is whole: a link to a blob of the right hash.
    void expectNothingHalfWritten() {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(repoFolder() / "snapshots",
                                                                     error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_directory()) continue;
            // A failed ASSERT returns from this helper only; the calling test goes on.
            ASSERT_TRUE(it->is_symlink()) << it->path();
            const std::string content = testing::readFile(it->path());
            // The link's target is "../../blobs/<hash>", so its last part is the hash the content
            // must have.
            const std::string blob = std::filesystem::read_symlink(it->path()).filename();
            // Either hash will do, as a small file's blob is named by git SHA-1 and a large one's
            // by SHA-256.
            EXPECT_TRUE(blob == testing::sha256Of(content) || blob == testing::gitBlobSha1Of(content))
                << it->path();
        }
        // Blobs are also checked on their own, since a damaged one that no snapshot links to would
        // escape the loop above.
        for (const auto& blob : filesEndingIn(repoFolder() / "blobs", "")) {
            // A partial download can't match its final hash; whether one may be there at all is
            // for each test to assert.
            if (blob.string().ends_with(".incomplete")) continue;
            const std::string content = testing::readFile(blob);
            EXPECT_TRUE(blob.filename() == testing::sha256Of(content) ||
                        blob.filename() == testing::gitBlobSha1Of(content))
                << blob;
        }
        EXPECT_TRUE(filesEndingIn(repoFolder(), ".tmp").empty());
        // Holds even when config.json was fetched whole, because both files are needed. For the
        // same reason this helper fits only after a failed fetch.
        EXPECT_EQ(localModelFiles(kRepo, kFiles), std::nullopt);
    }
    // Runs a fetch that must fail and returns the message. Only ModelHubError is caught, so
    // another exception type fails the test. An unexpected success is recorded without stopping,
    // and the empty message returned then fails the callers' text checks as well.
    std::string fetchFailure(const std::atomic<bool>* cancel = nullptr,
                             const ModelFetchProgressFn& progress = {}) {
        try {
            ensureModelFiles(kRepo, kFiles, progress, cancel);
        } catch (const ModelHubError& e) {
            return e.what();
        }
        ADD_FAILURE() << "the fetch succeeded";
        return {};
    }

    // Members are built in the order declared and destroyed in reverse: the hub must come before
    // `endpoint_`, which needs its URL, and `scratch_` before `cache_`.
    HubTestServer hub_;
    ScratchFolder scratch_;
    // Only a path: nothing creates the folder here, which lets a test check that refused names
    // leave no cache behind.
    std::filesystem::path cache_ = scratch_ / "hub";
    ScopedEnvironment cacheVariable_{"HF_HUB_CACHE", cache_.string()};
    ScopedEnvironment homeVariable_{"HF_HOME", std::nullopt};
    ScopedEnvironment endpoint_{"HF_ENDPOINT", hub_.url()};
    // A value from the developer's shell must not leak in: with HF_HUB_OFFLINE at 1 the fetches
    // fail without asking the hub.
    ScopedEnvironment offline_{"HF_HUB_OFFLINE", std::nullopt};
    std::string config_;
    std::string weights_;
};

TEST_F(ModelHubTest, FetchesIntoTheHubsLayoutOnceAndRemoves) {
    std::vector<ModelFetchProgress> seen;
    const auto folder =
        ensureModelFiles(kRepo, kFiles, [&](const ModelFetchProgress& p) { seen.push_back(p); });

    EXPECT_EQ(folder, repoFolder() / "snapshots" / hub_.commit());
    // An exact match, so the ref holds the bare commit with no newline after it.
    EXPECT_EQ(testing::readFile(repoFolder() / "refs" / "main"), hub_.commit());
    // Relative links to blobs named by the hub's ETags: the git SHA-1 of a small file, the
    // SHA-256 of an LFS one.
    EXPECT_EQ(std::filesystem::read_symlink(folder / "config.json"),
              "../../blobs/" + testing::gitBlobSha1Of(config_));
    EXPECT_EQ(std::filesystem::read_symlink(folder / "model.safetensors"),
              "../../blobs/" + testing::sha256Of(weights_));
    EXPECT_EQ(testing::readFile(folder / "config.json"), config_);
    EXPECT_EQ(testing::readFile(folder / "model.safetensors"), weights_);

    const std::int64_t total = static_cast<std::int64_t>(config_.size() + weights_.size());
    ASSERT_FALSE(seen.empty());
    // Starts at the second report because each is compared with the one before. Equal neighbours
    // pass; only a step back fails.
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].totalBytes, total);
        EXPECT_GE(seen[i].doneBytes, seen[i - 1].doneBytes);
    }
    EXPECT_EQ(seen.back().doneBytes, total);
    // The large file came from the download host the hub redirected to.
    bool fromHost = false;
    for (const auto& r : hub_.requests()) fromHost |= r.method == "GET" && r.path.starts_with("/cdn/");
    EXPECT_TRUE(fromHost);

    // Found again without the network.
    const std::size_t asked = hub_.requests().size();
    EXPECT_EQ(ensureModelFiles(kRepo, kFiles), folder);
    EXPECT_EQ(localModelFiles(kRepo, kFiles), folder);
    EXPECT_EQ(hub_.requests().size(), asked);

    // Each file counts once, although it appears both as a blob and as a link in the snapshot.
    EXPECT_EQ(installedModelBytes(kRepo), total);
    removeModel(kRepo);
    EXPECT_FALSE(std::filesystem::exists(repoFolder()));
    EXPECT_EQ(installedModelBytes(kRepo), 0);
    EXPECT_EQ(localModelFiles(kRepo, kFiles), std::nullopt);
}

TEST_F(ModelHubTest, LargeFileAnsweredByTheHubItself) {
    // Larger than an HTTP answer may be by default, and announced on the HEAD's own answer.
    const std::string large = testing::randomBytes(17 * 1024 * 1024, 9);
    HubTestServer::File file{large, true};
    file.direct = true;
    // Takes the place of the fixture's weights under the same name; config.json stays as it was.
    hub_.addFile(kRepo, "model.safetensors", file);
    const auto folder = ensureModelFiles(kRepo, kFiles);
    EXPECT_EQ(std::filesystem::read_symlink(folder / "model.safetensors"),
              "../../blobs/" + testing::sha256Of(large));
    EXPECT_EQ(std::filesystem::file_size(folder / "model.safetensors"), large.size());
}

// One way for the hub to go wrong. `arrange` runs after the good files are added and replaces one
// of them; `says` is a piece of text the error must contain.
struct Fault {
    const char* name;
    std::function<void(HubTestServer&, const std::string& weights)> arrange;
    const char* says;
};

TEST_F(ModelHubTest, EachFaultSaysWhatToDoAndLeavesNoFile) {
    const std::vector<Fault> faults = {
        {"model not served", [](HubTestServer&, const std::string&) {}, "doesn't serve"},
        {"size announced larger",
         [](HubTestServer& hub, const std::string& w) {
             // Announces 6291466 bytes and sends 6291456, so the download ends ten bytes short.
             hub.addFile(kRepo, "model.safetensors", {w, true, {}, std::int64_t(w.size() + 10)});
         },
         "was damaged"},
        {"more bytes than announced",
         [](HubTestServer& hub, const std::string& w) {
             // The third field is the body actually sent, while the announced size and hash still
             // belong to `w`.
             hub.addFile(kRepo, "model.safetensors", {w, true, w + "extra"});
         },
         "was damaged"},
        {"wrong hash",
         [](HubTestServer& hub, const std::string& w) {
             std::string bad = w;
             // Flipping one bit keeps the length right, so only the hash can tell.
             bad[bad.size() / 2] ^= 1;
             hub.addFile(kRepo, "model.safetensors", {w, true, bad});
         },
         "was damaged"},
        {"small file of the wrong hash",
         [](HubTestServer& hub, const std::string&) {
             // Both bodies are two bytes long, so again only the hash differs, this time the git
             // SHA-1 of a small file.
             hub.addFile(kRepo, "config.json", {"{}", false, std::string("[]")});
         },
         "was damaged"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // A new hub for each fault, so a file replaced for one case isn't still served in the
        // next.
        HubTestServer hub;
        ScopedEnvironment endpoint("HF_ENDPOINT", hub.url());
        // Matched by the text of its name, so renaming that entry in the table means changing this
        // line too. Its hub is left with no files.
        if (std::string(fault.name) != "model not served") {
            hub.addFile(kRepo, "config.json", {config_});
            hub.addFile(kRepo, "model.safetensors", {weights_, true});
        }
        fault.arrange(hub, weights_);
        const std::string message = fetchFailure();
        EXPECT_NE(message.find("“acme/whisper-mini”"), std::string::npos) << message;
        EXPECT_NE(message.find(fault.says), std::string::npos) << message;
        expectNothingHalfWritten();
        // Damaged bytes are not kept to be resumed.
        EXPECT_TRUE(filesEndingIn(repoFolder(), ".incomplete").empty());
        // Clears what this fault left: a good config.json kept from an earlier round could spare
        // the last fault the download it is about.
        removeModel(kRepo);
    }
}

TEST_F(ModelHubTest, MissingFileAndNoNetworkNameTheModelAndWhatToDo) {
    {
        const std::string message = [&] {
            try {
                // The hub has config.json but no tokenizer.json, so the message must name the file
                // and not just the model.
                ensureModelFiles(kRepo, {"config.json", "tokenizer.json"});
            } catch (const ModelHubError& e) {
                return std::string(e.what());
            }
            return std::string();
        }();
        EXPECT_NE(message.find("“tokenizer.json”"), std::string::npos) << message;
        EXPECT_NE(message.find("Settings"), std::string::npos) << message;
    }
    {
        // The inner block limits the dead endpoint to this case.
        ScopedEnvironment endpoint("HF_ENDPOINT",
                                   "http://127.0.0.1:" + std::to_string(closedPort()));
        const std::string message = fetchFailure();
        EXPECT_NE(message.find("“acme/whisper-mini”"), std::string::npos) << message;
        EXPECT_NE(message.find("can't be reached"), std::string::npos) << message;
        EXPECT_NE(message.find("Connect to the internet"), std::string::npos) << message;
    }
    {
        const std::size_t asked = hub_.requests().size();
        ScopedEnvironment offline("HF_HUB_OFFLINE", "1");
        const std::string message = fetchFailure();
        EXPECT_NE(message.find("HF_HUB_OFFLINE"), std::string::npos) << message;
        // Offline mode must refuse before any request goes out, not after one fails.
        EXPECT_EQ(hub_.requests().size(), asked);
    }
    expectNothingHalfWritten();
}

TEST_F(ModelHubTest, CancelledDownloadResumesWhereItStopped) {
    std::atomic<bool> cancel{false};
    const std::string message = fetchFailure(&cancel, [&](const ModelFetchProgress& p) {
        // config_ is 40 bytes and is fetched first, so a count of 41 or more means bytes of the
        // weights have arrived.
        if (p.doneBytes > static_cast<std::int64_t>(config_.size())) cancel = true;
    });
    EXPECT_NE(message.find("cancelled"), std::string::npos) << message;
    expectNothingHalfWritten();
    const auto partial = filesEndingIn(repoFolder(), ".incomplete");
    ASSERT_EQ(partial.size(), 1u);
    // Measured before the second fetch, which uses up the piece.
    const auto kept = std::filesystem::file_size(partial[0]);
    EXPECT_GT(kept, 0u);
    // A piece of zero bytes or of the whole file would leave no resuming to test.
    EXPECT_LT(kept, weights_.size());

    // -1 stands for no report yet, as 0 could be a real first count.
    std::int64_t firstReport = -1;
    const auto folder = ensureModelFiles(kRepo, kFiles, [&](const ModelFetchProgress& p) {
        if (firstReport < 0) firstReport = p.doneBytes;
    });
    EXPECT_EQ(testing::readFile(folder / "model.safetensors"), weights_);
    // The second download asked for the rest only, and progress started from what was held.
    EXPECT_EQ(hub_.requests().back().range, "bytes=" + std::to_string(kept) + "-");
    // The finished config.json counts as held too: with 1048576 bytes kept, the range is
    // "bytes=1048576-" and the first report 1048616.
    EXPECT_EQ(firstReport, static_cast<std::int64_t>(config_.size() + kept));
    EXPECT_TRUE(filesEndingIn(repoFolder(), ".incomplete").empty());
}

TEST_F(ModelHubTest, HostIgnoringTheRangeStartsClean) {
    // The last field makes the host send the whole file whatever range is asked for. Adding that
    // to the piece would give a file too long, so the piece has to be dropped.
    hub_.addFile(kRepo, "model.safetensors", {weights_, true, {}, {}, true});
    std::atomic<bool> cancel{false};
    fetchFailure(&cancel, [&](const ModelFetchProgress& p) {
        if (p.doneBytes > static_cast<std::int64_t>(config_.size())) cancel = true;
    });
    // Without a piece on disk the next fetch would have no range to ask for, and the test would
    // prove nothing.
    ASSERT_EQ(filesEndingIn(repoFolder(), ".incomplete").size(), 1u);
    const auto folder = ensureModelFiles(kRepo, kFiles);
    EXPECT_EQ(testing::readFile(folder / "model.safetensors"), weights_);
}

TEST_F(ModelHubTest, FullDiskSaysSoAndKeepsNothing) {
    // A file size limit stands for a full disk: writes past it fail with EFBIG, as root too.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process; ignored, the write fails with EFBIG and the client can
    // report it.
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again without privileges. 1 MiB lets
    // config.json through and stops the weights partway.
    small.rlim_cur = 1024 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so it is lifted before the message is checked.
    const std::string message = fetchFailure();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_NE(message.find("There is no room for the model “acme/whisper-mini”"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("Free some space"), std::string::npos) << message;
    expectNothingHalfWritten();
    // Unlike a cancelled download, this one leaves no piece to resume.
    EXPECT_TRUE(filesEndingIn(repoFolder(), ".incomplete").empty());
}

TEST_F(ModelHubTest, UsersOwnFolderComesFirstWithoutTheNetwork) {
    ScratchFolder mine;
    mine.write("whisper-mini/config.json", config_);
    // These bytes differ from the hub's, yet the folder is accepted: the user's files aren't
    // compared with the hub's hashes.
    mine.write("whisper-mini/model.safetensors", "weights");
    setUserModelFolder(mine.path());
    EXPECT_EQ(ensureModelFiles(kRepo, kFiles), mine / "whisper-mini");
    EXPECT_EQ(localModelFiles(kRepo, kFiles), mine / "whisper-mini");
    // A folder lacking a file is passed over for the hub.
    EXPECT_EQ(localModelFiles(kRepo, {"config.json", "vocab.json"}), std::nullopt);
    EXPECT_EQ(hub_.requests().size(), 0u);
    // Removing a model clears the cache only; the user's own files must survive it.
    removeModel(kRepo);
    EXPECT_TRUE(std::filesystem::exists(mine / "whisper-mini" / "config.json"));
}

TEST_F(ModelHubTest, NamesThatWouldLeaveTheCacheAreRefused) {
    for (const auto& [repo, file] : std::vector<std::pair<std::string, std::string>>{
             {"../etc", "config.json"},
             {"acme/../../x", "config.json"},
             {"acme", "config.json"},
             {kRepo, "../../../escape"},
             {kRepo, "/etc/passwd"}}) {
        SCOPED_TRACE(repo + " " + file);
        // The same bad name gets two answers: a fetch throws, while a local lookup just finds
        // nothing.
        EXPECT_THROW(ensureModelFiles(repo, {file}), ModelHubError);
        EXPECT_EQ(localModelFiles(repo, {file}), std::nullopt);
    }
    EXPECT_EQ(hub_.requests().size(), 0u);
    EXPECT_FALSE(std::filesystem::exists(cache_));
}

TEST_F(ModelHubTest, ProxyVariableLeadsToTheHub) {
    // The hub's name resolves nowhere: only the proxy can answer for it.
    ScopedEnvironment endpoint("HF_ENDPOINT", "http://hub.invalid");
    ScopedEnvironment proxy("http_proxy", hub_.url());
    const auto folder = ensureModelFiles(kRepo, {"config.json"});
    EXPECT_EQ(testing::readFile(folder / "config.json"), config_);
    ASSERT_FALSE(hub_.requests().empty());
    EXPECT_EQ(hub_.requests().front().path,
              "http://hub.invalid/acme/whisper-mini/resolve/main/config.json");
}

TEST_F(ModelHubTest, TwoFetchesAtOnceDownloadEachFileOnce) {
    std::filesystem::path a, b;
    std::thread other([&] { a = ensureModelFiles(kRepo, kFiles); });
    b = ensureModelFiles(kRepo, kFiles);
    // `a` is written by the other thread, so it may be read only after the join.
    other.join();
    EXPECT_EQ(a, b);
    EXPECT_EQ(testing::readFile(a / "model.safetensors"), weights_);
    std::size_t hostDownloads = 0;
    for (const auto& r : hub_.requests())
        hostDownloads += r.method == "GET" && r.path.starts_with("/cdn/");
    // Only the weights come from /cdn/, so one such GET means one of the two fetches used what the
    // other had downloaded.
    EXPECT_EQ(hostDownloads, 1u);
}

// --- Beside the hub's own client --------------------------------------------------------

// Runs the hub's Python client with the test's environment; its output is kept.
int runPeer(const std::string& script, std::string* output = nullptr) {
    ScratchFolder folder;
    const auto file = folder.write("peer.py", script);
    const auto out = folder / "out.txt";
    const std::string command = std::string(PELMORA_PEER_PYTHON) + " " + file.string() + " > " +
                                out.string() + " 2>&1";
    // The child inherits this process's environment, so scoped variables must be set before the
    // call. The result is a raw wait status, good only for comparing with zero.
    const int status = std::system(command.c_str());
    // Read here because the scratch folder goes away when the function returns.
    if (output) *output = testing::readFile(out);
    return status;
}

bool peerAvailable() {
    return runPeer("import huggingface_hub\n") == 0;
}

TEST_F(ModelHubTest, PythonClientsCacheServesUsWithoutTheNetwork) {
    if (!peerAvailable()) GTEST_SKIP() << "huggingface_hub is not installed (scripts/setup.sh)";
    // Keeps the Python client on plain HTTP downloads, which the loopback hub can answer.
    ScopedEnvironment xet("HF_HUB_DISABLE_XET", "1");
    std::string output;
    ASSERT_EQ(runPeer("from huggingface_hub import hf_hub_download\n"
                      "for f in ['config.json', 'model.safetensors']:\n"
                      "    print(hf_hub_download('acme/whisper-mini', f))\n",
                      &output),
              0)
        << output;
    const std::size_t asked = hub_.requests().size();
    // From here a request would meet a closed port, so the fetch can succeed only from the files
    // the Python client stored.
    ScopedEnvironment endpoint("HF_ENDPOINT", "http://127.0.0.1:" + std::to_string(closedPort()));
    const auto folder = ensureModelFiles(kRepo, kFiles);
    EXPECT_EQ(folder, repoFolder() / "snapshots" / hub_.commit());
    EXPECT_EQ(testing::readFile(folder / "model.safetensors"), weights_);
    EXPECT_EQ(hub_.requests().size(), asked);
    EXPECT_EQ(installedModelBytes(kRepo),
              static_cast<std::int64_t>(config_.size() + weights_.size()));
}

TEST_F(ModelHubTest, OurCacheServesThePythonClientOffline) {
    if (!peerAvailable()) GTEST_SKIP() << "huggingface_hub is not installed (scripts/setup.sh)";
    // Half fetched by us, then cancelled: the hub's client (which never resumes) fetches the
    // whole file beside our piece, and we then take its blob and drop our piece.
    std::atomic<bool> cancel{false};
    fetchFailure(&cancel, [&](const ModelFetchProgress& p) {
        if (p.doneBytes > static_cast<std::int64_t>(config_.size())) cancel = true;
    });
    ASSERT_EQ(filesEndingIn(repoFolder(), ".incomplete").size(), 1u);
    ScopedEnvironment xet("HF_HUB_DISABLE_XET", "1");
    std::string output;
    ASSERT_EQ(runPeer("from huggingface_hub import hf_hub_download\n"
                      "print(hf_hub_download('acme/whisper-mini', 'model.safetensors'))\n",
                      &output),
              0)
        << output;
    // Counted after the Python client's download, so a further one could only be ours.
    const std::size_t downloads = hub_.downloadsStarted();
    ensureModelFiles(kRepo, kFiles);
    EXPECT_EQ(hub_.downloadsStarted(), downloads);
    EXPECT_TRUE(filesEndingIn(repoFolder(), ".incomplete").empty());

    // The weights now in the cache were downloaded by the Python client. Removing and fetching
    // again makes every file ours before that client reads them.
    removeModel(kRepo);
    ensureModelFiles(kRepo, kFiles);
    // Set only after our own fetch, which would be refused offline.
    ScopedEnvironment offline("HF_HUB_OFFLINE", "1");
    ASSERT_EQ(runPeer("from huggingface_hub import hf_hub_download\n"
                      "import sys\n"
                      "for f in ['config.json', 'model.safetensors']:\n"
                      "    sys.stdout.write(hf_hub_download('acme/whisper-mini', f) + '\\n')\n",
                      &output),
              0)
        << output;
    const auto snapshot = repoFolder() / "snapshots" / hub_.commit();
    // The script's error output lands in the same file, so a warning from the client would fail
    // this comparison as well.
    EXPECT_EQ(output, (snapshot / "config.json").string() + "\n" +
                          (snapshot / "model.safetensors").string() + "\n");
}

}  // namespace
}  // namespace pelmora::ml
