/*
 * Captures one object at a time from a window-modal sheet. startCapture checks the chosen video
 * and span, copies them into a shared Run and hands that Run to the coroutine runCapture, which
 * cuts frames, rebuilds the mesh on a worker, imports the model and adds it to the scene. The
 * sheet and the coroutine meet through the Run alone: while running_ still points at it, the sheet
 * wants the result, and once it doesn't, the coroutine clears up its temporary file and ends
 * quietly. A capture that still has its sheet ends in finish, which gives the controls back or
 * closes the sheet.
 */
#include "ui/scene3d/CaptureSheet3D.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "model/Uuid.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/InterfaceFonts.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "study/ObjectCapture.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

constexpr int kCaptureDetailReduced = 1;
// In seconds. The message in startCapture spells this limit out as half a second, so the two have
// to change together.
constexpr double kShortestSpan = 0.5;

}  // namespace

// What a capture under way shares with the sheet; the sheet may close before the capture ends.
struct CaptureSheet3D::Run {
    // Turns null when the sheet is destroyed, so it has to be tested again after each wait.
    QPointer<CaptureSheet3D> sheet;
    CancelToken cancel = makeCancelToken();
    // The file and span are copied here at the start, so the coroutine never has to read the
    // sheet's widgets.
    std::filesystem::path video;
    double from = 0;
    double to = 0;
};

CaptureSheet3D::CaptureSheet3D(ProjectEditor& editor, QWidget* parent)
    : QDialog(parent), editor_(editor) {
    setWindowTitle(QStringLiteral("Capture from Video"));
    setAccessibleName(QStringLiteral("Capture from Video"));
    setWindowModality(Qt::WindowModal);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::panel());
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addWidget(makeLabel(QStringLiteral("Capture from Video"), makeInterfaceFont(18, QFont::DemiBold),
                                Theme::textPrimary(), this));
    column->addWidget(makeLabel(
        QStringLiteral("Film the object turning, seen from all around. Shiny objects without "
                       "texture don't work. The model is a coarse mesh; it takes a minute or two."),
        Theme::caption(), Theme::textSecondary(), this));

    auto* form = new QFormLayout;
    videos_ = new QComboBox(this);
    videos_->setAccessibleName(QStringLiteral("Video"));
    for (const Asset& asset : editor_.getApp().getLibrary().listVisibleAssets()) {
        if (asset.kind != AssetKind::video) continue;
        // Each video is pushed here and added to the combo box in the same pass, so a row's index
        // is also its index in videoAssets_. Sorting or filtering one without the other would
        // capture the wrong video.
        videoAssets_.push_back(asset);
        videos_->addItem(QString::fromStdString(asset.name));
    }
    form->addRow(QStringLiteral("Video"), videos_);
    from_ = new QDoubleSpinBox(this);
    to_ = new QDoubleSpinBox(this);
    for (QDoubleSpinBox* field : {from_, to_}) {
        field->setDecimals(1);
        field->setSingleStep(0.5);
        field->setSuffix(QStringLiteral(" s"));
        // Up to a day (86400 s). A QDoubleSpinBox stops at 99.99 by default, which would cut the
        // end of a longer video when followChoice fills in its duration.
        field->setRange(0, 24 * 3600);
    }
    from_->setAccessibleName(QStringLiteral("From"));
    to_->setAccessibleName(QStringLiteral("To"));
    form->addRow(QStringLiteral("From"), from_);
    form->addRow(QStringLiteral("To"), to_);
    column->addLayout(form);

    progress_ = new QProgressBar(this);
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setAccessibleName(QStringLiteral("Capture progress"));
    progress_->hide();
    column->addWidget(progress_);
    status_ = makeLabel({}, Theme::caption(), Theme::textSecondary(), this);
    status_->setWordWrap(true);
    column->addWidget(status_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = new QuietButton(QStringLiteral("Cancel"), this);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { cancelOrClose(); });
    buttons->addWidget(cancel_);
    capture_ = new PrimaryButton(QStringLiteral("Capture"), this);
    connect(capture_, &QAbstractButton::clicked, this, [this] { startCapture(); });
    buttons->addWidget(capture_);
    column->addLayout(buttons);

    // Connected only now because adding the first video already changes the current index:
    // followChoice would then run before from_, to_ and capture_ exist. The direct call below
    // makes up for that missed signal.
    connect(videos_, &QComboBox::currentIndexChanged, this, [this] { followChoice(); });
    followChoice();
    // Comes after followChoice, which turns the Capture button on for a chosen video and would
    // undo the disabling here.
    if (!ObjectCapture::isSupported()) {
        status_->setText(QString::fromUtf8(ObjectCapture::unavailableMessage.data(),
                                           int(ObjectCapture::unavailableMessage.size())));
        capture_->setEnabled(false);
    } else if (videoAssets_.empty()) {
        status_->setText(QStringLiteral("Import a video of the object turning first."));
    }
}

