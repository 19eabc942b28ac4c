/*
 * Turns frames into a coloured mesh by running the photogrammetry program step by step over one
 * work folder. Each step leaves files there that the next one reads: pictures and masks, the
 * feature database, the placed models, the object's points, the mesh. Progress is read from the
 * program's log while a step runs, and a failure at any step is thrown as a PhotogrammetryError.
 * The finished mesh is copied beside the output and renamed into place before the work folder
 * goes.
 */
#include "platform/photogrammetry/ColmapReconstruction.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "platform/photogrammetry/ChildProgram.h"
#include "platform/photogrammetry/SparseModel.h"

namespace pelmora {

namespace {

// A mask is used only when its lit share lies within these bounds: for an 800 by 600 picture, from
// 2400 to 432000 of its 480000 pixels.
constexpr double kMaskLeastCover = 0.005;
constexpr double kMaskMostCover = 0.9;
constexpr std::size_t kFewestMeshVertices = 4;

// The phases' shares of the progress: features, matching, mapping, meshing.
constexpr double kFeaturesEnd = 0.3;
// The ends must rise from phase to phase, because Pipeline::report drops any value that is not
// above the last one.
constexpr double kMatchingEnd = 0.5;
constexpr double kMappingEnd = 0.85;
// Reported once the object's points are written; reading the models before that reports nothing,
// so progress steps from at most 0.85 to 0.88.
constexpr double kMeshingStart = 0.88;

// A private folder (mode 0700) that is removed, with all it holds, when the run ends.
class WorkFolder {
public:
    explicit WorkFolder(const std::filesystem::path& parent) {
        std::string pattern = (parent / "pelmora-capture-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself and creates the folder. On failure path_
        // stays empty, which the caller has to test.
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~WorkFolder() {
        // With an error code remove_all does not throw for file errors, which matters while
        // another exception is unwinding the stack.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, or while the other still uses it.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

[[noreturn]] void fail(PhotogrammetryError::Kind kind, const std::string& text) {
    throw PhotogrammetryError(kind, text);
}

[[noreturn]] void failNotMatched() {
    fail(PhotogrammetryError::Kind::notMatched, "Not enough of the object could be matched between frames.");
}

// The last "[i/n]" after `key` in the text: i / n.
std::optional<double> lastCount(std::string_view text, std::string_view key) {
    // Searching from the end finds the newest count: after "Processed file [3/12]" the result is
    // 0.25.
    const std::size_t at = text.rfind(key);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t open = text.find('[', at);
    const std::size_t slash = text.find('/', open);
    const std::size_t close = text.find(']', slash);
    // A search that starts at npos also finds nothing, so one test covers every missing sign. A
    // line caught half written gives none, and the next look reads it whole.
    if (open == std::string_view::npos || slash == std::string_view::npos || close == std::string_view::npos)
        return std::nullopt;
    int done = 0, all = 0;
    const auto first = std::from_chars(text.data() + open + 1, text.data() + slash, done);
    const auto second = std::from_chars(text.data() + slash + 1, text.data() + close, all);
    // Refusing a total of zero or less keeps the division below valid.
    if (first.ec != std::errc() || second.ec != std::errc() || all <= 0) return std::nullopt;
    return std::clamp(double(done) / all, 0.0, 1.0);
}

// The mapper's "Registering image #k (m)": m images placed so far.
std::optional<int> lastRegistered(std::string_view text) {
    // The number in brackets counts, not the one after "#": "Registering image #12 (7)" gives 7.
    const std::size_t at = text.rfind("Registering image #");
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t open = text.find('(', at);
    const std::size_t close = text.find(')', open);
    if (open == std::string_view::npos || close == std::string_view::npos) return std::nullopt;
    int count = 0;
    if (std::from_chars(text.data() + open + 1, text.data() + close, count).ec != std::errc())
        return std::nullopt;
    return count;
}

// The steps of one reconstruction, to be called in the order reconstructMesh uses, since each
// reads what earlier ones left in the folder. Any step may throw, which ends the run. The options
// and the progress function are held by reference and must outlive the object.
class Pipeline {
public:
    Pipeline(const std::filesystem::path& program, const std::filesystem::path& folder,
             const PhotogrammetryOptions& options, const std::function<void(double)>& progress,
             const CancelToken& cancel)
        : program_(program), folder_(folder), options_(options), progress_(progress), cancel_(cancel) {}

    void report(double fraction) {
        // Progress never goes back, even when a later log line gives a smaller count.
        if (fraction <= reported_) return;
        reported_ = fraction;
        if (progress_) progress_(fraction);
    }

    // One step of the program; `watch` reads its log as it grows.
    void runStep(const std::string& what, std::vector<std::string> arguments,
                 const std::function<void(std::string_view)>& watch = {}) {
        ChildRequest request;
        request.program = program_;
        request.arguments = std::move(arguments);
        // All steps append to one log, and each run reads it from the start, so a watcher first
        // sees the text of earlier steps. Each watcher therefore searches for words of its own
        // step.
        request.log = folder_ / "log.txt";
        // The program is a Qt application; without a display it must not look for one. Its
        // log files go to the work folder, not to the temporary folder. Its OpenMP threads
        // sleep while they wait: spinning, they starve each other on a busy machine.
        request.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                               {"OMP_NUM_THREADS", threads()},
                               {"OMP_WAIT_POLICY", "PASSIVE"},
                               {"GLOG_log_dir", folder_.string()}};
        const ChildRun run = runChildProgram(request, cancel_, watch);
        // The token is asked again because a cancel may come after the last look, when the child
        // has already ended by itself.
        if (run.end == ChildRun::End::cancelled || isCancelled(cancel_))
            fail(PhotogrammetryError::Kind::cancelled, "3D capture was cancelled.");
        if (run.end == ChildRun::End::notStarted)
            fail(PhotogrammetryError::Kind::unavailable, "The photogrammetry program could not be started.");
        if (!run.succeeded()) {
            const std::string how = run.end == ChildRun::End::timedOut ? "took too long"
                                    : run.end == ChildRun::End::exited
                                        ? fmt::format("stopped with code {}", run.exitCode)
                                        : "stopped";
            fail(PhotogrammetryError::Kind::failed, fmt::format("the photogrammetry program {} while {}.", how, what));
        }
    }

    // At least one thread, whatever the options say.
    std::string threads() const { return std::to_string(std::max(1, options_.threads)); }

    // The frames as pictures and masks of the work folder; the masks only where they cover a
    // plausible share of the frame.
    void writeFrames(const std::vector<PhotogrammetryImage>& images) {
        std::filesystem::create_directories(folder_ / "images");
        std::filesystem::create_directories(folder_ / "masks");
        const int side = std::max(64, options_.maxImageSide);
        int index = 0;
        for (const PhotogrammetryImage& frame : images) {
            if (isCancelled(cancel_)) fail(PhotogrammetryError::Kind::cancelled, "3D capture was cancelled.");
            // A null frame is skipped before a number is taken, so the file names run on without
            // gaps.
            if (frame.image.isNull()) continue;
            QImage picture = frame.image.convertToFormat(QImage::Format_RGB888);
            // The aspect ratio is kept: with a side of 800, a 1920 by 1080 frame becomes 800 by
            // 450. Smaller frames are not enlarged.
            if (picture.width() > side || picture.height() > side)
                picture = picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // The padded number makes name order equal filming order for up to 1000 frames; the
            // sequential matcher relies on that order.
            const std::string name = fmt::format("frame-{:03}.jpg", index++);
            if (!picture.save(QString::fromStdString((folder_ / "images" / name).string()), "JPEG", 95))
                fail(PhotogrammetryError::Kind::failed, "the frames could not be written.");
            ++written_;
            if (!frame.mask || frame.mask->isNull()) continue;
            // The mask takes the picture's exact size, so that its pixels lie over the picture's.
            // Fast scaling picks existing values instead of blending them at the edges.
            QImage mask = frame.mask->convertToFormat(QImage::Format_Grayscale8)
                              .scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
            std::size_t lit = 0;
            for (int y = 0; y < mask.height(); ++y) {
                uchar* row = mask.scanLine(y);
                for (int x = 0; x < mask.width(); ++x) {
                    // Grey values become pure black or white, split at 128, so the share counted
                    // here is that of the mask as saved.
                    row[x] = row[x] >= 128 ? 255 : 0;
                    lit += row[x] ? 1 : 0;
                }
            }
            const double cover = double(lit) / (double(mask.width()) * mask.height());
            // The picture itself stays in the set; only its mask is left out.
            if (cover < kMaskLeastCover || cover > kMaskMostCover) continue;
            // The program looks for a mask under the picture's full name plus ".png", as in
            // "frame-007.jpg.png".
            mask.save(QString::fromStdString((folder_ / "masks" / (name + ".png")).string()), "PNG");
            ++masked_;
        }
    }

    void findFeatures() {
        std::vector<std::string> arguments{
            "feature_extractor", "--database_path", (folder_ / "database.db").string(),
            "--image_path", (folder_ / "images").string(),
            "--ImageReader.single_camera", "1", "--ImageReader.camera_model", "SIMPLE_RADIAL",
            "--SiftExtraction.use_gpu", "0", "--SiftExtraction.num_threads", threads(),
            "--SiftExtraction.max_image_size", std::to_string(options_.maxImageSide),
            "--SiftExtraction.max_num_features", std::to_string(options_.maxFeatures)};
        // The mask folder is named only when at least one mask was kept.
        if (masked_ > 0) {
            arguments.push_back("--ImageReader.mask_path");
            arguments.push_back((folder_ / "masks").string());
        }
        std::string seen;
        runStep("finding features", std::move(arguments), [&](std::string_view added) {
            // New text may begin or end in the middle of a line, so it is joined to the earlier
            // tail before the search.
            seen.append(added);
            if (const auto f = lastCount(seen, "Processed file")) report(kFeaturesEnd * *f);
            keepTail(seen);
        });
    }

    void matchFeatures() {
        std::string seen;
        // Compares frames that lie near each other in name order rather than every pair.
        runStep("matching frames",
                {"sequential_matcher", "--database_path", (folder_ / "database.db").string(),
                 "--SiftMatching.use_gpu", "0", "--SiftMatching.num_threads", threads(),
                 "--SequentialMatching.overlap", "8", "--SequentialMatching.quadratic_overlap", "1"},
                [&](std::string_view added) {
                    seen.append(added);
                    if (const auto f = lastCount(seen, "Matching image"))
                        report(kFeaturesEnd + (kMatchingEnd - kFeaturesEnd) * *f);
                    keepTail(seen);
                });
    }

    void placeCameras() {
        std::filesystem::create_directories(folder_ / "sparse");
        std::string seen;
        // The mapper stops with a failure when no pair of frames shares enough features.
        try {
        runStep("placing the frames",
                {"mapper", "--database_path", (folder_ / "database.db").string(), "--image_path",
                 (folder_ / "images").string(), "--output_path", (folder_ / "sparse").string(),
                 "--Mapper.num_threads", threads()},
                [&](std::string_view added) {
                    seen.append(added);
                    if (const auto count = lastRegistered(seen))
                        report(kMatchingEnd + (kMappingEnd - kMatchingEnd) *
                                                  std::min(1.0, double(*count) / std::max(1, written_)));
                    keepTail(seen);
                });
        } catch (const PhotogrammetryError& error) {
            // Only a failed step is reworded as too few matches; a cancel or a program that would
            // not start keeps its own kind.
            if (error.kind == PhotogrammetryError::Kind::failed) failNotMatched();
            throw;
        }
    }

    // The model with the most frames placed, in text form; too few placed frames is a failure.
    SparseModel readBestModel() {
        // The mapper may leave several models, one per subfolder, when the frames do not all join
        // up.
        std::optional<std::filesystem::path> best;
        std::size_t mostImages = 0;
        std::error_code error;
        std::size_t index = 0;
        // With the error code, a folder that cannot be opened yields no entries; `best` then stays
        // empty and the run ends as not matched.
        for (const auto& entry : std::filesystem::directory_iterator(folder_ / "sparse", error)) {
            if (!entry.is_directory()) continue;
            // One text folder per model, because the converter writes the same file names for
            // each.
            const std::filesystem::path text = folder_ / fmt::format("text-{}", index++);
            std::filesystem::create_directories(text);
            runStep("reading the placed frames",
                    {"model_converter", "--input_path", entry.path().string(), "--output_path",
                     text.string(), "--output_type", "TXT"});
            SparseModel model = readSparseModelText(text);
            // On a tie the model met first is kept, and a model without images is not chosen.
            if (model.images.size() > mostImages) {
                mostImages = model.images.size();
                best = text;
            }
        }
        // A third of the written frames, rounded up, but no fewer than six: 40 frames need (40 +
        // 2) / 3 = 14, while 10 frames need 6.
        const std::size_t fewest = std::max<std::size_t>(6, (std::size_t(written_) + 2) / 3);
        if (!best || mostImages < fewest) failNotMatched();
        // Only the folder of the best model was kept, so its text is read again.
        return readSparseModelText(*best);
    }

    std::filesystem::path makeSurface(const SparseModel& model) {
        const std::vector<OrientedPoint> points = orientObjectPoints(model);
        // Cameras can be placed without any point being left for the object; there is nothing to
        // mesh then.
        if (points.empty()) failNotMatched();
        const std::filesystem::path cloud = folder_ / "points.ply";
        if (!writeOrientedPointsPLY(points, cloud))
            fail(PhotogrammetryError::Kind::failed, "the object's points could not be written.");
        report(kMeshingStart);
        const std::filesystem::path mesh = folder_ / "mesh.ply";
        runStep("making the surface",
                {"poisson_mesher", "--input_path", cloud.string(), "--output_path", mesh.string(),
                 "--PoissonMeshing.depth", std::to_string(options_.meshDepth),
                 "--PoissonMeshing.trim", "5", "--PoissonMeshing.num_threads", threads()});
        // The mesher can end without a failure and still leave next to nothing, so the file is
        // judged by its vertices.
        if (readPLYVertexCount(mesh) < kFewestMeshVertices)
            fail(PhotogrammetryError::Kind::failed, "the surface could not be made from the object's points.");
        return mesh;
    }

    int written() const { return written_; }

private:
    // Only the end of a log matters for the counts.
    static void keepTail(std::string& text) {
        // Trimming starts above 8192 characters and keeps the last 4096, so it does not happen on
        // every call: a text of 9000 loses its first 4904. An unfinished last line stays in the
        // tail.
        if (text.size() > 8192) text.erase(0, text.size() - 4096);
    }

    std::filesystem::path program_;
    std::filesystem::path folder_;
    const PhotogrammetryOptions& options_;
    const std::function<void(double)>& progress_;
    CancelToken cancel_;
    // Below zero, so that a first report of 0 gets through.
    double reported_ = -1;
    // Pictures saved so far: the basis for the mapper's progress and for the fewest frames a model
    // must hold.
    int written_ = 0;
    // Masks kept; above zero, findFeatures hands over the mask folder.
    int masked_ = 0;
};

std::optional<std::filesystem::path> findProgram(const PhotogrammetryOptions& options) {
    if (options.program) {
        std::error_code error;
        // A program named in the options is used or nothing is: when it is no regular file, the
        // PATH is not searched instead.
        if (std::filesystem::is_regular_file(*options.program, error)) return options.program;
        return std::nullopt;
    }
    return findProgramOnPath("colmap");
}

}  // namespace

bool isPhotogrammetryAvailable(const PhotogrammetryOptions& options) {
    return findProgram(options).has_value();
}

void reconstructMesh(const std::vector<PhotogrammetryImage>& images,
                     const std::filesystem::path& output, const PhotogrammetryOptions& options,
                     const std::function<void(double)>& progress, const CancelToken& cancel) {
    const std::optional<std::filesystem::path> program = findProgram(options);
    if (!program) fail(PhotogrammetryError::Kind::unavailable, "No photogrammetry program is installed.");
    std::error_code error;
    std::filesystem::path parent = options.workParent;
    // The options' folder comes first, then the system's temporary folder, then "/tmp" when that
    // one cannot be told.
    if (parent.empty()) parent = std::filesystem::temp_directory_path(error);
    if (error || parent.empty()) parent = "/tmp";
    // Declared before the pipeline, so it is destroyed after it, also when a step throws.
    WorkFolder work(parent);
    if (work.path().empty()) fail(PhotogrammetryError::Kind::failed, "no work folder could be made.");

    Pipeline pipeline(*program, work.path(), options, progress, cancel);
    pipeline.report(0);
    pipeline.writeFrames(images);
    // Checked before any child is started; null frames do not count.
    if (pipeline.written() < 3) failNotMatched();
    pipeline.findFeatures();
    pipeline.matchFeatures();
    pipeline.placeCameras();
    const SparseModel model = pipeline.readBestModel();
    const std::filesystem::path mesh = pipeline.makeSurface(model);

    // Complete before it takes the output's name.
    const std::filesystem::path partial = output.parent_path() / ("." + output.filename().string() + ".part");
    // The partial file lies in the output's own folder, so the rename stays within one file system
    // and replaces an older output in one go. The work folder may be on another one, hence the
    // copy. A successful copy also clears an error left from the search for the temporary folder.
    std::filesystem::copy_file(mesh, partial, std::filesystem::copy_options::overwrite_existing, error);
    if (!error) std::filesystem::rename(partial, output, error);
    // Reached by a failed copy or a failed rename; either way the partial file is removed before
    // the error is thrown.
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        fail(PhotogrammetryError::Kind::failed, "the model file could not be written.");
    }
    // 1 is reported only once the output has its final name.
    pipeline.report(1);
}

}  // namespace pelmora
