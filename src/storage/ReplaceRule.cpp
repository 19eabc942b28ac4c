/*
 * Decides whether an entry already at a path may be overwritten, by comparing its content with the
 * kind about to be written. refusal examines the directory entry first, then reads bytes and hands
 * them to holds, which sends text kinds to structural parsers and binary kinds to signature
 * comparisons. The text helpers return views into the caller's buffer, so that buffer must outlive
 * their results. Doubt counts against writing: an entry that can't be examined, read or recognised
 * is refused. Nothing is kept between calls.
 */
#include "storage/ReplaceRule.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>
#include <vector>

#include "model/Json.h"

namespace pelmora::ReplaceRule {
namespace {

// A text file larger than this is no transcript the application wrote: it is kept.
constexpr std::uintmax_t longestText = 256u << 20;
// Enough for the longest signature compared below, the eight bytes of PNG, and for the box type at
// bytes 4 to 7.
constexpr std::size_t signatureBytes = 16;

// Decides both how much refusal reads (the whole file or only signatureBytes) and which half of
// holds runs, so a new text kind must be added here as well as to the enum.
bool isText(Kind kind) {
    return kind == Kind::transcriptText || kind == Kind::subripText || kind == Kind::webVTTText ||
           kind == Kind::transcriptJSON;
}

// Left in place, the mark's three bytes would sit before the first cue number or "WEBVTT" and make
// a valid file fail.
std::string_view withoutByteOrderMark(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The lines of `text`, a carriage return before a line feed dropped.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    // The test is <= so that text ending in a line feed yields a last empty line: "a\n" gives "a"
    // and "". Empty text gives one empty line.
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(from, end - from);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        // When no line feed was left, end is text.size(), so this steps past the size and ends the
        // loop.
        from = end + 1;
    }
    return lines;
}

// Runs of non-empty lines, as subtitle cues are written.
std::vector<std::vector<std::string_view>> blocksOf(std::string_view text) {
    // Starting with one empty block keeps back() valid from the first line on.
    std::vector<std::vector<std::string_view>> blocks(1);
    for (std::string_view line : linesOf(text)) {
        if (line.empty()) {
            // A new block opens only after a filled one, so several blank lines in a row separate
            // no more than one does. A line of spaces is not empty and stays inside its block.
            if (!blocks.back().empty()) blocks.emplace_back();
        } else {
            blocks.back().push_back(line);
        }
    }
    // Drops the block opened by trailing blank lines. Every block returned therefore has at least
    // one line, which holdsWebVTT relies on when it reads block[0]; text without such lines gives
    // no blocks.
    if (blocks.back().empty()) blocks.pop_back();
    return blocks;
}

bool allDigits(std::string_view text) {
    // all_of is true for an empty range, so emptiness is ruled out separately.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

// "00:00:01,250" (SubRip) or "00:01.250" / "00:00:01.250" (WebVTT).
bool isTimecode(std::string_view text, char fraction) {
    // Splits at the last fraction mark: "00:00:01,250" leaves the clock "00:00:01" and the digits
    // "250". Only the shape is tested, not the width or range of a field.
    const std::size_t point = text.rfind(fraction);
    if (point == std::string_view::npos || !allDigits(text.substr(point + 1))) return false;
    std::string_view clock = text.substr(0, point);
    int parts = 0;
    while (!clock.empty()) {
        const std::size_t colon = clock.find(':');
        if (!allDigits(clock.substr(0, colon))) return false;
        ++parts;
        clock = colon == std::string_view::npos ? std::string_view() : clock.substr(colon + 1);
    }
    // "00:01" counts two fields and passes; a bare "01" counts one and does not.
    return parts >= 2 && parts <= 3;
}

// "<start> --> <end>", settings after the end allowed.
bool isTimingLine(std::string_view line, char fraction) {
    const std::size_t arrow = line.find(" --> ");
    if (arrow == std::string_view::npos) return false;
    // Five is the length of " --> ". For "00:01.250 --> 00:02.000 align:start" the end is then cut
    // at the next space to "00:02.000"; without settings, find gives npos and the whole rest is
    // kept.
    std::string_view end = line.substr(arrow + 5);
    end = end.substr(0, end.find(' '));
    return isTimecode(line.substr(0, arrow), fraction) && isTimecode(end, fraction);
}

// One block that breaks the pattern rejects the whole file. Cue numbers need not be in sequence,
// and a cue without words passes.
bool holdsSubRip(std::string_view text) {
    const auto blocks = blocksOf(text);
    return !blocks.empty() && std::all_of(blocks.begin(), blocks.end(), [](const auto& block) {
        return block.size() >= 2 && allDigits(block[0]) && isTimingLine(block[1], ',');
    });
}

bool holdsWebVTT(std::string_view text) {
    auto blocks = blocksOf(text);
    // The header must be alone in its block, though more text may follow "WEBVTT" on its line. The
    // emptiness test comes first because blocks[0][0] needs a block.
    if (blocks.empty() || !blocks[0][0].starts_with("WEBVTT") || blocks[0].size() != 1)
        return false;
    // The timing may come first or after a one-line cue identifier. A block of another sort, such
    // as a NOTE, makes the file fail, while a header without cues passes.
    return std::all_of(blocks.begin() + 1, blocks.end(), [](const auto& block) {
        return isTimingLine(block[0], '.') || (block.size() >= 2 && isTimingLine(block[1], '.'));
    });
}

// Paragraphs of one line each, a blank line between them, as readable transcripts are written
// (with or without a time before each); a single line feed at the end.
bool holdsParagraphs(std::string_view text) {
    if (text.ends_with('\n')) text.remove_suffix(1);
    // Tabs and carriage returns count as control bytes here. Without the unsigned cast, UTF-8
    // bytes from 0x80 up would be negative where char is signed, and accented text would be
    // rejected.
    if (std::any_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 && c != '\n';
        }))
        return false;
    std::size_t from = 0;
    while (true) {
        const std::size_t gap = text.find("\n\n", from);
        // With no gap left, the count is huge and substr stops at the end of the text. Three line
        // feeds in a row fail: the next paragraph then begins with a line feed.
        const std::string_view paragraph = text.substr(from, gap - from);
        if (paragraph.empty() || paragraph.find('\n') != std::string_view::npos) return false;
        if (gap == std::string_view::npos) return true;
        from = gap + 2;
    }
}

