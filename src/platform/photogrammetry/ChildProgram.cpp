/*
 * Starts a program with posix_spawn and looks at it in a loop until it has ended, then reaps it
 * and turns its wait status into a ChildRun. The argument and environment texts are built first,
 * because the spawn call gets bare pointers into them. During the loop the log is read from a
 * running offset and its new text handed to the watcher, while a cancel or a passed deadline kills
 * the child's group once. The child stays unreaped until the loop is over, so the kill cannot hit
 * a stranger's pid.
 */
#include "platform/photogrammetry/ChildProgram.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pelmora {

namespace {

// The pause between two looks; an end, a cancel or new log text is noticed about this much late at
// worst.
constexpr std::chrono::milliseconds kLookInterval{40};

// Copies this process's variables except the overridden ones, then appends the overrides, so an
// overridden name does not keep its old value beside the new one. The "=" test keeps longer names
// apart: an override of "PATH" drops "PATH=/bin" but not "PATHS=x".
std::vector<std::string> makeChildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        bool replaced = false;
        for (const auto& [name, value] : overrides)
            if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=')
                replaced = true;
        if (!replaced) entries.emplace_back(text);
    }
    for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
    return entries;
}

// The pointers lead into `texts`, which must outlive the result and stay unchanged. The closing
// null is what marks the end of argv and envp for the spawn call.
std::vector<char*> makePointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads what the log gained since `offset`.
std::string readLogFrom(const std::filesystem::path& log, std::streamoff& offset) {
    std::ifstream in(log, std::ios::binary);
    if (!in) return {};
    in.seekg(offset);
    std::string added((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Moves on by the bytes really read, so text the child appends during the read comes with the
    // next call.
    offset += std::streamoff(added.size());
    return added;
}

// True once the child has ended; it stays unreaped, so its pid cannot be reused meanwhile.
bool hasEnded(pid_t child) {
    siginfo_t info{};
    for (;;) {
        const int result = ::waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT);
        // With WNOHANG the call also returns 0 while the child still runs; si_pid then stays 0 and
        // tells the two cases apart.
        if (result == 0) return info.si_pid == child;
        // An error other than an interruption counts as an end, or the caller would loop forever.
        if (errno != EINTR) return true;
    }
}

// The negative pid addresses the whole group, which the child leads because it is spawned with
// process group 0.
void killGroup(pid_t child) {
    ::kill(-child, SIGKILL);
    ::kill(child, SIGKILL);
}

}  // namespace

std::optional<std::filesystem::path> findProgramOnPath(std::string_view name) {
    // A name with a slash is a path, not something to look up.
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view{} : folders.substr(colon + 1);
        // Empty entries, as in "/usr/bin::/bin", are skipped rather than read as the current
        // folder.
        if (folder.empty()) continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

ChildRun runChildProgram(const ChildRequest& request, const CancelToken& cancel,
                         const std::function<void(std::string_view)>& watch) {
    ChildRun run;
    if (isCancelled(cancel)) {
        run.end = ChildRun::End::cancelled;
        return run;
    }
    // By convention the first argument is the program itself.
    std::vector<std::string> argumentTexts{request.program.string()};
    argumentTexts.insert(argumentTexts.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv = makePointers(argumentTexts);
    std::vector<std::string> environmentTexts = makeChildEnvironment(request.environment);
    std::vector<char*> envp = makePointers(environmentTexts);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, request.log.c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Its own process group, default signal handling and nothing blocked.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Signals ignored here would stay ignored in the child, so these go back to their defaults.
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, request.program.c_str(), &actions, &attributes,
                                      argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    // `run` still says notStarted here.
    if (spawned != 0 || child <= 0) return run;

    const auto deadline = std::chrono::steady_clock::now() + request.limit;
    std::streamoff logOffset = 0;
    bool killed = false;
    while (!hasEnded(child)) {
        // Cancel is tested before the deadline, so it wins when both hold. After a kill the loop
        // goes on until the child is seen to have ended.
        if (!killed && isCancelled(cancel)) {
            killGroup(child);
            killed = true;
            run.end = ChildRun::End::cancelled;
        } else if (!killed && std::chrono::steady_clock::now() > deadline) {
            killGroup(child);
            killed = true;
            run.end = ChildRun::End::timedOut;
        }
        if (watch && !killed) {
            const std::string added = readLogFrom(request.log, logOffset);
            if (!added.empty()) watch(added);
        }
        std::this_thread::sleep_for(kLookInterval);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Keeps the reason set at the kill instead of reporting the signal it caused.
    if (killed) return run;
    // Picks up what was written between the last look and the end.
    if (watch) {
        const std::string added = readLogFrom(request.log, logOffset);
        if (!added.empty()) watch(added);
    }
    if (WIFEXITED(status)) {
        run.end = ChildRun::End::exited;
        run.exitCode = WEXITSTATUS(status);
    } else {
        run.end = ChildRun::End::killedBySignal;
    }
    return run;
}

}  // namespace pelmora
