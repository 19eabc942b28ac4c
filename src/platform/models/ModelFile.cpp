#include "platform/models/ModelFile.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QImageReader>
#include <QString>

#include "platform/models/ModelImport.h"

namespace pelmora {

namespace {


void writeAllToPipe(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += std::size_t(n);
    }
}

// Assimp is outside code reading outside input, and some files make it loop for ever or abort
// on an assertion: it runs in a child process that hands the nodes back through a pipe. Only
// the forking thread exists in the child, which touches nothing but the import.
std::optional<std::vector<ModelNode>> importInChildProcess(const std::filesystem::path& file,
                                                           const ModelReadLimits& limits,
                                                           const std::filesystem::path& companions) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(fds[0]);
        // The parent keeps freed memory for reuse; writing into those shared pages would copy
        // each one. They are handed back (to come again as fresh pages), and large blocks come
        // from fresh pages.
        ::malloc_trim(0);
        ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
        std::optional<std::vector<ModelNode>> nodes = importModelFile(file, limits, companions);
        if (nodes) writeAllToPipe(fds[1], encodeModelNodes(*nodes));
        ::close(fds[1]);
        ::_exit(nodes ? 0 : 1);
    }
    ::close(fds[1]);
    // A larger pipe lets the child hand a big model over in fewer turns.
    ::fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
    std::string bytes;
    bool finished = false;
    const auto deadline = std::chrono::steady_clock::now() + limits.timeLimit;
    std::vector<char> buffer(1 << 20);
    while (!finished) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd fd{fds[0], POLLIN, 0};
        const int ready = ::poll(&fd, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = ::read(fds[0], buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            finished = n == 0;
            break;
        }
        bytes.append(buffer.data(), std::size_t(n));
    }
    ::close(fds[0]);
    if (!finished) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return decodeModelNodes(bytes, limits);
}

std::optional<QImage> decodeTexture(const ModelTexture& texture) {
    if (!texture.declared) return std::nullopt;
    QImage image;
    if (texture.width > 0 && texture.height > 0) {
        if (texture.encoded.size() != std::size_t(texture.width) * std::size_t(texture.height) * 4)
            return std::nullopt;
        // b, g, r, a in memory: ARGB32 on a little-endian machine.
        image = QImage(reinterpret_cast<const uchar*>(texture.encoded.data()), texture.width,
                       texture.height, texture.width * 4, QImage::Format_ARGB32)
                    .copy();
    } else if (!texture.encoded.empty()) {
        image = QImage::fromData(QByteArray::fromRawData(texture.encoded.data(), qsizetype(texture.encoded.size())));
    } else if (!texture.file.empty()) {
        QImageReader reader(QString::fromStdString(texture.file.string()));
        image = reader.read();
    }
    if (image.isNull()) return std::nullopt;
    return image;
}

void decodeTextures(std::vector<ModelNode>& nodes) {
    for (ModelNode& node : nodes) {
        if (node.mesh)
            for (ModelSubmesh& sub : node.mesh->submeshes)
                if (sub.material) {
                    sub.material->baseColorTexture = decodeTexture(sub.material->texture);
                    sub.material->texture = {sub.material->texture.declared, {}, 0, 0, {}};
                }
        decodeTextures(node.children);
    }
}

}  // namespace

std::vector<ModelNode> readModelFile(const std::filesystem::path& file, const ModelReadLimits& limits,
                                     const std::filesystem::path& companions) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return {};
    std::optional<std::vector<ModelNode>> nodes = importInChildProcess(file, limits, companions);
    if (!nodes) return {};
    decodeTextures(*nodes);
    return std::move(*nodes);
}

}  // namespace pelmora
