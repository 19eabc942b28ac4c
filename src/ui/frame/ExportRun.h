#pragma once
// The export of one open project: the pages written as PNG, JPEG or Photoshop files, or the
// montage written as an MP4 movie, a GIF or M4A sound, with the progress, the file written and
// the error line the export sheet shows. One per editor, so closing the sheet loses nothing:
// a reopened sheet shows the export under way (the top bar's chip shows it meanwhile), and one
// that ends with no sheet open says how it went in a toast. One export at a time; a running
// one can be cancelled.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "model/Project.h"
#include "render/RenderScope.h"
#include "video/MontagePlayer.h"

namespace pelmora {

class AppModel;

class ExportRun : public QObject {
    Q_OBJECT

public:
    static constexpr std::string_view pageFailedMessage = "This page couldn't be rendered";
    static constexpr std::string_view psdNotePrefix =
        "Not in the PSD (Photoshop stores them differently): ";
    static constexpr double gifMaxSide = 540;
    static constexpr double gifFps = 12;
    static constexpr double gifMaxDuration = 20;

    // What the design export writes: the format ("png", "jpg" or "psd", also the extension),
    // the pixel scale and whether a PNG leaves out the page background.
    struct PageChoices {
        std::string format = "png";
        double scale = 1;
        bool transparent = false;
    };

    explicit ExportRun(AppModel& app, QObject* parent = nullptr);
    // A montage export still running goes on; a toast tells how it ended.
    ~ExportRun() override;

    // --- What the sheet shows ------------------------------------------------------------
    const std::optional<double>& progress() const { return progress_; }
    const std::optional<std::filesystem::path>& result() const { return result_; }
    const std::optional<std::string>& error() const { return error_; }
    // A montage export runs.
    bool isRunning() const { return running_; }
    // The running export was asked to stop and has not ended yet.
    bool isCancelling() const { return running_ && cancelling_; }
    // The sheet tells when it opens and closes; an export ending with no sheet open shows a
    // toast instead. An opening while nothing runs starts from a clean state.
    // Counted: a sheet closing while the next one opens leaves it open.
    void setSheetOpen(bool open);
    bool isSheetOpen() const { return openSheets_ > 0; }

    // --- Runs ------------------------------------------------------------------------------
    // Starting any run clears the result and the error; the progress stays.
    void clearOutcome();
    // Writes the pages on this thread: one page to `destination`, several into the folder
    // `destination` as "<base> 01.<format>"… with "<base> caption.txt" when the project has a
    // post that is not empty. Ends with the progress at 1; the result is set only when a file
    // was written. A page's failure replaces an earlier failure or note, never the reverse.
    void writePages(const Project& project, const std::vector<Design>& pages,
                    const std::filesystem::path& destination, const PageChoices& choices);
    // What writing one page gave: whether the file was written, the failure, or the note of
    // what a Photoshop file left out.
    struct PageOutcome {
        bool written = false;
        std::optional<std::string> failure;
        std::optional<std::string> note;
    };
    // Renders (or encodes as PSD) one page and writes it atomically to the file. Any thread.
    static PageOutcome writePageFile(const Design& page, const RenderScope& scope,
                                     const std::filesystem::path& file, const PageChoices& choices);
    // One page to a file; answers whether the file was written. Sets the error line.
    bool writePage(const Design& page, const RenderScope& scope,
                   const std::filesystem::path& file, const PageChoices& choices);
    // Starts the montage export ("mp4", "gif" or "m4a") of a copy of the project on a worker;
    // ignored while one runs.
    void startMontage(const std::string& extension, Project project,
                      const std::filesystem::path& destination, ExportSettings settings);
    // Stops the running montage export at its next frame: its temporary file goes, a file at
    // the destination stays as it was, and it ends with no result, no error line and no
    // toast. Nothing while none runs.
    void cancel();
    // The progress callback of a running export: any thread. Reports of an earlier run, or
    // arriving after the end, are dropped.
    void reportProgress(std::uint64_t run, double fraction);
    std::uint64_t runNumber() const { return run_; }

signals:
    void changed();

private:
    struct Relay;
    void finish(std::uint64_t run, bool cancelled, std::optional<std::string> failure,
                std::filesystem::path destination);
    void applyProgress(std::uint64_t run);
    void setFailure(std::string message);
    void setNote(std::string message);

    AppModel& app_;
    std::optional<double> progress_;
    std::optional<std::filesystem::path> result_;
    std::optional<std::string> error_;
    bool errorIsNote_ = false;
    bool running_ = false;
    bool cancelling_ = false;
    int openSheets_ = 0;
    std::uint64_t run_ = 0;
    std::shared_ptr<Relay> relay_;
};

}  // namespace pelmora
