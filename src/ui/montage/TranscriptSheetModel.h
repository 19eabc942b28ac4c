#pragma once
// The state of one transcript sheet and the work that fills it: which scopes it offers (the
// timeline's speech, the captions, one file's whole recording), the language, the start-up that
// settles both, each load with its transcription task, the seek from a clicked time, and the
// footer's actions (captions from the speech, copying, saving in four formats).
//
// Main thread only. Transcription tasks hold the model by shared ownership, never a widget;
// a load cancels the task before it, and closing cancels the running one: a cancelled task's
// progress, result and failure change nothing and show nothing.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

#include "model/Asset.h"
#include "editor/Toast.h"
#include "model/Clip.h"
#include "model/Uuid.h"
#include "platform/core/Cancellation.h"
#include "platform/core/Task.h"
#include "sound/Transcriber.h"
#include "sound/Transcript.h"
#include "sound/TranscriptText.h"
#include "state/Requests.h"

class QWidget;

namespace pelmora {

class AppModel;
class ProjectEditor;
class TranscriptStore;

// What the sheet hears through: the transcript store and the transcriber that finds the spoken
// language. Tests give a store over a scripted recogniser.
struct TranscriptHearing {
    std::shared_ptr<TranscriptStore> store;
    std::shared_ptr<const Transcriber> transcriber;

