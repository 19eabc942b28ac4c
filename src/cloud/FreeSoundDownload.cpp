/*
 * Checks a sound's address, streams the answer into a temporary file and gives that file only
 * after a media probe finds sound in it. `fetch` names the file with `extensionOf`, hands a sink
 * to the HTTP request, and closes that sink before it judges the status or probes the file. A
 * failed transfer is turned into status 0, so it takes the same way out as a refused answer: the
 * file is removed and the result is empty.
 */
#include "cloud/FreeSoundDownload.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>

#include <QUrl>

#include "model/Uuid.h"
#include "platform/media/MediaProbe.h"
#include "platform/net/AwaitHttp.h"
#include "platform/net/HttpClient.h"

namespace pelmora::FreeSoundDownload {
namespace {

// The text ends up in a file name, so separators, dots and non-ASCII bytes are turned down: "ogg"
// passes, "jpeg2000" fails with its 8 characters.
bool isPlainExtension(std::string_view text) {
    if (text.empty() || text.size() > 5) return false;
    for (const char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit) return false;
    }
    return true;
}

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

// Writes the body to a file as it arrives.
class SoundFileSink : public HttpAnswerSink {
public:
    explicit SoundFileSink(const std::filesystem::path& file)
        : file_(std::fopen(file.c_str(), "wb")) {}
    ~SoundFileSink() override { close(); }
    bool isOpen() const { return file_ != nullptr; }
    bool write(const char* data, std::size_t size) override {
        return file_ && std::fwrite(data, 1, size, file_) == size;
    }
    // `fclose` writes out what is still buffered, so its result tells whether the last bytes
    // reached the file. Clearing the pointer keeps the destructor from closing it a second time; a
    // repeated call gives false.
    bool close() {
        if (!file_) return false;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        return closed;
    }

private:
    std::FILE* file_;
};

void removeQuietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

}  // namespace

// Cutting at the last slash first keeps a dot in a folder name out: "/v1.2/rain" gives "mp3". The
// query isn't part of the path, so "/rain.ogg?v=a.b" gives "ogg".
std::string extensionOf(std::string_view url) {
    const QString path = QUrl(QString::fromUtf8(url.data(), qsizetype(url.size()))).path();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return std::string(fallbackExtension);
    const std::string extension = name.mid(dot + 1).toStdString();
    return isPlainExtension(extension) ? extension : std::string(fallbackExtension);
}

Task<std::optional<std::filesystem::path>> fetch(std::string url, HttpClient* http) {
    const QUrl address(QString::fromStdString(url));
    if (!isWebAddress(address)) co_return std::nullopt;
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    // The random id keeps downloads that run at the same time in separate files.
    const std::filesystem::path file =
        folder / ("pl-sound-" + Uuid::random().toString() + "." + extensionOf(url));
    auto sink = std::make_shared<SoundFileSink>(file);
    if (!sink->isOpen()) co_return std::nullopt;

    HttpRequest request;
    request.url = url;
    request.timeout = std::chrono::seconds(timeoutSeconds);
    request.maxAnswerBytes = maxBytes;
    request.answerSink = sink;
    int status = 0;
    try {
        AwaitCompletion<HttpResponse> answer =
            awaitHttp(http ? *http : HttpClient::shared(), std::move(request));
        const HttpResponse response = co_await answer;
        status = response.status;
    } catch (...) {
        status = 0;  // refused, failed, timed out or too large
    }
    // Closed on the failure path too, and before the probe, which opens the file by its path and
    // needs the buffered bytes in it.
    const bool written = sink->close();
    if (status < 200 || status > 299 || !written) {
        removeQuietly(file);
        co_return std::nullopt;
    }
    // A page or a picture served in place of the sound is not added.
    // The awaiter is named: this compiler destroys a lambda's captures twice when the lambda
    // is part of a temporary awaited in a coroutine.
    auto probing = onWorker([probed = file] {
        const std::optional<MediaProbe> probe = probeMediaFile(probed);
        return probe && probe->hasAudio;
    });
    const bool sound = co_await probing;
    if (!sound) {
        removeQuietly(file);
        co_return std::nullopt;
    }
    co_return file;
}

}  // namespace pelmora::FreeSoundDownload
