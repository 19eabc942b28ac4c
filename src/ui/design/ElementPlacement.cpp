/*
 * Puts a chosen search result on the page. placeElement adds an own asset or a shape directly and
 * returns; a result from another source goes to a coroutine that fetches the bytes, checks them on
 * a worker, stores them in the library and then adds a layer. One isSvg verdict steers both the
 * check and the stored extension. Because the project can change during the waits, the editor
 * travels as a shared pointer and is tested again just before the page is touched.
 */
#include "ui/design/ElementPlacement.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QString>
#include <QUrl>
#include <QXmlStreamReader>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorElements.h"
#include "platform/core/Task.h"
#include "platform/imaging/ImageFiles.h"
#include "platform/net/AwaitHttp.h"
#include "platform/net/HttpClient.h"
#include "platform/net/UrlParts.h"
#include "state/MediaLibrary.h"
#include "ui/design/ElementSearch.h"

namespace pelmora::ElementPlacement {
namespace {

constexpr std::array<std::string_view, 10> pictureExtensions = {
    "png", "jpg", "jpeg", "gif", "webp", "heic", "tif", "tiff", "bmp", "svg"};
// Pictures larger than this on a side are not placed (nothing would draw them).
constexpr int largestPictureSide = 16384;

// QUrl's path leaves out the query and the fragment, so "/cat.png?w=200" gives "/cat.png".
std::string addressPath(std::string_view url) {
    return QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())))
        .path()
        .toStdString();
}

std::string lowerText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

// The extension of the address's last path segment, lower-cased; empty when it has none.
std::string pathExtension(std::string_view url) {
    const std::string path = addressPath(url);
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Looking at the last segment alone keeps a dot in a folder name out of it: "/icons/star.SVG"
    // gives "svg", while "/v1.2/photo" and "/photo." give an empty text.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 >= name.size()) return {};
    return lowerText(name.substr(dot + 1));
}

// The picture format Qt's readers find in the bytes ("png", "jpeg", ...), lower-case.
std::string sniffedFormat(std::string_view bytes) {
    // fromRawData doesn't copy, so the caller's bytes must stay alive and unchanged while the
    // buffer reads them.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer).toLower().toStdString();
}

// The bytes are a picture Qt decodes, of a sensible size; decoded small, so a large picture
// costs little to check. Any thread.
bool isDecodablePicture(const std::string& bytes) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > largestPictureSide ||
        size.height() > largestPictureSide)
        return false;
    // The scale never enlarges: 4096 x 2048 is read as 256 x 128, and a 100 x 50 picture as it is.
    // A thin strip of 16384 x 10 would round down to no height, hence the lower bound of 1.
    const double scale = std::min(1.0, 256.0 / std::max(size.width(), size.height()));
    reader.setScaledSize(QSize(std::max(1, int(size.width() * scale)),
                               std::max(1, int(size.height() * scale))));
    return !reader.read().isNull();
}

// A whole, well-formed SVG document that draws (Qt's drawer takes a cut-off document too).
// Any thread.
bool isParseableSvg(const std::string& bytes) {
    // atEnd() also turns true at the first error, so the loop ends on broken input and hasError()
    // then tells the two endings apart.
    QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    while (!xml.atEnd()) xml.readNext();
    if (xml.hasError()) return false;
    return !drawSvgData(bytes, 64).isNull();
}

// Holding the shared pointer keeps the object but not the project open, so being alive and being
// the application's current editor are both tested. A null editor counts as not open.
bool isOpenEditor(AppModel& app, const std::shared_ptr<ProjectEditor>& editor) {
    return editor && editor->isAlive() && app.getEditor() == editor.get();
}

// The answer to one GET, or none when no answer came. (Awaited tasks are named: GCC 12 mishandles
// temporaries that live across a suspension.)
Task<std::optional<HttpResponse>> fetchElement(std::string url, Limits limits) {
    HttpRequest request{.method = "GET", .url = std::move(url), .timeout = limits.timeout,
                        .maxAnswerBytes = limits.maxBytes};
    // An exception from the request becomes an empty result, which gives the caller one failure
    // path for no answer and a bad status.
    try {
        AwaitCompletion<HttpResponse> answer = awaitHttp(HttpClient::shared(), std::move(request));
        HttpResponse response = co_await answer;
        co_return response;
    } catch (...) {
        co_return std::nullopt;
    }
}

