#pragma once
// The subject model fetched for a person waiting for a subject: one download for the whole
// process, its progress ("Downloading the subject model… 38 %") told to every view that asked,
// and each one's work run when it ends however it ends (fetched, cancelled, failed: then the
// classical finder answers). After a Cancel nothing fetches the model in the background for the
// rest of the process. Work whose view is gone by the end is dropped. The views' faces are in
// ui/shell/SubjectModelGate.h (a button's progress and Cancel); a toast shows it here. Main
// thread; the download runs on a thread of its own.

#include <functional>
#include <string>

#include <QPointer>

#include "platform/vision/SubjectModels.h"

namespace pelmora {

class AppModel;

class SubjectModelFetch {
public:
    using Kind = SubjectModels::Kind;
    using Action = std::function<void()>;

    // One view waiting for the download.
    struct Asker {
        Kind kind = Kind::still;
        // The view: gone by the end, nothing of it is run (but `gone`).
        QPointer<QObject> owner;
        // Shows the download's text.
        std::function<void(const std::string& text)> show;
        // Puts the view back as it was; runs before the work.
        std::function<void()> restore;
        Action action;
        // Runs instead when the view went before the end (none: nothing).
        std::function<void()> gone;
    };

    // Fetches what a picture of the asker's kind is cut with, unless a download under way does;
    // the asker is shown its text at once.
    static void ask(Asker asker);
    // The person stopped it: everyone waiting is answered without the model at once, while
    // the download winds down.
    static void cancel();

    // Runs `action` at once when the models for a picture of the kind are here; else first
    // fetches them, the progress in the application's toasts (toasts take no clicks: no
    // Cancel). Nothing runs once `owner` is gone.
    static void throughToast(AppModel& app, QObject* owner, Kind kind, Action action);

    // Whether a download is under way that someone waits for.
    static bool isFetching();
    // Whether the download's thread runs (also one winding down after a Cancel).
    static bool isBusy();
};

}  // namespace pelmora
