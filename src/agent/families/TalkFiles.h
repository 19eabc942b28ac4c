#pragma once
// The files the talk tools read and write from paths a model or a client gives. A transcript
// is saved only as a regular file, written whole or not at all, and it replaces an existing
// file only when that file is itself a transcript of the format being written (named .txt,
// .srt, .vtt or .json as the format is, and holding such a transcript, or nothing), so that a
// path such as "~/.bashrc", "package.json" or a link to any file never loses its content. A subtitle file is read only
// when it is a regular file of at most 20 MiB: a pipe or a device is refused before anything
// waits on it. Both block on the disk: call them off the main thread.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::TalkFiles {

inline constexpr std::size_t subtitleFileLimit = 20u << 20;

// Writes `text`, a transcript in `format` (one of TranscriptText::formatNames), to `saveTo` (a
// leading tilde is the home folder; only an absolute path is taken), creating missing folders.
// An existing file is replaced by the one rule of storage/ReplaceRule.h (never a link or a
// folder). Fails with AIError: "Give an absolute path.", "<file> already exists and is not a
// .txt, .srt, .vtt or .json file.", the rule's refusal ("<file> already exists and is not a
// <.ext> transcript; choose another path." for another format's file or one holding something
// else), or the file system's message.
void saveTranscriptFile(const std::string& saveTo, std::string_view format, std::string_view text);
// The file `saveTranscriptFile` would write, after the same checks, creating nothing: asked
// before a long transcription so that a refused path fails at once.
std::filesystem::path checkTranscriptTarget(const std::string& saveTo, std::string_view format);

// Why a subtitle file was not read.
enum class SubtitleReadFault { unreadable, tooLarge };

struct SubtitleFileBytes {
    std::optional<std::string> bytes;
    SubtitleReadFault fault = SubtitleReadFault::unreadable;
};

// The whole file at `file` (a leading tilde is the home folder), or the fault.
SubtitleFileBytes readSubtitleFile(const std::string& file);

}  // namespace pelmora::TalkFiles
