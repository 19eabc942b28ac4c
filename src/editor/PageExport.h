#pragma once
// The one page export: a design page written as a PNG, JPEG or Photoshop file, the base name
// of every exported file, and the post's text written beside the pages. The export sheet, the
// carousel export and the agent's tools all write through it, so the same page and choices give
// the same bytes under the same name whoever asks. Any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "model/Design.h"
#include "model/Project.h"
#include "psd/PSDWriter.h"
#include "render/RenderScope.h"

namespace pelmora {

enum class PageFormat { png, jpeg, psd };

// How a page is written: the format, the pixel scale, and whether a PNG leaves out the page
// background (the other formats ignore it).
struct PageExportChoices {
    PageFormat format = PageFormat::png;
    double scale = 1;
    bool transparent = false;
};

inline constexpr double pageJpegQuality = 0.92;

// "png", "jpg" or "psd".
std::string_view pageFileExtension(PageFormat format);

// The base of every exported file's name: the project's name with every "/" and every ":"
// replaced by "-".
std::string makeExportBaseName(std::string_view projectName);

// What writing one page gave. Without a failure the file was written (and for a Photoshop file
// `report` tells what it holds and left out).
struct PageWriteResult {
    enum class Failure {
        tooLarge,     // the page at the scale does not fit a Photoshop file: nothing written
        notRendered,  // no picture or no encoded data: nothing written
        notSaved,     // the write failed (`saveError`); an earlier file there is untouched
        exists,       // something that is not a page of this format stands there (`refusal`)
    };
    std::optional<Failure> failure;
    std::string refusal;
    std::error_code saveError;
    PSDWriter::Report report;
};

// "The file “<name>” couldn't be saved.": what a failed save says.
std::string makeNotSavedMessage(const std::filesystem::path& file);

// Renders (or encodes as PSD) the page with the project's render scope and writes it to the file
// atomically, replacing one of that name only when it is a picture (or a Photoshop file) itself
// (storage/ReplaceRule.h); anything else there is kept and nothing is rendered.
PageWriteResult writePageFile(const Design& page, const RenderScope& scope,
                              const std::filesystem::path& file, const PageExportChoices& choices);

// The file "<base> caption.txt" in the folder holding the project's post (`SocialPost.makeText`
// and a line feed), written atomically. Absent when the project has no post or an empty one.
struct PostTextResult {
    std::filesystem::path file;
    bool saved = false;
};
std::optional<PostTextResult> writePostTextFile(const Project& project,
                                                const std::filesystem::path& folder,
                                                std::string_view base);

}  // namespace pelmora