bool holdsTranscriptJSON(std::string_view text) {
    const std::optional<Json> document = json::tryParse(text);
    if (!document || !document->is_object()) return false;
    for (const auto& [key, value] : document->items())
        if (key != "duration" && key != "locale" && key != "words") return false;
    // The contains test must precede the const [] lookup, which needs the key to be present. The
    // entries of "words" are not examined.
    return document->contains("words") && (*document)["words"].is_array();
}

// ISO base media ("ftyp" first) or an older QuickTime movie opening with another box.
bool holdsMediaBoxes(std::string_view bytes, bool quickTimeToo) {
    // A box opens with a four-byte length and then its four-byte type, hence the eight bytes
    // needed.
    if (bytes.size() < 8) return false;
    const std::string_view box = bytes.substr(4, 4);
    if (box == "ftyp") return true;
    return quickTimeToo && (box == "moov" || box == "mdat" || box == "wide" || box == "free");
}

std::optional<std::string> readStart(const std::filesystem::path& file, std::uintmax_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(limit), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Only bad() is a failure: a file shorter than limit sets eofbit and failbit, which is normal
    // for a small binary file. gcount then trims the buffer to what was read.
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::string refused(const std::filesystem::path& file, std::string_view what) {
    return file.string() + " already exists and is " + std::string(what) +
           "; choose another path.";
}

}  // namespace

Kind transcriptKind(std::string_view format) {
    if (format == "srt") return Kind::subripText;
    if (format == "vtt") return Kind::webVTTText;
    if (format == "json") return Kind::transcriptJSON;
    return Kind::transcriptText;
}

std::string_view describe(Kind kind) {
    switch (kind) {
        case Kind::movie: return "a movie";
        case Kind::gif: return "a GIF";
        case Kind::sound: return "a sound file";
        case Kind::psd: return "a Photoshop file";
        case Kind::picture: return "a picture";
        case Kind::transcriptText: return "a .txt transcript";
        case Kind::subripText: return "a .srt transcript";
        case Kind::webVTTText: return "a .vtt transcript";
        case Kind::transcriptJSON: return "a .json transcript";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "a file of this kind";
}

// Blank content passes for text kinds only. An empty file fails each binary kind, since no
// signature matches.
bool holds(Kind kind, std::string_view bytes) {
    if (isText(kind)) {
        const std::string_view text = withoutByteOrderMark(bytes);
        // An empty file holds nothing to lose.
        if (isBlank(text)) return true;
        switch (kind) {
            case Kind::subripText: return holdsSubRip(text);
            case Kind::webVTTText: return holdsWebVTT(text);
            case Kind::transcriptJSON: return holdsTranscriptJSON(text);
            default: return holdsParagraphs(text);
        }
    }
    switch (kind) {
        case Kind::movie: return holdsMediaBoxes(bytes, true);
        case Kind::sound: return holdsMediaBoxes(bytes, false);
        case Kind::gif: return bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a");
        case Kind::psd: return bytes.starts_with("8BPS");
        case Kind::picture:
            return bytes.starts_with("\x89PNG\r\n\x1A\n") || bytes.starts_with("\xFF\xD8\xFF");
        default: return false;
    }
}

std::optional<std::string> refusal(const std::filesystem::path& file, Kind kind) {
    std::error_code error;
    // symlink_status examines the link itself; status would follow it and report the target.
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
    // A missing path may also be reported through error, and that is the ordinary case of a new
    // file, so it must not refuse.
    if (error && error != std::errc::no_such_file_or_directory)
        return refused(file, "not a regular file");
    if (!std::filesystem::exists(status)) return std::nullopt;
    if (std::filesystem::is_symlink(status)) return refused(file, "a symbolic link");
    if (std::filesystem::is_directory(status)) return refused(file, "a folder");
    if (!std::filesystem::is_regular_file(status)) return refused(file, "not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    const bool text = isText(kind);
    // Stays unset when the size is unknown, the text is over longestText or reading fails, and
    // each of these ends in a refusal. A 300 MiB .txt is thus refused without being read, while a
    // movie of that size has 16 bytes read.
    std::optional<std::string> bytes;
    if (!error && (!text || size <= longestText))
        bytes = readStart(file, text ? size : signatureBytes);
    if (!bytes || !holds(kind, *bytes)) return refused(file, "not " + std::string(describe(kind)));
    return std::nullopt;
}

}  // namespace pelmora::ReplaceRule
