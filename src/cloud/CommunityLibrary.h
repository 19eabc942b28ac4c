#pragma once
// The sending side of the community library: library pictures waiting to be shared with every
// user of the cloud service, and the sync that uploads them, one JSON POST per asset, through
// the account's request frame.
//
// Main thread only. One sync runs at a time: a sync asked for while one runs is a further pass
// after it, so every id is sent by one pass only, and the queue always ends as the ids that
// failed or were not tried yet, in queue order. Pictures are read and encoded off the main
// thread. Nothing is stored: the queue starts empty at every launch.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "model/Asset.h"
#include "model/Date.h"
#include "model/Uuid.h"
#include "platform/core/Task.h"

namespace pelmora {

class AccountCenter;
class MediaLibrary;

class CommunityLibrary : public QObject {
    Q_OBJECT

public:
    static constexpr std::string_view elementsPath = "api/v1/studio/elements";
    // Longer side of the shared picture and of its thumbnail, in pixels.
    static constexpr int pictureSize = 768;
    static constexpr int thumbnailSize = 256;

    CommunityLibrary(MediaLibrary& library, AccountCenter& account, QObject* parent = nullptr);
    ~CommunityLibrary() override;

    // The application's one queue, on the application model's library and account (defined
    // with the application model).
    static CommunityLibrary& shared();

    // Assets waiting to be shared, in the order queued; an id may appear more than once.
    const std::vector<Uuid>& queued() const { return queued_; }
    // When the last sync (signed in) ended; none until then.
    const std::optional<Date>& lastSync() const { return lastSync_; }
    // A sync is under way (or about to start).
    bool isSyncing() const { return running_; }

    // Appends the assets' ids in order (one change each) and, when signed in, starts a sync.
    void enqueue(const std::vector<Asset>& assets);
    // Uploads the queue when signed in (otherwise nothing changes). `done` runs on the main
    // thread once the pass that takes in this call's queue has ended, or at once (from the event
    // loop) when signed out.
    void sync(std::function<void()> done = {});

    // What an asset is shared with: the picture (at most 768 pixels, PNG, or the file's own bytes
    // when it cannot be re-encoded) and its thumbnail (at most 256 pixels, PNG), as the upload
    // body's compact JSON. None when the file can't be read or gives no thumbnail. Any thread.
    static std::optional<std::string> uploadBody(const Asset& asset);
    // The "prompt" of an asset: its generation prompt, its spoken text, else its name.
    static std::string promptOf(const Asset& asset);

signals:
    void queuedChanged();
    void lastSyncChanged();

private:
    void setQueued(std::vector<Uuid> ids);
    void setLastSync(std::optional<Date> date);
    // Passes until no sync was asked for during the last one.
    Task<void> run();
    Task<void> pass();

    MediaLibrary& library_;
    AccountCenter& account_;
    std::vector<Uuid> queued_;
    std::optional<Date> lastSync_;
    bool running_ = false;
    bool passAgain_ = false;
    std::vector<std::function<void()>> waiting_;  // for the pass running now
    std::vector<std::function<void()>> waitingNext_;  // for the pass after it
    AliveToken alive_;
};

}  // namespace pelmora