CaptureSheet3D::~CaptureSheet3D() {
    // The coroutine holds its own share of the Run, so it outlives the sheet. The token asks it to
    // stop early, and it then finds the sheet pointer null.
    if (running_) running_->cancel->cancel();
}

// Fits the span and the Capture button to the chosen video. A 12.5 s video sets From to 0 and To
// to 12.5, replacing whatever span was typed. With no videos the index is -1: the button goes off
// and the fields stay as they are.
void CaptureSheet3D::followChoice() {
    const int index = videos_->currentIndex();
    const bool chosen = index >= 0 && std::size_t(index) < videoAssets_.size();
    capture_->setEnabled(chosen && !running_);
    if (!chosen) return;
    from_->setValue(0);
    to_->setValue(videoAssets_[std::size_t(index)].duration);
}

void CaptureSheet3D::startCapture() {
    const int index = videos_->currentIndex();
    if (running_ || index < 0 || std::size_t(index) >= videoAssets_.size()) return;
    // Asked again here because followChoice enables the button for a chosen video without looking
    // at support.
    if (!ObjectCapture::isSupported()) {
        status_->setText(QString::fromUtf8(ObjectCapture::unavailableMessage.data(),
                                           int(ObjectCapture::unavailableMessage.size())));
        return;
    }
    const double from = from_->value(), to = to_->value();
    // Written as a negated comparison so that a NaN is refused too. From 3.0 to 3.5 passes, 3.0 to
    // 3.4 does not, and a reversed span gives a negative difference and is refused.
    if (!(to - from >= kShortestSpan)) {
        status_->setText(QStringLiteral(
            "Give the span where the object turns: from and to, at least half a second apart."));
        return;
    }
    const std::optional<std::filesystem::path> video =
        AssetFiles::shared().lookupURL(videoAssets_[std::size_t(index)].id);
    if (!video) {
        status_->setText(QStringLiteral("The video's file is missing."));
        return;
    }
    // Set before the task starts, since runCapture compares running_ with its own Run to learn
    // whether it is still wanted. The checks above return before this point, so a refused start
    // leaves the controls usable.
    running_ = std::make_shared<Run>();
    running_->sheet = this;
    running_->video = *video;
    running_->from = from;
    running_->to = to;
    capture_->setEnabled(false);
    videos_->setEnabled(false);
    from_->setEnabled(false);
    to_->setEnabled(false);
    progress_->setValue(0);
    progress_->show();
    status_->setText(QStringLiteral("Cutting the object out of the frames…"));
    startTask<void>(runCapture(running_), {});
}

void CaptureSheet3D::cancelOrClose() {
    if (running_) {
        // Only asks for the end. running_ stays set, so the controls stay locked until the
        // coroutine notices the token and reports back through finish.
        running_->cancel->cancel();
        status_->setText(QStringLiteral("Cancelling…"));
        return;
    }
    QDialog::reject();
}

void CaptureSheet3D::reject() {
    // Escape or the window's close: a capture under way ends with the sheet.
    if (running_) running_->cancel->cancel();
    // Unlike cancelOrClose, this lets go of the Run at once. The coroutine then sees that it is no
    // longer the current one, removes its file and doesn't call finish on a closed sheet.
    running_.reset();
    QDialog::reject();
}

