/*
 * Gives each media write a hidden temporary name that carries the process id and start time, and
 * moves the finished file over its destination on commit. The constructor adds a line naming the
 * folder to a record shared by all runs, and the destructor takes the same line out, so a line
 * normally stays behind only when a process dies part way. Cleaning up reads those pieces back:
 * dead runs are picked from the record, and sweep then judges each file in their folders by its
 * own name and age. Every change to the record reads it, edits it and writes it whole while
 * holding recordMutex and then RecordLock, taken in that order.
 */
#include "platform/media/TemporaryOutput.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>
#include <system_error>

#include "platform/core/AtomicFile.h"
#include "platform/core/StandardFolders.h"
#include "platform/media/MediaError.h"

namespace pelmora {

namespace {

// The constructor builds names from these and readLeftoverName takes them apart, so changing one
// leaves files already on disk unrecognised.
constexpr std::string_view kSuffix = ".part";
constexpr std::string_view kMarker = "pelmora-";
constexpr std::size_t kHexDigits = 16;

std::string randomHex() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char text[kHexDigits + 1];
    // Zero padding keeps the length fixed, as isLowerHex demands exactly 16 digits: 255 becomes
    // "00000000000000ff".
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
    // A process that is gone has no stat file, so the text is empty and no parenthesis is found.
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

// The id alone is not enough: for a file marked 812 and 5000, a process 812 that started at 9000
// gives false.
bool isAlive(const RunIdentity& run) {
    const std::optional<unsigned long long> started = readStartOf(run.pid);
    return started && *started == run.started;
}

bool isLowerHex(std::string_view text) {
    return text.size() == kHexDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Takes plain digits only, and all of the text. Without the digit test from_chars would read "-5"
// into a signed type; a number too large for the type gives nothing.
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
    // A name such as ".mp4" has nothing before its dot and is not taken for a media file.
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string extension(name.substr(dot + 1));
    // Lower case lets "CLIP.MP4" match; the unsigned char matters because tolower is undefined for
    // negative values.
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

// Works from the end inwards, since the media name may itself hold dots.
// ".a.mp4.pelmora-812-5000.00000000000000ff.part" loses its first dot and suffix, then the hex,
// and the last piece left gives pid 812 and start 5000.
std::optional<Leftover> readLeftoverName(std::string_view name) {
    // The length test keeps the leading dot and the suffix's own dot apart: ".part" alone is
    // refused.
    if (name.size() < 1 + kSuffix.size() || name.front() != '.' || !name.ends_with(kSuffix))
        return std::nullopt;
    std::string_view inner = name.substr(1, name.size() - 1 - kSuffix.size());
    // "<name>.<hex>", or "<name>.pelmora-<pid>-<start>.<hex>".
    std::size_t dot = inner.rfind('.');
    if (dot == std::string_view::npos || !isLowerHex(inner.substr(dot + 1))) return std::nullopt;
    inner = inner.substr(0, dot);
    dot = inner.rfind('.');
    // Once the marker is there, a malformed owner refuses the name outright instead of trying it
    // as an unmarked one. A marked name needs no known extension.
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

// Adds to `removed` as it goes. A folder that can't be opened is passed over silently, and a file
// whose details can't be read is skipped while the rest go on.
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
        // The status is that of the entry itself, so a link is neither a directory to enter nor a
        // regular file to remove.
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
        // Either ground is enough: a file written 25 hours ago goes even if its run is alive, one
        // written an hour ago only if its name gives a run that is gone.
        const bool abandoned = now - written > TemporaryOutput::kAbandonedAge;
        const bool orphaned = leftover->run && !isAlive(*leftover->run);
        // remove answers false for a file that has already vanished, so the list holds only what
        // this sweep deleted.
        if ((abandoned || orphaned) && fs::remove(path, error)) removed.push_back(path);
    }
}

// The record of writes under way, changed under a lock on the folder that holds it (so that
// two runs never lose each other's lines, and nothing else is left there), and under a mutex
// for the writes of this run.
std::mutex recordMutex;

struct RecordLock {
    int fd = -1;
    explicit RecordLock(const std::filesystem::path& record) {
        std::error_code error;
        std::filesystem::create_directories(record.parent_path(), error);
        // An flock lock lasts while any copy of the descriptor is open; close-on-exec keeps a
        // program started meanwhile from holding it on.
        fd = ::open(record.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) ::flock(fd, LOCK_EX);
    }
    ~RecordLock() {
        // Closing the descriptor is what releases the lock, so the object must live until the
        // record has been written.
        if (fd >= 0) ::close(fd);
    }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;
};

// A record that doesn't exist reads as no lines.
std::vector<std::string> readRecordLines(const std::filesystem::path& record) {
    std::vector<std::string> lines;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

bool writeRecordLines(const std::filesystem::path& record, const std::vector<std::string>& lines) {
    std::error_code error;
    // With no lines left the file itself is removed; one that was already absent counts as
    // success.
    if (lines.empty()) return std::filesystem::remove(record, error) || !error;
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return writeFileAtomically(record, text);
}

// "<pid> <start> <hex> <folder>": the run, and the folder, which may hold blanks.
struct RecordEntry {
    RunIdentity run;
    std::filesystem::path folder;
};

// Only the first three blanks split the line, so "812 5000 00000000000000ff /home/My Films" gives
// the folder "/home/My Films". The hex field is passed over unchecked.
std::optional<RecordEntry> readRecordLine(std::string_view line) {
    std::string_view fields[3];
    for (std::string_view& field : fields) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos) return std::nullopt;
        field = line.substr(0, blank);
        line.remove_prefix(blank + 1);
    }
    const auto pid = readDigits<long long>(fields[0]);
    const auto started = readDigits<unsigned long long>(fields[1]);
    if (!pid || !started || line.empty() || line.front() != '/') return std::nullopt;
    return RecordEntry{RunIdentity{*pid, *started}, std::filesystem::path(line)};
}

}  // namespace