    // The shared store and the recogniser of this computer.
    static TranscriptHearing system();
};

class TranscriptSheetModel : public QObject,
                             public std::enable_shared_from_this<TranscriptSheetModel> {
    Q_OBJECT

public:
    enum class Scope { timeline, captions, file };
    // The rows of "Save as", in menu order.
    enum class SaveFormat { text, srt, vtt, json };

    static constexpr std::string_view showsTimesKey = "transcriptShowsTimes";
    static constexpr std::string_view preparingText = "Preparing…";
    static constexpr std::string_view findingLanguageText = "Finding the language…";
    static constexpr std::string_view transcribingText = Transcriber::transcribingText;
    static constexpr std::string_view noSpeechYetText =
        "Nothing on the timeline has speech yet. Add a video or a voice track.";
    static constexpr std::string_view fileGoneText = "This file isn't in the library any more.";
    static constexpr std::string_view outsideClipText =
        "That moment isn't in the part of the file this clip uses";
    // Subtitle cues made from words: at most this wide and long.
    static constexpr int cueCharacters = 84;
    static constexpr double cueSeconds = 6.0;
    static constexpr int captionWords = 5;

    // "timeline", "captions", "file"; none for any other text.
    static std::string_view rawValue(Scope scope);
    static std::optional<Scope> scopeFromRaw(std::string_view raw);
    // "Timeline", "Captions", "Whole file".
    static std::string_view label(Scope scope);
    // "Text (.txt)", "Subtitles (.srt)", "Web subtitles (.vtt)", "Words with their times (.json)".
    static std::string_view label(SaveFormat format);
    static std::string_view extension(SaveFormat format);
    // "m:ss · 1,234 words · English (US)"; without the language in the captions scope.
    static std::string makeStatistics(const Transcript& transcript, bool withLanguage);
    // "No speech was heard in English (US). Try another language.", or "No speech was heard. "
    // in the captions scope.
    static std::string makeEmptyMessage(const std::string& language, bool captions);

    static std::shared_ptr<TranscriptSheetModel> make(AppModel& app, TranscriptRequest request,
                                                      TranscriptHearing hearing);
    ~TranscriptSheetModel() override;

    // --- State -----------------------------------------------------------------------------
    const TranscriptRequest& request() const { return request_; }
    Scope scope() const { return scope_; }
    const std::string& language() const { return language_; }
    const std::optional<std::string>& status() const { return status_; }
    const std::optional<Transcript>& transcript() const { return transcript_; }
    const std::optional<std::vector<TranscriptText::Cue>>& captionCues() const {
        return captionCues_;
    }
    const std::optional<std::string>& error() const { return error_; }
    bool ready() const { return ready_; }
    const std::string& showing() const { return showing_; }
    bool showsTimes() const { return showsTimes_; }
    bool isClosed() const { return closed_; }
    // The paragraphs of the transcript (none without one).
    const std::vector<TranscriptText::Paragraph>& paragraphs() const { return paragraphs_; }

    // --- Derived, read afresh each time ----------------------------------------------------
    // The open editor for a timeline request; none for a file request.
    ProjectEditor* editor() const;
    std::optional<Clip> targetClip() const;
    std::optional<Asset> asset() const;
    std::vector<Scope> scopes() const;
    std::string title() const;
    bool canSeek() const;
    // "Add captions" is offered.
    bool offersCaptions() const;

    // --- Work ------------------------------------------------------------------------------
    // Settles the scope and the language (possibly finding the language), then loads. Once.
    void start();
    // Loads what the scope and language name, unless that is what was loaded last.
    void load();
    // The scope picker: a change loads once ready.
    void chooseScope(Scope scope);
    // The language picker: once ready, a change from a set language becomes the application's
    // transcription locale and loads.
    void chooseLanguage(const std::string& language);
    // The "Times" switch, kept in the user defaults for every sheet.
    void setShowsTimes(bool shows);
    // Closes the sheet: cancels the running transcription and asks the window to close it.
    void close();
    // The sheet has gone: cancels the running transcription. Safe to call more than once.
    void disappear();
    // A clicked time: the playhead goes there (a file time through the target clip) and the
    // sheet closes; a file time outside the clip's played part only shows its toast.
    void seek(double seconds);

    // --- Footer actions --------------------------------------------------------------------
    void addCaptions();
    void copyText();
    // The bytes a format saves; none without a transcript.
    std::optional<std::string> renderSave(SaveFormat format) const;
    // "<title with / as ->.<extension>".
    std::string suggestedFileName(SaveFormat format) const;
    // Asks where (the desktop's save panel over `parent`), then writes atomically with a toast.
    void save(SaveFormat format, QWidget* parent);
    // Writes the bytes atomically (a temporary file beside the target, renamed over it);
    // the failure's description when it fails, with nothing left behind.
    static std::optional<std::string> writeFile(const std::string& path, const std::string& bytes);

signals:
    void changed();
    // The sheet should close now.
    void closeRequested();

private:
    TranscriptSheetModel(AppModel& app, TranscriptRequest request, TranscriptHearing hearing);

    std::shared_ptr<ProjectEditor> sharedEditor() const;
    void setTranscript(std::optional<Transcript> transcript);
    void cancelWork();
    // A progress text from any thread, for the load of `token`.
    static void report(std::weak_ptr<TranscriptSheetModel> model, CancelToken token,
                       std::string text);
    void startTimeline(std::shared_ptr<ProjectEditor> editor);
    void startFile(const Asset& asset, const std::string& file);
    void finish(const CancelToken& token, std::optional<Transcript> result,
                std::optional<std::string> failure);
    void showToast(const std::string& message, Toast::Style style);
    static Task<void> startUp(std::shared_ptr<TranscriptSheetModel> self);
    static Task<void> hearTimeline(std::shared_ptr<TranscriptSheetModel> self,
                                   std::shared_ptr<ProjectEditor> editor, std::string language,
                                   CancelToken token);
    static Task<void> hearFile(std::shared_ptr<TranscriptSheetModel> self, Uuid asset,
                               std::string file, std::string language, CancelToken token);

    QPointer<AppModel> app_;
    const TranscriptRequest request_;
    const TranscriptHearing hearing_;
    Scope scope_ = Scope::file;
    std::string language_;
    std::optional<std::string> status_{std::string(preparingText)};
    std::optional<Transcript> transcript_;
    std::optional<std::vector<TranscriptText::Cue>> captionCues_;
    std::optional<std::string> error_;
    bool ready_ = false;
    std::string showing_;
    CancelToken work_;
    bool showsTimes_ = true;
    bool started_ = false;
    bool closed_ = false;
    std::vector<TranscriptText::Paragraph> paragraphs_;
};

}  // namespace pelmora
