// Copying layers to the system clipboard, pasting whatever it offers, and placing dropped
// files (with ProjectEditorClipboard.h, a Photoshop document's layers).

#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipboard.h"
#include "platform/core/Task.h"
#include "psd/PSDReader.h"
#include "platform/imaging/ImageFiles.h"
#include "platform/media/MediaProbe.h"
#include "state/MediaLibrary.h"
#include "storage/JsonCoders.h"

namespace pelmora {
namespace {

// How far pasted layers move from the copied ones, and dropped files from each other.
constexpr double kPasteOffset = 24;
constexpr double kDropStep = 30;

// Whether a file can be read as the media its kind says: a picture that decodes (a Photoshop
// document by its signature: it is kept as a document even when its flattened picture cannot
// be drawn), a movie with a picture track, a sound with sound, a 3D model that is a file with
// data. Any thread.
bool canReadAsMedia(const std::filesystem::path& url) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(url, error) || std::filesystem::file_size(url, error) == 0 ||
        error)
        return false;
    const std::optional<AssetKind> kind = MediaLibrary::kind(url);
    if (!kind) return false;
    switch (*kind) {
        case AssetKind::image:
            if (ProjectEditor::isPhotoshopFile(url)) return true;
            // Decoded for real (reduced while decoding where the format allows it): a header
            // that parses over data that does not is refused too.
            return !readImageScaled(url, 256).isNull();
        case AssetKind::video: {
            const std::optional<MediaProbe> media = probeMediaFile(url);
            return media && media->video && media->video->width > 0 && media->video->height > 0;
        }
        case AssetKind::audio: {
            const std::optional<MediaProbe> media = probeMediaFile(url);
            return media && media->hasAudio;
        }
        case AssetKind::model:
            return true;
    }
    return false;
}

// What an import of plain files gave: the assets added, and the files that could not be read.
struct PlainFilesImport {
    std::vector<Asset> assets;
    std::vector<std::filesystem::path> unreadable;
};

// Each file is read (pictures decoded, movies and sounds probed) before it lands: one that
// cannot be read adds nothing and is named to the user. The reading, copying and probing run
// on the worker pool; the records are added on the main thread.
Task<PlainFilesImport> readAndImportPlainFiles(QPointer<MediaLibrary> library,
                                               std::vector<std::filesystem::path> urls) {
    // Awaiters are named: GCC 12 destroys a temporary of a co_await expression twice.
    auto sorting = onWorker([urls = std::move(urls)] {
        std::pair<std::vector<std::filesystem::path>, std::vector<std::filesystem::path>> sorted;
        for (const std::filesystem::path& url : urls)
            (canReadAsMedia(url) ? sorted.first : sorted.second).push_back(url);
        return sorted;
    });
    auto sorted = co_await sorting;
    PlainFilesImport result;
    result.unreadable = std::move(sorted.second);
    if (!sorted.first.empty()) {
        auto importing = MediaLibrary::importFilesOffMain(library, std::move(sorted.first),
                                                          AssetOrigin::imported());
        result.assets = co_await importing;
    }
    co_return result;
}

// "“a.png” can't be opened", "“a.png” and 2 other files can't be opened".
std::string makeUnreadableMessage(const std::vector<std::filesystem::path>& files) {
    const std::string first = "“" + files.front().filename().string() + "”";
    if (files.size() == 1) return first + " can't be opened";
    const std::size_t more = files.size() - 1;
    return first + " and " + std::to_string(more) + (more == 1 ? " other file" : " other files") +
           " can't be opened";
}

std::mutex& placerMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const ProjectEditor::PhotoshopPlacer>& installedPlacer() {
    static std::shared_ptr<const ProjectEditor::PhotoshopPlacer> placer;
    return placer;
}

// The application's clipboard; none in a program without a GUI application.
QClipboard* findClipboard() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    return QGuiApplication::clipboard();
}

QString layersFormat() {
    return QString::fromUtf8(ProjectEditor::layersMimeType.data(),
                             static_cast<qsizetype>(ProjectEditor::layersMimeType.size()));
}

