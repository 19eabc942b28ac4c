#include "ui/frame/ExportRun.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include "appmodel/AppModel.h"
#include "editor/PageExport.h"
#include "editor/ProjectEditor.h"
#include "platform/core/Cancellation.h"

namespace pelmora {

// What the worker of a montage export shares with the main thread.
struct ExportRun::Relay {
    std::uint64_t run = 0;
    std::atomic<double> latest{0};
    // A delivery of the latest fraction is queued: reports in between only replace it.
    std::atomic<bool> queued{false};
    Cancellation cancel;
    QPointer<ExportRun> owner;  // read on the main thread only
    QPointer<AppModel> app;     // tells the outcome when the owner has gone
};

namespace {

// The toast of an export that ended with no sheet to show it.
void tellOutcome(AppModel& app, const std::optional<std::string>& failure,
                 const std::filesystem::path& destination) {
    if (failure)
        app.showToast(*failure, Toast::Style::error);
    else
        app.showToast("Exported " + destination.filename().string(), Toast::Style::success);
}

}  // namespace

ExportRun::ExportRun(AppModel& app, QObject* parent) : QObject(parent), app_(app) {}

// A montage export goes on when the project closes: its file is the user's, and a toast tells
// how it ended.
ExportRun::~ExportRun() = default;

void ExportRun::setSheetOpen(bool open) {
    const bool was = isSheetOpen();
    openSheets_ = std::max(0, openSheets_ + (open ? 1 : -1));
    if (open && !running_) {
        progress_.reset();
        result_.reset();
        error_.reset();
        errorIsNote_ = false;
        emit changed();
    } else if (isSheetOpen() != was) {
        emit changed();  // the chip of a running export comes or goes
    }
}

void ExportRun::clearOutcome() {
    result_.reset();
    error_.reset();
    errorIsNote_ = false;
    emit changed();
}

void ExportRun::setFailure(std::string message) {
    error_ = std::move(message);
    errorIsNote_ = false;
}

void ExportRun::setNote(std::string message) {
    // A failure says more than a note about what was left out.
    if (error_ && !errorIsNote_) return;
    error_ = std::move(message);
    errorIsNote_ = true;
}

ExportRun::PageOutcome ExportRun::writePageFile(const Design& page, const RenderScope& scope,
                                                const std::filesystem::path& file,
                                                const PageChoices& choices) {
    PageExportChoices how;
    how.format = choices.format == "png"   ? PageFormat::png
                 : choices.format == "psd" ? PageFormat::psd
                                           : PageFormat::jpeg;
    how.scale = choices.scale;
    how.transparent = choices.transparent;
    const PageWriteResult result = pelmora::writePageFile(page, scope, file, how);
    PageOutcome outcome;
    using Failure = PageWriteResult::Failure;
    if (result.failure == Failure::tooLarge) {
        outcome.failure = std::string(PSDWriter::kTooLargeMessage);
    } else if (result.failure == Failure::notRendered) {
        // An encoder that gives nothing is a page that could not be made: no file, and it says so.
        outcome.failure = std::string(pageFailedMessage);
    } else if (result.failure == Failure::exists) {
        outcome.failure = result.refusal;
    } else if (result.failure == Failure::notSaved) {
        outcome.failure = makeNotSavedMessage(file);
    } else {
        outcome.written = true;
        if (!result.report.leftOut.empty()) {
            std::string note(psdNotePrefix);
            for (std::size_t i = 0; i < result.report.leftOut.size(); ++i)
                note += (i ? ", " : "") + result.report.leftOut[i];
            outcome.note = std::move(note);
        }
    }
    return outcome;
}

bool ExportRun::writePage(const Design& page, const RenderScope& scope,
                          const std::filesystem::path& file, const PageChoices& choices) {
    PageOutcome outcome = writePageFile(page, scope, file, choices);
    if (outcome.failure) setFailure(std::move(*outcome.failure));
    if (outcome.note) setNote(std::move(*outcome.note));
    return outcome.written;
}

void ExportRun::writePages(const Project& project, const std::vector<Design>& pages,
                           const std::filesystem::path& destination, const PageChoices& choices) {
    const RenderScope scope = ProjectEditor::makeRenderScope(project);
    const std::string base = makeExportBaseName(project.name);
    bool wrote = false;
    if (pages.size() == 1) {
        wrote = writePage(pages.front(), scope, destination, choices);
    } else {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const auto file =
                destination / ProjectEditor::makePageFileName(base, i, choices.format);
            // One page's failure does not stop the others.
            wrote = writePage(pages[i], scope, file, choices) || wrote;
        }
        // The post's text is a courtesy: its failure is not reported.
        writePostTextFile(project, destination, base);
    }
    if (wrote) result_ = destination;
    progress_ = 1;
    emit changed();
}

