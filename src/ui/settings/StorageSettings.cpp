/*
 * Shows how much the media library holds and where it lies on disk. The two figures are updated on
 * different occasions: the item count is read from the library whenever the summary is written,
 * while the byte total is a stored sum, refreshed when the pane is shown. Both the library's
 * change signal and the deferred sum end in the same method, which writes the line.
 */
#include "ui/settings/StorageSettings.h"

#include <limits>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "platform/core/ByteCount.h"
#include "platform/ui/Desktop.h"
#include "state/MediaLibrary.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/settings/SettingsCard.h"

namespace pelmora {

StorageSettings::StorageSettings(AppModel& app, QWidget* parent)
    : QWidget(parent), library_(app.getLibrary()) {
    setObjectName("storagePane");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto* card = new SettingsCard(
        "Everything stays on this computer",
        "Projects, imported media and AI creations live in your local library. No quota, no "
        "storage plan.",
        this);
    auto* row = new QWidget(card);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    summary_ = makeLabel({}, Theme::body(), Theme::textPrimary(), row);
    summary_->setObjectName("summary");
    line->addWidget(summary_, 0, Qt::AlignVCenter);
    line->addStretch(1);
    reveal_ = new GlassButton("Show in File Manager", row);
    reveal_->setObjectName("reveal");
    // The folder is looked up at the moment of the click, and the lambda captures nothing.
    connect(reveal_, &QAbstractButton::clicked, this,
            [] { Desktop::revealItem(MediaLibrary::storageRoot()); });
    line->addWidget(reveal_, 0, Qt::AlignVCenter);
    card->add(row);

    path_ = makeWrappingLabel(QString::fromStdString(MediaLibrary::storageRoot().string()),
                              makeMonospacedFont(11), Theme::textTertiary(), card);
    path_->setObjectName("path");
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    card->add(path_);
    layout->addWidget(card);

    // The count follows the library; the total waits for the pane's next appearance.
    connect(&library_, &MediaLibrary::assetsChanged, this, &StorageSettings::showSummary);
    // The pane has not been shown yet, so this first line counts the items but gives the size as 0
    // bytes.
    showSummary();
}

std::string StorageSettings::summaryText(std::size_t count, std::int64_t bytes) {
    return std::to_string(count) + " items · " + formatFileByteCount(bytes);
}

std::int64_t StorageSettings::totalSize(const MediaLibrary& library) {
    std::int64_t total = 0;
    for (const Asset& asset : library.assets()) {
        // Recorded sizes come from files; a corrupt index must not wrap the sum around.
        const std::int64_t size = std::max<std::int64_t>(asset.fileSize, 0);
        // The room left is compared before adding, because signed overflow is undefined. With 10
        // left below the maximum, a size of 25 sets the total to the maximum, where it stays for
        // the remaining assets. A negative size counts as 0.
        total = size > std::numeric_limits<std::int64_t>::max() - total
                    ? std::numeric_limits<std::int64_t>::max()
                    : total + size;
    }
    return total;
}

void StorageSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as when a minimised window is
    // restored; they do not count as a new appearance.
    if (event->spontaneous()) return;
    // Once per appearance, after the pane is on screen.
    QPointer<StorageSettings> self(this);
    // A zero timer fires once control returns to the event loop, so summing a large library does
    // not hold up the showing of the pane.
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->size_ = totalSize(self->library_);
        self->showSummary();
    });
}

void StorageSettings::showSummary() {
    summary_->setText(QString::fromStdString(summaryText(library_.assets().size(), size_)));
}

}  // namespace pelmora
