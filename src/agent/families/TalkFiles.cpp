#include "agent/families/TalkFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cctype>
#include <system_error>

#include "agent/ExportPaths.h"
#include "model/AIError.h"
#include "model/Json.h"
#include "platform/core/AtomicFile.h"
#include "storage/ReplaceRule.h"

namespace pelmora::TalkFiles {

namespace {

// The extensions of the files a transcript may replace.
constexpr std::array<std::string_view, 4> transcriptExtensions{".txt", ".srt", ".vtt", ".json"};

std::string lowerExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool hasTranscriptExtension(const std::filesystem::path& file) {
    const std::string extension = lowerExtension(file);
    return std::find(transcriptExtensions.begin(), transcriptExtensions.end(), extension) !=
           transcriptExtensions.end();
}

// The extension of a transcript file in `format`.
std::string_view extensionOf(std::string_view format) {
    if (format == "srt") return ".srt";
    if (format == "vtt") return ".vtt";
    if (format == "json") return ".json";
    return ".txt";
}

[[noreturn]] void failWithFileSystem(const char* what, const std::filesystem::path& file,
                                     std::error_code error) {
    throw AIError(std::filesystem::filesystem_error(what, file, error).what());
}

// Closes the descriptor on every path out.
struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::filesystem::path checkTranscriptTarget(const std::string& saveTo, std::string_view format) {
    const std::filesystem::path file = ExportPaths::requireAbsolute(saveTo);
    if (file.filename().empty())
        throw AIError(file.string() + " is a folder; choose another path.");
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
    // Another kind of file named as no transcript is: a configuration, a script.
    if (std::filesystem::is_regular_file(status) && !hasTranscriptExtension(file))
        throw AIError(file.string() +
                      " already exists and is not a .txt, .srt, .vtt or .json file.");
    // Replaced only by a transcript of its own kind, never through a link: a package.json or a
    // notes file named .srt keeps its content.
    const std::string_view wanted = extensionOf(format);
    const ReplaceRule::Kind kind = ReplaceRule::transcriptKind(format);
    if (std::filesystem::is_regular_file(status) && lowerExtension(file) != wanted)
        throw AIError(file.string() + " already exists and is not " +
                      std::string(ReplaceRule::describe(kind)) + "; choose another path.");
    if (const auto refusal = ReplaceRule::refusal(file, kind)) throw AIError(*refusal);
    return file;
}

void saveTranscriptFile(const std::string& saveTo, std::string_view format, std::string_view text) {
    const std::filesystem::path file = checkTranscriptTarget(saveTo, format);
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) failWithFileSystem("cannot create directories", file.parent_path(), error);
    if (!writeFileAtomically(file, text)) {
        const int code = errno;
        failWithFileSystem("cannot write file", file,
                           std::error_code(code ? code : EIO, std::generic_category()));
    }
}

SubtitleFileBytes readSubtitleFile(const std::string& file) {
    const std::filesystem::path path = ExportPaths::expandHome(file);
    struct stat info {};
    // Looked at before it is opened: a pipe or a device would hold the read.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    if (static_cast<std::uint64_t>(info.st_size) > subtitleFileLimit)
        return {std::nullopt, SubtitleReadFault::tooLarge};
    OpenFile opened{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    // Checked again on what was opened, in case the name changed meanwhile.
    if (opened.fd < 0 || ::fstat(opened.fd, &info) != 0 || !S_ISREG(info.st_mode)) return {};
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(opened.fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > subtitleFileLimit) return {std::nullopt, SubtitleReadFault::tooLarge};
    }
    return {std::move(bytes), SubtitleReadFault::unreadable};
}

}  // namespace pelmora::TalkFiles
