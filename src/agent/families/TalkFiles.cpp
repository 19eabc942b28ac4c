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
#include "sound/TranscriptText.h"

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

std::string_view withoutByteOrderMark(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

// Whether `bytes` hold a transcript of the kind the extension names, as this tool writes them:
// cues for subtitles, the transcript's members for JSON, text for the rest.
bool holdsTranscript(std::string_view extension, std::string_view bytes) {
    const std::string_view text = withoutByteOrderMark(bytes);
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return true;
    if (extension == ".json") {
        const std::optional<Json> document = json::tryParse(text);
        if (!document || !document->is_object()) return false;
        for (const auto& [key, value] : document->items())
            if (key != "duration" && key != "locale" && key != "words") return false;
        return document->contains("words") && (*document)["words"].is_array();
    }
    if (extension == ".srt" || extension == ".vtt") {
        const bool webVTT = text.starts_with("WEBVTT");
        return webVTT == (extension == ".vtt") &&
               !TranscriptText::parseSubtitles(text).empty();
    }
    // Plain text: no NUL and no other control character a text has no use for.
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && c != '\n' && c != '\r' && c != '\t';
    });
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
    const std::filesystem::path asked = ExportPaths::requireAbsolute(saveTo);
    std::error_code error;
    // Links anywhere on the way, the last one too, lead to the file that would be written.
    std::filesystem::path file = std::filesystem::weakly_canonical(asked, error);
    if (error) failWithFileSystem("cannot resolve path", asked, error);
    if (file.filename().empty()) throw AIError(file.string() + " is not a regular file.");

    const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_regular_file(status))
            throw AIError(file.string() + " is not a regular file.");
        if (!hasTranscriptExtension(file))
            throw AIError(file.string() +
                          " already exists and is not a .txt, .srt, .vtt or .json file.");
        // Replaced only by a transcript of its own kind: a package.json or a notes file named
        // .srt keeps its content.
        const std::string_view wanted = extensionOf(format);
        const SubtitleFileBytes existing = readSubtitleFile(file.string());
        if (lowerExtension(file) != wanted || !existing.bytes ||
            !holdsTranscript(wanted, *existing.bytes))
            throw AIError(file.string() + " already exists and is not a " + std::string(wanted) +
                          " transcript.");
    }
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
