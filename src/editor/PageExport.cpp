/*
 * Writes a design page to disk in one of three formats, and the post's text as a separate file. A
 * page passes the replace rule first, so a refused target costs no rendering. After that the
 * Photoshop branch encodes and saves on its own, while PNG and JPEG share one path of rendering,
 * encoding and saving. Both paths save through the same helper, which turns a failed write into an
 * error code.
 */
#include "editor/PageExport.h"

#include <cerrno>
#include <cmath>

#include <QImage>

#include "platform/core/AtomicFile.h"
#include "render/ImageEncoders.h"
#include "storage/ReplaceRule.h"

namespace pelmora {
namespace {

// The error of a failed atomic write: the system's, else a generic input/output error.
std::error_code savedOrError(const std::filesystem::path& file, std::string_view bytes) {
    // Cleared first, so that a value left by an earlier call is not reported as the cause. A write
    // that fails without setting errno gives EIO.
    errno = 0;
    if (writeFileAtomically(file, bytes)) return {};
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

}  // namespace

std::string_view pageFileExtension(PageFormat format) {
    switch (format) {
        case PageFormat::png:
            return "png";
        case PageFormat::jpeg:
            return "jpg";
        case PageFormat::psd:
            return "psd";
    }
    // Reached only by a value outside the three enumerators.
    return "png";
}

std::string makeExportBaseName(std::string_view projectName) {
    std::string base(projectName);
    // A slash would otherwise split the name into folders when joined to a path: "a/b:c" becomes
    // "a-b-c".
    for (char& c : base)
        if (c == '/' || c == ':') c = '-';
    return base;
}

std::string makeNotSavedMessage(const std::filesystem::path& file) {
    return "The file “" + file.filename().string() + "” couldn't be saved.";
}

PageWriteResult writePageFile(const Design& page, const RenderScope& scope,
                              const std::filesystem::path& file, const PageExportChoices& choices) {
    PageWriteResult result;
    const auto kind =
        choices.format == PageFormat::psd ? ReplaceRule::Kind::psd : ReplaceRule::Kind::picture;
    if (std::optional<std::string> refusal = ReplaceRule::refusal(file, kind)) {
        result.failure = PageWriteResult::Failure::exists;
        result.refusal = std::move(*refusal);
        return result;
    }
    if (choices.format == PageFormat::psd) {
        // Checked before encoding, so a page too large for the format leaves the file on disk as
        // it was.
        if (!PSDWriter::fits(page, choices.scale)) {
            result.failure = PageWriteResult::Failure::tooLarge;
            return result;
        }
        const PSDWriter::Output output = PSDWriter::write(page, scope, choices.scale);
        // Stored before the save, so the report is filled in even when the write then fails.
        result.report = output.report;
        result.saveError =
            savedOrError(file, std::string_view(reinterpret_cast<const char*>(output.bytes.data()),
                                                output.bytes.size()));
        if (result.saveError) result.failure = PageWriteResult::Failure::notSaved;
        return result;
    }
    // The background is changed on a copy, since the caller's page is const. A JPEG keeps its
    // background even when transparent is set.
    Design copy = page;
    if (choices.transparent && choices.format == PageFormat::png)
        copy.background = Fill::color(RGBA{0, 0, 0, 0});
    // A scale that is zero, negative, infinite or not a number skips the renderer and ends as
    // notRendered, like a failed encoding.
    const std::optional<QImage> picture =
        std::isfinite(choices.scale) && choices.scale > 0
            ? RenderScope::renderDesignAtScale(copy, scope, choices.scale)
            : std::nullopt;
    std::optional<std::string> data;
    if (picture)
        data = choices.format == PageFormat::png ? encodeCompactPNG(*picture)
                                                 : encodeJPEG(*picture, pageJpegQuality);
    if (!data) {
        result.failure = PageWriteResult::Failure::notRendered;
        return result;
    }
    result.saveError = savedOrError(file, *data);
    if (result.saveError) result.failure = PageWriteResult::Failure::notSaved;
    return result;
}

std::optional<PostTextResult> writePostTextFile(const Project& project,
                                                const std::filesystem::path& folder,
                                                std::string_view base) {
    // No value means there was nothing to write; a failed write still gives a result, with saved
    // false.
    if (!project.social || project.social->isEmpty()) return std::nullopt;
    PostTextResult result;
    result.file = folder / (std::string(base) + " caption.txt");
    result.saved = writeFileAtomically(result.file, project.social->makeText() + "\n");
    return result;
}

}  // namespace pelmora
