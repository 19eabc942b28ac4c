#pragma once
// A subject asked for by a button while the subject model is not on this computer: the model
// is fetched first (appmodel/SubjectModelFetch.h: one download for the process, the work run
// when it ends however it ends), its progress ("Downloading the subject model… 38 %") in the
// button the person pressed, a click on it cancelling; or in a toast, which takes no clicks.
// Main thread.

#include <functional>
#include <optional>
#include <string>

#include <QString>

#include "platform/vision/SubjectModels.h"

class QAbstractButton;
class QObject;

namespace pelmora {

class AppModel;

class SubjectModelGate {
public:
    using Kind = SubjectModels::Kind;
    using Action = std::function<void()>;
    // The download's text where the view shows it; none when the download ended.
    using Status = std::function<void(std::optional<std::string> text)>;

    // Follows the progress in the button that started the download.
    static constexpr const char* cancelSuffix = " · Cancel";
    static constexpr const char* cancelHelp =
        "Stop the download: subjects are then found by colour and contrast alone";
    static constexpr const char* cancelName = "Cancel the subject model's download";

    // Runs `action` at once when the models for a picture of the kind are here; else first
    // fetches them, the button reading the progress followed by " · Cancel", a click on it
    // cancelling. Nothing runs once the button is gone.
    static void throughButton(QAbstractButton* button, Kind kind, Action action);
    // The same with the progress in the view's own line (`status`) while the button reads
    // "Cancel".
    static void throughButton(QAbstractButton* button, Kind kind, Status status, Action action);
    // The same with the progress in the application's toasts, without a Cancel. Nothing runs
    // once `owner` is gone.
    static void throughToast(AppModel& app, QObject* owner, Kind kind, Action action);

    // Whether a download is under way that someone waits for.
    static bool isFetching();
    // Whether the download's thread runs (also one winding down after a Cancel).
    static bool isBusy();
};

}  // namespace pelmora