TemporaryOutput::TemporaryOutput(std::filesystem::path destination) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(destination, error);
    // If no absolute path can be made the destination stays as given; when that is relative, the
    // write goes unrecorded.
    destination_ = error ? std::move(destination) : std::move(absolute);
    const std::filesystem::path folder = destination_.parent_path();
    const RunIdentity run = thisRun();
    const std::string owner =
        std::string(kMarker) + std::to_string(run.pid) + "-" + std::to_string(run.started);
    const std::string name = destination_.filename().string();
    do {
        // Standing in the destination's own folder lets commit rename the file rather than copy it
        // across file systems.
        temporary_ = folder / ("." + name + "." + owner + "." + randomHex() + std::string(kSuffix));
    } while (std::filesystem::exists(temporary_, error));
    // A folder name holding a line feed cannot be recorded; the default sweeps still cover the
    // usual folders.
    const std::string folderText = folder.string();
    if (!folder.is_absolute() || folderText.find('\n') != std::string::npos) return;
    // The random part tells apart two writes by one run into the same folder, so each destructor
    // erases its own line only.
    const std::string line = std::to_string(run.pid) + " " + std::to_string(run.started) + " " +
                             randomHex() + " " + folderText;
    const std::filesystem::path record = recordFile();
    const std::lock_guard<std::mutex> held(recordMutex);
    const RecordLock lock(record);
    std::vector<std::string> lines = readRecordLines(record);
    lines.push_back(line);
    // Kept only once the line is really in the record; otherwise the destructor leaves the record
    // alone.
    if (writeRecordLines(record, lines)) recordLine_ = line;
}

TemporaryOutput::~TemporaryOutput() {
    // The file goes before its line: a process killed between the two leaves a line without a
    // file, which the next launch drops, rather than a file nobody recorded.
    if (!committed_) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
    if (recordLine_.empty()) return;
    const std::filesystem::path record = recordFile();
    const std::lock_guard<std::mutex> held(recordMutex);
    const RecordLock lock(record);
    std::vector<std::string> lines = readRecordLines(record);
    std::erase(lines, recordLine_);
    writeRecordLines(record, lines);
}

std::filesystem::path TemporaryOutput::recordFile() {
    return resolveDataFolder() / "Exports under way.txt";
}

// The lock is held through the sweeps, so another run beginning or ending a write waits until they
// are done.
std::vector<std::filesystem::path> TemporaryOutput::removeRecordedLeftovers() {
    std::vector<std::filesystem::path> removed;
    const std::filesystem::path record = recordFile();
    const std::lock_guard<std::mutex> held(recordMutex);
    const RecordLock lock(record);
    std::vector<std::string> kept;
    for (const std::string& line : readRecordLines(record)) {
        const std::optional<RecordEntry> entry = readRecordLine(line);
        if (!entry) continue;  // unreadable: nothing to sweep by it
        // The write may still be going on, so its line stays for its own destructor to erase.
        if (isAlive(entry->run)) {
            kept.push_back(line);
            continue;
        }
        // A live run may be writing in this folder too; its recent files stay, as sweep checks the
        // run in each name.
        sweep(entry->folder, 0, removed);
    }
    writeRecordLines(record, kept);
    return removed;
}

std::string TemporaryOutput::url() const {
    // The path is not percent-escaped, as FFmpeg's file protocol takes what follows the prefix
    // literally.
    return "file:" + temporary_.string();
}

// The file must be complete and closed by its writer beforehand, since nothing here flushes or
// checks it.
void TemporaryOutput::commit() {
    std::error_code error;
    std::filesystem::rename(temporary_, destination_, error);
    if (error) {
        // The message is taken first because the removal below reuses `error`.
        const std::string reason = error.message();
        std::filesystem::remove(temporary_, error);
        throw MediaError(MediaError::Kind::write,
                         "can't replace " + destination_.string() + ": " + reason);
    }
    committed_ = true;
}

// Goes by names and ages alone; the record is neither read nor changed.
std::vector<std::filesystem::path> TemporaryOutput::removeLeftovers(
    const std::filesystem::path& folder, int depth) {
    std::vector<std::filesystem::path> removed;
    sweep(folder, depth, removed);
    return removed;
}

}  // namespace pelmora
