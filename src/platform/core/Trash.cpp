#include "platform/core/Trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

namespace pelmora {
namespace {

bool pathExists(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::filesystem::path fromQt(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

std::filesystem::path homeTrash() {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome)) return {};
    return fromQt(dataHome) / "Trash";
}

// Where a freedesktop Trash keeps its items: "<home trash>/files", "<top>/.Trash/<uid>/files" or
// "<top>/.Trash-<uid>/files".
bool isTrashFilesFolder(const std::filesystem::path& folder) {
    if (!folder.is_absolute() || folder.filename() != "files") return false;
    const std::filesystem::path trash = folder.parent_path();
    if (trash == homeTrash()) return true;
    const std::string uid = std::to_string(::getuid());
    if (trash.filename() == ".Trash-" + uid) return true;
    return trash.filename() == uid && trash.parent_path().filename() == ".Trash";
}

}  // namespace

bool moveFileToTrash(const std::filesystem::path& path) {
    if (path.empty()) return false;
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(path, error).lexically_normal();
    if (error || !pathExists(absolute)) return false;

    // Qt gives up on a home trash whose parent folders are missing and then trashes into the
    // current directory; making the folders first keeps it on the real Trash.
    if (const std::filesystem::path trash = homeTrash(); !trash.empty()) {
        std::filesystem::create_directories(trash / "files", error);
        std::filesystem::create_directories(trash / "info", error);
    }

    QString placed;
    const QString name = QFile::decodeName(QByteArray::fromStdString(absolute.string()));
    if (!QFile::moveToTrash(name, &placed)) return false;
    std::filesystem::path inTrash = fromQt(placed);
    if (inTrash.is_relative())
        inTrash = std::filesystem::absolute(inTrash, error).lexically_normal();
    if (!isTrashFilesFolder(inTrash.parent_path())) {
        // Somewhere that is no Trash: put the item back and report the failure.
        const std::filesystem::path info = inTrash.parent_path().parent_path() / "info" /
                                           (inTrash.filename().string() + ".trashinfo");
        if (::rename(inTrash.c_str(), absolute.c_str()) == 0) {
            ::unlink(info.c_str());
            ::rmdir(inTrash.parent_path().c_str());  // only when left empty
            ::rmdir(info.parent_path().c_str());
        }
        return false;
    }
    // Only an item that has left its place and reached the Trash counts as trashed.
    return !pathExists(absolute) && pathExists(inTrash);
}

}  // namespace pelmora