void CaptureSheet3D::showProgress(double fraction) {
    // Progress is queued from the worker, so a late step can arrive after the capture has ended or
    // the sheet was closed.
    if (!running_) return;
    // The bar counts in thousandths and the text in whole percent, rounded down: 0.456 shows as
    // 456 on the bar and 45 %. The text therefore reaches 100 % only at the very end.
    progress_->setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000)));
    status_->setText(QStringLiteral("Rebuilding the object in 3D… %1 %")
                         .arg(int(std::floor(std::clamp(fraction, 0.0, 1.0) * 100))));
}

void CaptureSheet3D::finish(const std::optional<std::string>& failure) {
    // Cleared first, because followChoice below keeps the Capture button off while a Run is set.
    // No failure means success and closes the sheet; a cancelled capture arrives here as a failure
    // whose text is shown.
    running_.reset();
    videos_->setEnabled(true);
    from_->setEnabled(true);
    to_->setEnabled(true);
    followChoice();
    if (!failure) {
        accept();
        return;
    }
    progress_->hide();
    status_->setText(QString::fromStdString(*failure));
}

// Static, with the Run taken by value, so the coroutine's frame depends on no sheet. The sheet may
// close during any co_await, which is why its pointer and running_ are tested again before use.
Task<void> CaptureSheet3D::runCapture(std::shared_ptr<Run> run) {
    auto extracting = ObjectCapture::extractFrames(run->video, captureFrames, run->from, run->to);
    std::vector<ObjectCapture::Frame> frames = co_await extracting;
    const std::filesystem::path output =
        std::filesystem::temp_directory_path() /
        ("capture-" + Uuid::random().toString() + std::string(ObjectCapture::modelExtension));
    QPointer<CaptureSheet3D> sheet = run->sheet;
    const CancelToken cancel = run->cancel;
    auto reconstructing = onWorker([frames = std::move(frames), output, sheet, cancel]() -> std::optional<std::string> {
        try {
            // Cutting the frames isn't given the token, so a cancel made during that step is
            // noticed here, before the long rebuild begins.
            if (cancel->isCancelled()) return std::string(ObjectCapture::cancelledMessage);
            ObjectCapture::captureForSheet(frames, kCaptureDetailReduced, output, [sheet](double f) {
                // The worker merely passes the pointer along. It is tested and used on the main
                // thread, where widgets live and are destroyed.
                runOnMain([sheet, f] {
                    if (sheet) sheet->showProgress(f);
                });
            }, cancel);
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::nullopt;
    });
    const std::optional<std::string> failure = co_await reconstructing;
    // Covers a failed rebuild and a sheet that has closed or moved on. Both drop the output, which
    // may not exist yet, hence the remove that doesn't throw; only a sheet still on this Run is
    // told.
    if (failure || !run->sheet || run->sheet->running_ != run) {
        std::error_code ignored;
        std::filesystem::remove(output, ignored);
        if (run->sheet && run->sheet->running_ == run) run->sheet->finish(failure);
        co_return;
    }
    MediaLibrary& library = run->sheet->editor_.getApp().getLibrary();
    auto importing = MediaLibrary::importFilesOffMain(QPointer<MediaLibrary>(&library), {output},
                                                      AssetOrigin::imported());
    const std::vector<Asset> imported = co_await importing;
    std::error_code ignored;
    // Removed before the sheet is checked, so the temporary file goes even if the sheet closed
    // during the import.
    std::filesystem::remove(output, ignored);
    if (!run->sheet || run->sheet->running_ != run) co_return;
    if (imported.empty()) {
        run->sheet->finish(std::string("The model couldn't be saved."));
        co_return;
    }
    // The file's name is made by a machine ("capture-<UUID>"): the model and its object are
    // named as the capture names what it rebuilt.
    Asset model = imported.front();
    model.name = std::string(capturedModelName);
    library.updateAsset(model);
    run->sheet->editor_.addObject3D(MeshSource::model(model.id), model.name, std::nullopt,
                                    {Motion3D::spin});
    run->sheet->finish(std::nullopt);
}

}  // namespace pelmora
