#pragma once
// The one rule for every file the application writes at a path it was given (movies, GIFs,
// sound, Photoshop files, pictures of pages, transcripts and subtitles): a new path is written;
// a file already there is replaced only when it is a regular file (not a link, not a folder)
// whose content is of the kind being written, told by its signature or, for text, by the
// structure the application writes; anything else stays as it is and the write is refused,
// naming the path. Reads at most the start of a binary file and the whole of a small text one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::ReplaceRule {

enum class Kind {
    movie,           // an MPEG-4 or QuickTime movie
    gif,             // an animated picture
    sound,           // an M4A sound file
    psd,             // a Photoshop document (PSD or PSB)
    picture,         // a PNG or JPEG picture
    transcriptText,  // paragraphs, with or without their times, as a .txt transcript is written
    subripText,      // SubRip subtitles (.srt)
    webVTTText,      // WebVTT subtitles (.vtt)
    transcriptJSON,  // the words of a transcript as JSON
};

// The kind of a transcript written in `format` ("text", "timed", "srt", "vtt", "json"): any
// other name is read as text.
Kind transcriptKind(std::string_view format);

// "a movie", "a GIF", …: what a refusal says the file is not.
std::string_view describe(Kind kind);

// Whether `bytes`, the start of a file (or all of a text file), hold `kind`.
bool holds(Kind kind, std::string_view bytes);

// Why `file` may not be written as `kind`, or nothing when it may (no entry there, or a
// regular file of that kind):
//   "<file> already exists and is a folder; choose another path."
//   "<file> already exists and is a symbolic link; choose another path."
//   "<file> already exists and is not a regular file; choose another path."
//   "<file> already exists and is not <describe(kind)>; choose another path."
std::optional<std::string> refusal(const std::filesystem::path& file, Kind kind);

}  // namespace pelmora::ReplaceRule
