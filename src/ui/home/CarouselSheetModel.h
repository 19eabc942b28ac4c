#pragma once
// The state and work of one carousel sheet: the subject or own text, who writes, how many
// slides in which voice, the page shape and look, the pictures and handle; the script being
// prepared with its slide editing; the writing task (a linked page read first); the previews
// of the shown script rendered off the main thread; and the make step that opens the project.
//
// Main thread only. Tasks hold the model by shared ownership, never a widget. Closing cancels
// the writing task (a late failure shows nothing, a late script is dropped) and the preview
// work; a superseded preview render stops between pages and never reaches the state.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QObject>
#include <QTimer>
#include <QPointer>
#include <QSizeF>

#include "cloud/CarouselWriter.h"
#include "model/Asset.h"
#include "model/CarouselScript.h"
#include "model/CarouselValues.h"
#include "platform/core/Cancellation.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Task.h"
#include "state/Requests.h"

namespace pelmora {

class AppModel;
class ClaudeClient;

class CarouselSheetModel : public QObject,
                           public std::enable_shared_from_this<CarouselSheetModel> {
    Q_OBJECT

public:
    using Engine = CarouselWriter::Engine;
    using Voice = CarouselWriter::Voice;

    // The remembered settings, as raw strings in the user defaults.
    static constexpr std::string_view engineKey = "carouselEngine";
    static constexpr std::string_view lookKey = "carouselLook";
    static constexpr std::string_view shapeKey = "carouselShape";
    static constexpr std::string_view voiceKey = "carouselVoice";

    static constexpr int countLower = 3;
    static constexpr int countUpper = 10;
    static constexpr int mostSlidesAdded = 12;
    static constexpr int fewestSlidesLeft = 2;
    static constexpr double previewPixelHeight = 808;
    static constexpr double lookPixelHeight = 260;
    static constexpr Scheduler::Clock::duration previewPause = std::chrono::milliseconds(140);

    static constexpr std::string_view tooFewOwnSlides =
        "Write at least two slides, a blank line between them.";
    static constexpr std::string_view layoutFailed = "The slides couldn't be laid out.";
    static constexpr std::string_view noPictures = "These files aren't pictures Pelmora can open.";
    static constexpr std::string_view readingPage = "Reading the page…";
    static constexpr std::string_view writingOnDevice = "Writing on this computer…";
    static constexpr std::string_view claudeWriting = "Claude is writing…";

    // The identity of one preview render.
    struct Look {
        CarouselScript script;
        CarouselLook look = CarouselLook::bold;
        CarouselShape shape = CarouselShape::portrait;
        CarouselBrand brand;
        std::vector<CarouselPhoto> photos;
        bool operator==(const Look&) const = default;
    };
    // The slide pictures (the ones that rendered, in slide order) and one picture per look.
    struct Previews {
        std::vector<QImage> images;
        std::map<CarouselLook, QImage> lookImages;
    };

    CarouselSheetModel(AppModel& app, CarouselRequest request);
    ~CarouselSheetModel() override;

    // --- Fixed values ---------------------------------------------------------------------
    // The six sample slides shown until a script exists (one set of ids for the process).
    static const CarouselScript& sample();
    // The preview box for a shape: 323.2 × 404, 227.25 × 404, 340 × 340.
    static QSizeF previewSize(CarouselShape shape);
    // "Instagram 4:5", "TikTok 9:16", "Square"; and the page height.
    static std::string_view formatLabel(CarouselShape shape);
    static double pageHeight(CarouselShape shape);
    // "Bold" … and the tiles' blurbs.
    static std::string_view lookTitle(CarouselLook look);
    static std::string_view lookBlurb(CarouselLook look);
    // The segments' titles: "On this computer", "Claude", "My own text".
    static std::string_view engineTitle(Engine engine);
    // "Hook", "Point n", "Call to action" for slide `index` of `count`.
    static std::string roleLabel(int index, int count);
    // Renders the Look's slides at 808 pixels high and each look's first page at 260, off the
    // main thread; stops (throwing TaskCancelled) between pages once `cancel` is set.
    static Previews renderPreviews(const Look& look, const Cancellation* cancel = nullptr);

    // --- State ----------------------------------------------------------------------------
    const CarouselRequest& request() const { return request_; }
    const std::string& subject() const { return subject_; }
    const std::string& engineRaw() const { return engineRaw_; }
    const std::string& lookRaw() const { return lookRaw_; }
    const std::string& shapeRaw() const { return shapeRaw_; }
    const std::string& voiceRaw() const { return voiceRaw_; }
    Engine engine() const;
    CarouselLook look() const;
    CarouselShape shape() const;
    Voice voice() const;
    int count() const { return count_; }
    bool countChosen() const { return countChosen_; }
    const std::string& handle() const { return handle_; }
    const std::vector<Asset>& photos() const { return photos_; }
    const std::optional<CarouselScript>& script() const { return script_; }
    int selected() const { return selected_; }
    const std::optional<std::string>& status() const { return status_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::vector<QImage>& images() const { return images_; }
    const std::map<CarouselLook, QImage>& lookImages() const { return lookImages_; }
    bool isWriting() const { return work_ != nullptr; }

    const CarouselScript& shownScript() const { return script_ ? *script_ : sample(); }
    Look makeLook() const;
    QSizeF previewSize() const { return previewSize(shape()); }
    // Why the chosen writer cannot write now; none when it can.
    std::optional<std::string> writerProblem() const;
    std::string writerNote() const;
    // "6 slides · TikTok 9:16 · 1080 × 1920" for a script.
    std::string summary() const;
    // Whether the brand kit has colours (the look row's note).
    bool brandHasColours() const;

    // --- Changes from the form ------------------------------------------------------------
    void setSubject(std::string subject);
    void setEngineRaw(std::string raw);
    void setLookRaw(std::string raw);
    void setShapeRaw(std::string raw);
    void setVoiceRaw(std::string raw);
    // The user's step of the stepper: stops the automatic count.
    void stepCount(int count);
    void setHandle(std::string handle);
    void clearPhotos();
    void select(int index);

    // --- The slide editor -----------------------------------------------------------------
    enum class SlideField { title, text };
    std::string slideField(SlideField field) const;
    void setSlideField(SlideField field, std::string value);
    std::string caption() const;
    void setCaption(std::string caption);
    std::string hashtagText() const;
    void setHashtagText(std::string_view text);
    bool canAddSlide() const;
    bool canRemoveSlide() const;
    void addSlide();
    void removeSlide();

    // --- Work -----------------------------------------------------------------------------
    // The primary action: the own text laid out, or a writing task started.
    void write();
    // Stops the writing under way; the slides stay as they were.
    void cancelWriting();
    // Makes the project (opened in the editor), writes a changed handle to the brand kit, shows
    // the toast and asks the sheet to close; the error when nothing could be laid out.
    void make();
    // Imports picked files off the main thread and keeps the pictures among them.
    void importPictures(std::vector<std::filesystem::path> files);
    // When the sheet is shown: the request's subject and script, the kit's handle, and the
    // writer moved to Claude when the on-device one cannot write and Claude can.
    void appear();
    // When the sheet goes: the writing task and the previews are cancelled.
    void disappear();
    // Ends the sheet: its work stops and the window's pending request is cleared.
    void close();

signals:
    void changed();
    void previewsChanged();
    void selectedChanged();
    // The make step ended the sheet.
    void finished();

private:
    static Task<void> runWriter(std::shared_ptr<CarouselSheetModel> self, std::string subject,
                                std::shared_ptr<Cancellation> cancel);
    static Task<void> runPreview(std::shared_ptr<CarouselSheetModel> self, Look look,
                                 std::shared_ptr<Cancellation> cancel);
    static Task<void> runImport(std::shared_ptr<CarouselSheetModel> self,
                                std::vector<std::filesystem::path> files);
    void setScript(std::optional<CarouselScript> script);
    void remember(std::string_view key, const std::string& raw);
    // Starts the preview work again when the Look changed.
    void refreshPreviews();
    void startPreview();
    void applyPreviews(Previews previews);

    QPointer<AppModel> app_;
    Scheduler& scheduler_;
    CarouselRequest request_;
    std::unique_ptr<ClaudeClient> claude_;

    std::string subject_;
    std::string engineRaw_;
    std::string lookRaw_;
    std::string shapeRaw_;
    std::string voiceRaw_;
    int count_ = 6;
    bool countChosen_ = false;
    std::string handle_;
    std::vector<Asset> photos_;
    std::optional<CarouselScript> script_;
    int selected_ = 0;
    std::optional<std::string> status_;
    std::optional<std::string> error_;
    std::vector<QImage> images_;
    std::map<CarouselLook, QImage> lookImages_;
    std::shared_ptr<Cancellation> work_;
    // While the on-device model's files are fetched, the sheet refreshes to show how far.
    QTimer* fetchWatch_ = nullptr;

    bool appeared_ = false;
    bool gone_ = false;
    std::optional<Look> previewLook_;
    std::shared_ptr<Cancellation> previewCancel_;
    std::unique_ptr<ScheduledTask> previewWait_;
};

}  // namespace pelmora