// The copied layers on the clipboard; none when there are none or they do not read as
// layers (any program can write there).
std::optional<std::vector<Layer>> readLayers(const QMimeData& mime) {
    if (!mime.hasFormat(layersFormat())) return std::nullopt;
    const QByteArray data = mime.data(layersFormat());
    try {
        std::vector<Layer> layers = MediaLibrary::makeDecoder().decode<std::vector<Layer>>(
            std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
        if (layers.empty()) return std::nullopt;
        return layers;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The local files on the clipboard; none unless every item is one.
std::optional<std::vector<std::filesystem::path>> readFiles(const QMimeData& mime) {
    if (!mime.hasUrls()) return std::nullopt;
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : mime.urls()) {
        if (!url.isLocalFile()) return std::nullopt;
        files.emplace_back(url.toLocalFile().toStdString());
    }
    if (files.empty()) return std::nullopt;
    return files;
}

// The clipboard's picture as PNG bytes.
std::optional<std::string> readPicturePNG(const QMimeData& mime) {
    if (!mime.hasImage()) return std::nullopt;
    const QImage picture = qvariant_cast<QImage>(mime.imageData());
    if (picture.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG") || bytes.isEmpty())
        return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

TextStyle ProjectEditor::makePasteTextStyle() {
    // A new text style's values but for the weight and size.
    TextStyle style;
    style.weight = FontWeight::semibold;
    style.size = 72;
    return style;
}

void ProjectEditor::copySelectedLayers() {
    const Design& page = getCurrentDesign();
    std::set<Uuid> ids;
    for (const Layer& layer : page.findTopmostSelected(selection_)) ids.insert(layer.id);
    ids = page.expandWithDescendants(ids);
    std::vector<Layer> layers;
    for (const Layer& layer : page.layers)
        if (ids.contains(layer.id)) layers.push_back(layer);
    if (layers.empty()) return;

    std::string payload;
    try {
        payload = MediaLibrary::makeEncoder().encode(layers);
    } catch (const std::exception&) {
        return;  // the clipboard keeps what it had
    }
    QClipboard* clipboard = findClipboard();
    if (!clipboard) return;
    auto* mime = new QMimeData;
    mime->setData(layersFormat(),
                  QByteArray(payload.data(), static_cast<qsizetype>(payload.size())));
    // Other programs get the words of a copied text.
    if (const TextContent* text = layers.front().content.get<LayerContent::Text>())
        mime->setText(QString::fromStdString(text->text));
    clipboard->setMimeData(mime);
}

void ProjectEditor::pasteLayers(const std::vector<Layer>& layers) {
    // Every pasted layer gets its own id, also when the payload repeats one. A group link
    // follows the first pasted layer with the named id, as lookups on a page do.
    std::vector<Uuid> newIDs;
    std::map<Uuid, Uuid> renamed;
    for (const Layer& layer : layers) {
        newIDs.push_back(Uuid::random());
        renamed.try_emplace(layer.id, newIDs.back());
    }
    const std::set<Uuid> pasted(newIDs.begin(), newIDs.end());

    std::set<Uuid> selected;
    editCurrentDesign("Paste", [&](Design& page) {
        for (std::size_t i = 0; i < layers.size(); ++i) {
            Layer layer = layers[i];
            layer.id = newIDs[i];
            const auto parent = layer.parentID ? renamed.find(*layer.parentID) : renamed.end();
            // A layer copied out of its group lands outside any group.
            if (parent == renamed.end() || parent->second == layer.id) {
                layer.parentID.reset();
            } else {
                layer.parentID = parent->second;
            }
            if (!layer.isGroupLayer() && !layer.isAdjustmentLayer()) {
                layer.frame.origin.x += kPasteOffset;
                layer.frame.origin.y += kPasteOffset;
            }
            page.layers.push_back(std::move(layer));
        }
        page.normalizeLayerTree();
        // The pasted layers the repaired tree leaves at the top level.
        for (const Layer& layer : page.layers)
            if (pasted.contains(layer.id) && !layer.parentID) selected.insert(layer.id);
    });
    setSelection(std::move(selected));
}

void ProjectEditor::paste() {
    QClipboard* clipboard = findClipboard();
    if (!clipboard) return;
    const QMimeData* mime = clipboard->mimeData();
    if (!mime) return;

    if (std::optional<std::vector<Layer>> layers = readLayers(*mime)) {
        pasteLayers(*layers);
        return;
    }
    if (std::optional<std::vector<std::filesystem::path>> files = readFiles(*mime)) {
        QMetaObject::invokeMethod(
            this,
            [this, files = std::move(*files)] {
                if (isAlive()) importDroppedFiles(files, std::nullopt);
            },
            Qt::QueuedConnection);
        return;
    }
    if (std::optional<std::string> png = readPicturePNG(*mime)) {
        QMetaObject::invokeMethod(
            this,
            [this, png = std::move(*png)] {
                if (!isAlive()) return;
                const std::optional<Asset> asset =
                    app_.getLibrary().addData(png, AssetKind::image, std::string(pastedImageName),
                                              "png", AssetOrigin::imported(), {});
                if (asset) addImageLayer(*asset, std::nullopt, false);
            },
            Qt::QueuedConnection);
        return;
    }
    if (mime->hasText()) {
        const std::string text = mime->text().toStdString();
        if (!text.empty()) addReadableText(text, makePasteTextStyle(), std::nullopt);
    }
}

void ProjectEditor::setPhotoshopPlacer(PhotoshopPlacer placer) {
    auto installed = placer ? std::make_shared<const PhotoshopPlacer>(std::move(placer)) : nullptr;
    std::lock_guard lock(placerMutex());
    installedPlacer() = std::move(installed);
}

bool ProjectEditor::isPhotoshopFile(const std::filesystem::path& url) {
    return PSDReader::isPhotoshopFile(url);
}

void ProjectEditor::importDroppedFiles(const std::vector<std::filesystem::path>& urls,
                                       std::optional<Point> point) {
    std::shared_ptr<const PhotoshopPlacer> placer;
    {
        std::lock_guard lock(placerMutex());
        placer = installedPlacer();
    }
    std::vector<std::filesystem::path> rest;
    for (const std::filesystem::path& url : urls) {
        if (!placer || workspace_ != Workspace::design || !isPhotoshopFile(url)) {
            rest.push_back(url);
            continue;
        }
        // A document that is not placed is imported like any other file, when it is known.
        (*placer)(*this, url, point, [alive = watchAlive(), editor = this, url, point](bool placed) {
            const std::shared_ptr<const bool> live = alive.lock();
            if (!placed && live && *live) editor->importPlainFiles({url}, point);
        });
    }
    importPlainFiles(rest, point);
}

void ProjectEditor::importPlainFiles(const std::vector<std::filesystem::path>& rest,
                                     std::optional<Point> point) {
    if (rest.empty()) return;
    // Read, copied and probed off the main thread: a large file does not freeze the window.
    // What comes back is placed only into this editor while it is still the open one.
    QPointer<ProjectEditor> editor(this);
    startTask(readAndImportPlainFiles(QPointer<MediaLibrary>(&app_.getLibrary()), rest),
              std::function<void(TaskResult<PlainFilesImport>)>(
                  [editor, point](TaskResult<PlainFilesImport> result) {
                      if (result.failed() || !editor || !editor->isAlive() ||
                          editor->app_.getEditor() != editor.data())
                          return;
                      const PlainFilesImport imported = result.get();
                      editor->placeImportedFiles(imported.assets, imported.unreadable, point);
                  }));
}

void ProjectEditor::placeImportedFiles(const std::vector<Asset>& assets,
                                       const std::vector<std::filesystem::path>& unreadable,
                                       std::optional<Point> point) {
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const Asset& asset = assets[i];
        if (workspace_ == Workspace::montage) {
            addAssetClip(asset, std::nullopt, false);
        } else if (asset.kind == AssetKind::audio) {
            addAssetClip(asset, std::nullopt, false);
            app_.showToast(std::string(soundAddedMessage), Toast::Style::success);
        } else if (asset.kind == AssetKind::image || asset.kind == AssetKind::video) {
            std::optional<Point> at;
            if (point) {
                const double step = kDropStep * static_cast<double>(i);
                at = Point{point->x + step, point->y + step};
            }
            addImageLayer(asset, at, false);
        }
    }
    if (!unreadable.empty())
        app_.showToast(makeUnreadableMessage(unreadable), Toast::Style::error);
}

bool placeLayerGroup(ProjectEditor& editor, const Uuid& pageID, const std::vector<Layer>& layers,
                     const Layer& group, const Rect& rect) {
    return editor.editDesign(pageID, "Place Photoshop file", [&](Design& page) {
        for (Layer layer : layers) {
            if (!layer.parentID) layer.parentID = group.id;
            if (layer.isGroupLayer() || layer.isAdjustmentLayer()) layer.frame = rect;
            page.layers.push_back(std::move(layer));
        }
        page.layers.push_back(group);
        page.normalizeLayerTree();
    });
}

}  // namespace pelmora
