/*
 * Finds the file that a tool call names and turns pictures into what a tool can answer with.
 * resolveMedia and imageOutput report failure by throwing AIError, while loadThumbnail returns
 * none. JPEG holds no transparency and imageOutput doesn't flatten, so a see-through picture has
 * to go through flattenOnCheckerboard first if its clear parts are to be seen.
 */
#include "agent/families/StudyMedia.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "agent/ToolArguments.h"
#include "model/AIError.h"
#include "platform/core/StandardFolders.h"
#include "render/AssetImageCache.h"
#include "render/ImageEncoders.h"
#include "storage/AssetFiles.h"

namespace pelmora::StudyTools {

namespace {

constexpr int kSmallestCheckeredSide = 192;
constexpr int kCellsOnShorterSide = 24;
constexpr int kSmallCell = 8;
constexpr double kEvenGrey = 0.62;
constexpr double kOddGrey = 0.82;

QColor grey(double level) {
    return QColor::fromRgbF(float(level), float(level), float(level), 1.0f);
}

}  // namespace

std::filesystem::path expandTilde(const std::string& path) {
    if (path == "~") return resolveHomeFolder();
    // Both characters of "~/" are cut off, because joining a path that starts with a slash would
    // replace the home folder instead of extending it.
    if (path.starts_with("~/")) return resolveHomeFolder() / path.substr(2);
    return path;
}

std::filesystem::path resolveMedia(const Json& arguments) {
    const std::optional<std::string> path =
        ToolArguments::readString(ToolArguments::member(arguments, "path"));
    if (path && !path->empty()) {
        std::error_code error;
        // The error code form doesn't throw; if the absolute path can't be worked out, the
        // expanded one is used as it stands.
        std::filesystem::path url = std::filesystem::absolute(expandTilde(*path), error);
        if (error) url = expandTilde(*path);
        if (!std::filesystem::is_regular_file(url, error))
            throw AIError(noFileMessage + url.string());
        return url;
    }
    // An id without a file in the library ends in the same message as no id.
    if (auto id = ToolArguments::readUUID(ToolArguments::member(arguments, "asset_id")))
        if (auto url = AssetFiles::shared().lookupURL(*id)) return *url;
    throw AIError(noMediaMessage);
}

ToolOutput imageOutput(const std::optional<QImage>& picture, double quality) {
    if (!picture || picture->isNull()) throw AIError(cannotDrawMessage);
    std::optional<std::string> jpeg = encodeJPEG(*picture, quality);
    if (!jpeg) throw AIError(cannotDrawMessage);
    return ToolOutput::image(std::move(*jpeg), "image/jpeg");
}

std::optional<QImage> loadThumbnail(const std::filesystem::path& file, int maxSide) {
    return loadImageFile(file, maxSide);
}

QImage flattenOnCheckerboard(const QImage& picture) {
    if (picture.isNull() || !picture.hasAlphaChannel()) return picture;
    const int width = picture.width();
    const int height = picture.height();
    const int shorter = std::min(width, height);
    // 192 / 24 is 8, so the cell size doesn't jump at the limit and can't become 0: a shorter side
    // of 1080 gives 45, one of 100 gives 8.
    const int cell = shorter >= kSmallestCheckeredSide ? shorter / kCellsOnShorterSide : kSmallCell;

    QImage board(width, height, QImage::Format_ARGB32_Premultiplied);
    if (board.isNull()) return picture;
    QPainter painter(&board);
    const QColor even = grey(kEvenGrey);
    const QColor odd = grey(kOddGrey);
    // Cells at the right and bottom edges may reach past the picture; the painter clips them.
    for (int row = 0; row * cell < height; ++row)
        for (int column = 0; column * cell < width; ++column)
            painter.fillRect(column * cell, row * cell, cell, cell,
                             (row + column) % 2 == 0 ? even : odd);
    painter.drawImage(0, 0, picture);
    // Painting has to be finished before the board is converted.
    painter.end();
    return board.convertToFormat(QImage::Format_RGB32);
}

}  // namespace pelmora::StudyTools
