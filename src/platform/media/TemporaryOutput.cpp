#include "platform/media/TemporaryOutput.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>
#include <system_error>

#include "platform/media/MediaError.h"

namespace pelmora {

namespace {

constexpr std::string_view kSuffix = ".part";
constexpr std::string_view kMarker = "pelmora-";
constexpr std::size_t kHexDigits = 16;

std::string randomHex() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char text[kHexDigits + 1];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

// A process as the system knows it: its id, and when it started (clock ticks after boot), so
// that an id reused by a later process is not taken for the one that wrote a file.
struct RunIdentity {
    long long pid = 0;
    unsigned long long started = 0;
    bool operator==(const RunIdentity&) const = default;
};

std::optional<unsigned long long> readStartOf(long long pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream text;
    text << file.rdbuf();
    const std::string stat = text.str();
    // The name in parentheses may hold anything: the fields are counted after its end.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // Fields 3 to 21 come before the start time (22).
    for (int i = 3; i <= 21; ++i)
        if (!(fields >> field)) return std::nullopt;
    unsigned long long started = 0;
    if (!(fields >> started)) return std::nullopt;
    return started;
}

// Read each time: a forked child is a run of its own.
RunIdentity thisRun() {
    const long long pid = ::getpid();
    return RunIdentity{pid, readStartOf(pid).value_or(0)};
}

bool isAlive(const RunIdentity& run) {
    const std::optional<unsigned long long> started = readStartOf(run.pid);
    return started && *started == run.started;
}

bool isLowerHex(std::string_view text) {
    return text.size() == kHexDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

template <typename Number>
std::optional<Number> readDigits(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(),
                                     [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The files the writers make: what an unmarked temporary file must be named after.
bool namesWrittenMedia(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::string_view known : {"mp4", "m4v", "mov", "gif", "m4a"})
        if (extension == known) return true;
    return false;
}

// What a file name says of the temporary file it may be: nothing when it is not one, the run
// that made it when it says so, an unknown run when it is named the earlier way.
struct Leftover {
    std::optional<RunIdentity> run;
};

std::optional<Leftover> readLeftoverName(std::string_view name) {
    if (name.size() < 1 + kSuffix.size() || name.front() != '.' || !name.ends_with(kSuffix))
        return std::nullopt;
    std::string_view inner = name.substr(1, name.size() - 1 - kSuffix.size());
    // "<name>.<hex>", or "<name>.pelmora-<pid>-<start>.<hex>".
    std::size_t dot = inner.rfind('.');
    if (dot == std::string_view::npos || !isLowerHex(inner.substr(dot + 1))) return std::nullopt;
    inner = inner.substr(0, dot);
    dot = inner.rfind('.');
    if (dot != std::string_view::npos && inner.substr(dot + 1).starts_with(kMarker)) {
        const std::string_view owner = inner.substr(dot + 1 + kMarker.size());
        const std::size_t dash = owner.find('-');
        if (dot == 0 || dash == std::string_view::npos) return std::nullopt;
        const auto pid = readDigits<long long>(owner.substr(0, dash));
        const auto started = readDigits<unsigned long long>(owner.substr(dash + 1));
        if (!pid || !started) return std::nullopt;
        return Leftover{RunIdentity{*pid, *started}};
    }
    if (inner.empty() || !namesWrittenMedia(inner)) return std::nullopt;
    return Leftover{std::nullopt};
}

void sweep(const std::filesystem::path& folder, int depth,
           std::vector<std::filesystem::path>& removed) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return;
    const auto now = fs::file_time_type::clock::now();
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error) return;
        const fs::path path = entries->path();
        const fs::file_status status = entries->symlink_status(error);
        if (error) continue;
        if (fs::is_directory(status)) {
            if (depth > 0) sweep(path, depth - 1, removed);
            continue;
        }
        if (!fs::is_regular_file(status)) continue;
        const std::optional<Leftover> leftover = readLeftoverName(path.filename().string());
        if (!leftover) continue;
        const auto written = fs::last_write_time(path, error);
        if (error) continue;
        const bool abandoned = now - written > TemporaryOutput::kAbandonedAge;
        const bool orphaned = leftover->run && !isAlive(*leftover->run);
        if ((abandoned || orphaned) && fs::remove(path, error)) removed.push_back(path);
    }
}

}  // namespace

TemporaryOutput::TemporaryOutput(std::filesystem::path destination) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(destination, error);
    destination_ = error ? std::move(destination) : std::move(absolute);
    const std::filesystem::path folder = destination_.parent_path();
    const RunIdentity run = thisRun();
    const std::string owner =
        std::string(kMarker) + std::to_string(run.pid) + "-" + std::to_string(run.started);
    const std::string name = destination_.filename().string();
    do {
        temporary_ = folder / ("." + name + "." + owner + "." + randomHex() + std::string(kSuffix));
    } while (std::filesystem::exists(temporary_, error));
}

TemporaryOutput::~TemporaryOutput() {
    if (committed_) return;
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
}

std::string TemporaryOutput::url() const {
    return "file:" + temporary_.string();
}

void TemporaryOutput::commit() {
    std::error_code error;
    std::filesystem::rename(temporary_, destination_, error);
    if (error) {
        const std::string reason = error.message();
        std::filesystem::remove(temporary_, error);
        throw MediaError(MediaError::Kind::write,
                         "can't replace " + destination_.string() + ": " + reason);
    }
    committed_ = true;
}

std::vector<std::filesystem::path> TemporaryOutput::removeLeftovers(
    const std::filesystem::path& folder, int depth) {
    std::vector<std::filesystem::path> removed;
    sweep(folder, depth, removed);
    return removed;
}

}  // namespace pelmora