void ExportRun::startMontage(const std::string& extension, Project project,
                             const std::filesystem::path& destination, ExportSettings settings) {
    if (running_) return;
    running_ = true;
    cancelling_ = false;
    progress_ = 0;
    const std::uint64_t run = ++run_;
    auto relay = std::make_shared<Relay>();
    relay->run = run;
    relay->owner = this;
    relay->app = &app_;
    relay_ = relay;
    emit changed();

    QThreadPool::globalInstance()->start([relay, extension, project = std::move(project),
                                          destination, settings] {
        const MontagePlayer::Progress progress = [relay](double fraction) {
            if (!std::isfinite(fraction)) return;
            relay->latest.store(fraction);
            if (relay->queued.exchange(true)) return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [relay] {
                    relay->queued.store(false);
                    if (relay->owner) relay->owner->applyProgress(relay->run);
                },
                Qt::QueuedConnection);
        };
        std::optional<std::string> failure;
        bool cancelled = false;
        try {
            if (extension == "gif")
                MontagePlayer::exportGIF(project, destination, gifMaxSide, gifFps, gifMaxDuration,
                                         progress, &relay->cancel);
            else if (extension == "m4a")
                MontagePlayer::exportSound(project, destination, progress, &relay->cancel);
            else
                MontagePlayer::exportMovie(project, settings, destination, progress, &relay->cancel);
        } catch (const ExportCancelled&) {
            cancelled = true;
        } catch (const std::exception& error) {
            failure = error.what();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [relay, cancelled, failure = std::move(failure), destination] {
                if (relay->owner)
                    relay->owner->finish(relay->run, cancelled, failure, destination);
                else if (relay->app && !cancelled)
                    tellOutcome(*relay->app, failure, destination);
            },
            Qt::QueuedConnection);
    });
}

void ExportRun::cancel() {
    if (!running_ || !relay_ || cancelling_) return;
    cancelling_ = true;
    relay_->cancel.cancel();
    emit changed();
}

void ExportRun::reportProgress(std::uint64_t run, double fraction) {
    if (!relay_ || relay_->run != run || !std::isfinite(fraction)) return;
    relay_->latest.store(fraction);
    applyProgress(run);
}

void ExportRun::applyProgress(std::uint64_t run) {
    // A report of an earlier run, or one that arrives after the end, changes nothing.
    if (run != run_ || !running_ || !relay_) return;
    const double fraction = std::clamp(relay_->latest.load(), 0.0, 1.0);
    if (progress_ == fraction) return;
    progress_ = fraction;
    emit changed();
}

void ExportRun::finish(std::uint64_t run, bool cancelled, std::optional<std::string> failure,
                       std::filesystem::path destination) {
    if (run != run_ || !running_) return;
    running_ = false;
    cancelling_ = false;
    relay_.reset();
    if (cancelled) {
        // Asked for: the sheet goes back to where it was before the export, with nothing to say.
        progress_.reset();
        emit changed();
        return;
    }
    if (failure) {
        error_ = *failure;
        errorIsNote_ = false;
        progress_.reset();
    } else {
        progress_ = 1;
        result_ = destination;
    }
    emit changed();
    if (!isSheetOpen()) tellOutcome(app_, failure, destination);
}

}  // namespace pelmora