// The arguments are taken by value because the coroutine runs on after its caller has returned.
// The app is a plain pointer and has to outlive the download.
Task<void> downloadAndPlace(AppModel* app, std::shared_ptr<ProjectEditor> editor, ElementItem item,
                            QPointer<ElementSearch> search, std::string submitted, Limits limits) {
    if (!item.fullURL || !isWebUrl(*item.fullURL)) {
        app->showToast(std::string(downloadFailed), Toast::Style::error);
        co_return;
    }
    const std::string url = *item.fullURL;
    Task<std::optional<HttpResponse>> fetching = fetchElement(url, limits);
    std::optional<HttpResponse> response = co_await fetching;
    // An error page is not a picture.
    if (!response || response->status < 200 || response->status > 299) {
        app->showToast(std::string(downloadFailed), Toast::Style::error);
        co_return;
    }
    auto bytes = std::make_shared<const std::string>(std::move(response->body));
    // Either sign is enough, so PNG bytes under an address ending in ".svg" are checked as SVG and
    // refused.
    const bool svg = isSvg(url, *bytes);
    auto checking = onWorker([bytes, svg] {
        return svg ? isParseableSvg(*bytes) : isDecodablePicture(*bytes);
    });
    const bool usable = co_await checking;
    if (!usable) {
        app->showToast(std::string(downloadFailed), Toast::Style::error);
        co_return;
    }
    const std::string tag = lowerText(search ? search->submitted() : submitted);
    std::optional<Asset> asset = app->getLibrary().addData(
        *bytes, AssetKind::image, capitalised(item.title), extensionFor(url, *bytes, svg),
        originFor(item), {tag});
    // This test has to follow the last wait, as the open project may have changed during any of
    // them. The asset is already stored by now.
    if (!asset || !isOpenEditor(*app, editor)) co_return;
    if (item.source == ElementItem::Source::photo) {
        (void)editor->addImageLayer(*asset, std::nullopt, false);
    } else {
        (void)addElementLayer(*editor, *asset);
    }
}

}  // namespace

bool isSvg(std::string_view url, std::string_view bytes) {
    return pathExtension(url) == "svg" || looksLikeSvg(bytes);
}

std::string extensionFor(std::string_view url, std::string_view bytes, bool svg) {
    if (svg) return "svg";
    const std::string fromPath = pathExtension(url);
    // A known extension in the path wins without a look at the bytes, and "jpeg" from there stays
    // "jpeg". An address ending in "/img.php" with JPEG content goes on to the sniffed "jpeg",
    // stored as "jpg".
    if (std::find(pictureExtensions.begin(), pictureExtensions.end(), fromPath) !=
        pictureExtensions.end())
        return fromPath;
    std::string sniffed = sniffedFormat(bytes);
    if (sniffed == "jpeg") sniffed = "jpg";
    if (!sniffed.empty() && std::find(pictureExtensions.begin(), pictureExtensions.end(), sniffed) !=
                                pictureExtensions.end())
        return sniffed;
    return "jpg";
}

std::string capitalised(std::string_view title) {
    QString text = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    // Only white space starts a new word: "hELLO big-cat" becomes "Hello Big-cat", and "3d box"
    // becomes "3d Box" because the digit uses up the word's start.
    bool wordStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        text[i] = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return text.toStdString();
}

AssetOrigin originFor(const ElementItem& item) {
    switch (item.source) {
        case ElementItem::Source::community:
            return AssetOrigin::element("Pelmora community");
        case ElementItem::Source::photo:
            return AssetOrigin::stock("Openverse", item.author, item.license, item.page);
        default:
            return AssetOrigin::element("Iconify \xC2\xB7 " + item.license.value_or(std::string()));
    }
}

void placeElement(AppModel& app, ProjectEditor& editor, ElementItem item,
                  QPointer<ElementSearch> search, std::string submitted, Limits limits) {
    switch (item.source) {
        case ElementItem::Source::mine:
            if (item.assetID)
                if (std::optional<Asset> asset = app.getLibrary().findAsset(*item.assetID))
                    (void)editor.addImageLayer(*asset, std::nullopt, false);
            return;
        case ElementItem::Source::shape:
            if (item.shape) (void)editor.addShape(*item.shape, std::nullopt, std::nullopt);
            return;
        default:
            break;
    }
    std::shared_ptr<ProjectEditor> shared = app.shareEditor();
    // If the caller's editor isn't the shared one, the coroutine gets a null pointer: the picture
    // is still downloaded and stored, but isOpenEditor then refuses the page change.
    if (shared.get() != &editor) shared.reset();
    startTask(downloadAndPlace(&app, std::move(shared), std::move(item), std::move(search),
                               std::move(submitted), limits));
}

}  // namespace pelmora::ElementPlacement
