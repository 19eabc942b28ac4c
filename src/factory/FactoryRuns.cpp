// The factory's three runs: render, upload and schedule, statistics.

#include <cstdio>

#include "appmodel/AppModel.h"
#include "factory/FactoryEngine.h"
#include "factory/FactoryExport.h"
#include "factory/YouTubeAuth.h"
#include "factory/YouTubeUploader.h"
#include "platform/core/Cancellation.h"
#include "platform/core/FailureText.h"
#include "state/MediaLibrary.h"
#include "video/MontagePlayer.h"
#include "model/CountedNoun.h"

namespace pelmora {

namespace {

// "%03d.mp4" of the video's number.
std::string movieFileName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "%03d.mp4", number);
    return name;
}

// Takes the message by value because it lowers the case in place; "Quota Exceeded" and
// "quotaExceeded" both match. The cast to unsigned char keeps bytes above 127 from reaching
// tolower as negative numbers, which is undefined.
bool containsQuota(std::string message) {
    for (char& c : message) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return message.find("quota") != std::string::npos;
}

// Tells a stop from a failure by throwing the error again and looking at its type. The pointer
// must not be null, so callers test it first.
bool isStop(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TaskCancelled&) {
        return true;
    } catch (const ExportCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Renders the due videos one after another into the series' folder. The loop walks a copy of the
// batch taken at the start, while state changes go to the stored batch through updateBatch, since
// that one may have changed while the coroutine was suspended.
Task<void> FactoryEngine::render(Uuid seriesID) {
    if (isRendering_) co_return;
    std::optional<FactoryBatch> found = findBatch(seriesID);
    if (!found) co_return;
    FactoryBatch series = std::move(*found);

    // The items must match the hooks one for one. A batch with none, or with a count that differs,
    // gets a rebuilt list, which is stored before the loop so that the later updates by index and
    // id refer to the same items.
    if (series.items.empty() || series.items.size() != series.hookAssetIDs.size()) {
        series.items = rebuildItems(series);
        upsertBatch(series);
    }

    // No co_await stands between the test at the top and this line, so a second call on the same
    // thread can't slip in and start another run.
    setIsRendering(true);
    auto cancel = makeCancelToken();
    renderCancel_ = cancel;
    // Quitting stops the run the same way, before the saves.
    const StoppableWork::Handle running = StoppableWork::track(cancel);
    const std::filesystem::path folder = makeOutputFolder(series);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    MediaLibrary& library = app_.getLibrary();
    const int total = static_cast<int>(series.items.size());
    int attempted = 0, failed = 0;
    bool stopped = false;
    for (const FactoryItem& item : series.items) {
        if (cancel->isCancelled()) {
            stopped = true;
            break;
        }
        // Only pending items and failed ones without a YouTube id are taken, so a repeated run
        // leaves finished videos alone.
        const bool due = item.state == FactoryItemState::pending ||
                         (item.state == FactoryItemState::failed && !item.youtubeID);
        if (!due) continue;
        const std::optional<Asset> hook = library.findAsset(item.hookAssetID);
        if (!hook) continue;
        const int n = item.index + 1;
        setStatus("Rendering " + std::to_string(n) + "/" + std::to_string(total) + "\u2026");
        updateBatch(seriesID, [&](FactoryBatch& b) {
            b.setItemState(item.index, item.id, FactoryItemState::rendering);
        });
        const std::optional<Asset> outro =
            series.outroAssetID ? library.findAsset(*series.outroAssetID) : std::nullopt;
        const std::optional<Asset> music =
            series.musicAssetID ? library.findAsset(*series.musicAssetID) : std::nullopt;
        const std::filesystem::path destination = folder / movieFileName(n);
        std::exception_ptr error;
        try {
            Project project = FactoryBatch::makeProject(series, *hook, outro, music, item.index);
            auto exported = exportMovieForFactory(std::move(project), destination, cancel);
            co_await exported;
        } catch (...) {
            error = std::current_exception();
        }
        // A stop is told apart from a failure before anything is counted. The item still holds the
        // state from the copy, so a pending video goes back to pending, not to rendering, and the
        // next run takes it again.
        if (error && (cancel->isCancelled() || isStop(error))) {
            // Back to where it was: the earlier state and message.
            updateBatch(seriesID, [&](FactoryBatch& b) {
                b.setItemState(item.index, item.id, item.state);
            });
            stopped = true;
            break;
        }
        ++attempted;
        if (error) {
            ++failed;
            const std::string message = failureText(error);
            updateBatch(seriesID, [&](FactoryBatch& b) {
                b.markFailed(item.index, item.id, FactoryItemState::failed, message);
            });
        } else {
            updateBatch(seriesID, [&](FactoryBatch& b) {
                b.markRendered(item.index, item.id, destination.string());
            });
        }
    }
    if (renderCancel_ == cancel) renderCancel_.reset();
    // A stopped run ends without a toast. One that ran through counts failures against the videos
    // actually tried: 10 items with 7 already rendered and 1 failure give 1 of 3.
    if (!stopped) {
        if (failed > 0) {
            app_.showToast("Factory: " + std::to_string(failed) + " of " +
                               countedNoun(attempted, "video") + " couldn't be rendered.",
                           Toast::Style::error);
        } else {
            app_.showToast("Factory: videos rendered to " + describeFactoryFolder(),
                           Toast::Style::success);
        }
    }
    setIsRendering(false);
    setStatus("");
}

// Sends the rendered videos to YouTube in order, each with the publishing time that the schedule
// gives its index. As in render, the loop walks a copy and writes changes to the stored batch. A
// missing token or a used-up quota ends the run early, and the items not reached stay rendered for
// the next one.
Task<void> FactoryEngine::uploadAndSchedule(Uuid seriesID) {
    if (isUploading_) co_return;
    std::optional<FactoryBatch> found = findBatch(seriesID);
    if (!found) co_return;
    const FactoryBatch series = std::move(*found);
    setIsUploading(true);
    auto cancel = makeCancelToken();
    uploadCancel_ = cancel;
    const StoppableWork::Handle running = StoppableWork::track(cancel);

    const std::vector<std::string> tags = splitTags(series.tags);
    const int total = static_cast<int>(series.items.size());
    int attempted = 0, failed = 0;
    // Set at the first failed upload, before failed or quota can steer the toasts below, so
    // dereferencing it there is valid.
    std::optional<std::string> firstFailure;
    bool stopped = false, quota = false;
    std::optional<std::string> tokenFailure;
    for (const FactoryItem& item : series.items) {
        if (cancel->isCancelled()) {
            stopped = true;
            break;
        }
        if (item.state != FactoryItemState::rendered || !item.output) continue;
        const int n = item.index + 1;
        const Date publication = FactoryBatch::computePublishDate(series, item.index, calendar_);

        // A token per video: one taken at the start would lapse during a long run.
        std::string token;
        std::exception_ptr tokenError;
        try {
            auto asked = youtube_.validAccessToken();
            token = co_await asked;
        } catch (...) {
            tokenError = std::current_exception();
        }
        // No state has been written for this item yet, so leaving the loop here needs no undo.
        if (tokenError) {
            if (cancel->isCancelled() || isStop(tokenError)) {
                stopped = true;
            } else {
                tokenFailure = failureText(tokenError);
            }
            break;
        }
        // A stop may come while the token is awaited, and the token can still arrive; this test
        // keeps the upload from starting then.
        if (cancel->isCancelled()) {
            stopped = true;
            break;
        }

        setStatus("Uploading " + std::to_string(n) + "/" + std::to_string(total) +
                  " \u00B7 goes live " +
                  calendar_.format(publication.secondsSince1970, LocalCalendar::Style::abbreviated,
                                   LocalCalendar::Style::shortened));
        updateBatch(seriesID, [&](FactoryBatch& b) {
            b.setItemState(item.index, item.id, FactoryItemState::uploading);
        });
        YouTubeUploader::Metadata metadata;
        metadata.title = item.title ? *item.title : series.makeTitle(n);
        metadata.description = series.descriptionTemplate;
        metadata.tags = tags;
        // Only a time still ahead is passed on; when it has already gone by, publishAt stays
        // unset.
        if (publication > Date::now()) metadata.publishAt = publication;
        metadata.syntheticMedia = series.aiDisclosure;

        std::string videoID;
        std::exception_ptr error;
        try {
            auto sent = YouTubeUploader::upload(*item.output, metadata, token, cancel);
            videoID = co_await sent;
        } catch (...) {
            error = std::current_exception();
        }
        if (error && (cancel->isCancelled() || isStop(error))) {
            updateBatch(seriesID, [&](FactoryBatch& b) {
                b.setItemState(item.index, item.id, item.state);
            });
            stopped = true;
            break;
        }
        ++attempted;
        if (error) {
            ++failed;
            const std::string message = failureText(error);
            if (!firstFailure) firstFailure = message;
            // The item goes back to rendered, not to failed: its output is kept, so the next run
            // uploads it without another render.
            updateBatch(seriesID, [&](FactoryBatch& b) {
                b.markFailed(item.index, item.id, FactoryItemState::rendered, message);
            });
            if (containsQuota(message)) {
                quota = true;
                break;
            }
        } else {
            updateBatch(seriesID, [&](FactoryBatch& b) {
                b.markUploaded(item.index, item.id, publication, videoID);
            });
        }
    }
    if (uploadCancel_ == cancel) uploadCancel_.reset();
    if (!stopped) {
        if (tokenFailure) {
            app_.showToast(*tokenFailure, Toast::Style::error);
        } else if (quota) {
            app_.showToast(*firstFailure, Toast::Style::error);
        } else if (failed > 0) {
            app_.showToast(std::to_string(failed) + " of " + std::to_string(attempted) +
                               " videos couldn't be uploaded: " + *firstFailure,
                           Toast::Style::error);
        } else {
            app_.showToast(std::string(scheduledMessage), Toast::Style::success);
        }
    }
    setIsUploading(false);
    setStatus("");
}

// Asks YouTube about the videos that have an id and hands the answer to applyStats. It ends
// silently when the series is gone or no token can be had. applyStats gets the series id, not the
// copy, since the batch may change while the answers are awaited.
Task<void> FactoryEngine::refreshStats(Uuid seriesID) {
    std::optional<FactoryBatch> series = findBatch(seriesID);
    if (!series) co_return;
    std::string token;
    try {
        auto asked = youtube_.validAccessToken();
        token = co_await asked;
    } catch (...) {
        co_return;
    }
    std::vector<std::string> ids;
    for (const FactoryItem& item : series->items)
        if (item.youtubeID) ids.push_back(*item.youtubeID);
    auto fetched = YouTubeUploader::fetchStatuses(std::move(ids), token);
    const std::map<std::string, FactoryVideoStatus> statuses = co_await fetched;
    applyStats(seriesID, statuses);
}

}  // namespace pelmora
