/*
 * Draws a dashed drop area with a button and turns the file chosen or dropped there into a new
 * project. The button goes straight to QuickStarts::openFile, while a drag is checked for local
 * files on entry and read again on the drop, whose files reach openDropped through the event loop.
 * openDropped decides by count, then folder, then media kind, and hides the Create overlay only
 * once it has a file it can open. The drag handlers share targeted_ with paintEvent, which draws
 * the highlighted look from it.
 */
#include "ui/home/OpenFileShelf.h"

#include <system_error>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "state/MediaLibrary.h"
#include "ui/frame/QuickStart.h"
#include "ui/kit/ChromeButton.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/FileDrops.h"

namespace pelmora {

namespace {

QString shelfText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// For "/home/pics/" filename() is empty and parent_path() is "/home/pics", so the answer is
// “pics”.
std::string quotedName(const std::filesystem::path& file) {
    std::filesystem::path name = file.filename();
    // A folder dropped with a trailing separator names itself by its last part.
    if (name.empty()) name = file.parent_path().filename();
    return "\u201c" + name.string() + "\u201d";
}

}  // namespace

OpenFileShelf::OpenFileShelf(AppModel& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName("openFileShelf");
    setAcceptDrops(true);
    setMinimumHeight(220);
    auto* layout = new QVBoxLayout(this);
    // The top margin keeps the labels below the symbol, which paintEvent draws from y = 23 to 63
    // (box top 1, plus 22, 40 high). Change the two together.
    layout->setContentsMargins(24, 76, 24, 24);
    layout->setSpacing(8);
    auto* hintLabel = makeLabel(shelfText(hint), Theme::body(), Theme::textPrimary(), this);
    hintLabel->setAlignment(Qt::AlignHCenter);
    layout->addWidget(hintLabel);
    auto* dropLabel =
        makeLabel(shelfText(dropHint), Theme::caption(), Theme::textSecondary(), this);
    dropLabel->setAlignment(Qt::AlignHCenter);
    layout->addWidget(dropLabel);
    layout->addSpacing(8);
    choose_ = new ChromeButton("Choose a File…", "folder", ChromeButton::Kind::prominent, this);
    choose_->setObjectName("chooseFile");
    connect(choose_, &QAbstractButton::clicked, this, [this] { QuickStarts::openFile(app_); });
    layout->addWidget(choose_, 0, Qt::AlignHCenter);
    layout->addStretch();
}

bool OpenFileShelf::openDropped(const std::vector<std::filesystem::path>& files, AppModel& app) {
    if (files.size() != 1) {
        app.showToast(std::string(severalFilesMessage), Toast::Style::error);
        return false;
    }
    const std::filesystem::path& file = files.front();
    std::error_code error;
    // With an error code the test answers false for a path that can't be read instead of throwing,
    // and the file goes on to the kind check. Folders are sorted out first so that they get their
    // own message.
    if (std::filesystem::is_directory(file, error)) {
        app.showToast(quotedName(file) + std::string(folderMessage), Toast::Style::error);
        return false;
    }
    const std::optional<AssetKind> kind = MediaLibrary::kind(file);
    if (kind == AssetKind::image) {
        // Only the branches that open something hide the overlay; after an error it stays up, so
        // another file can be tried.
        app.setShowsCreate(false);
        QuickStarts::openPhoto(file, QuickStart::editPhoto, app);
        return true;
    }
    if (kind == AssetKind::video) {
        app.setShowsCreate(false);
        QuickStarts::openVideo(file, std::nullopt, app);
        return true;
    }
    app.showToast(quotedName(file) + std::string(otherFileMessage), Toast::Style::error);
    return false;
}

void OpenFileShelf::setTargeted(bool targeted) {
    if (targeted == targeted_) return;
    targeted_ = targeted;
    update();
}

void OpenFileShelf::dragEnterEvent(QDragEnterEvent* event) {
    // Only files of this computer: a web link is never fetched from here.
    if (localDroppedFiles(event->mimeData()).empty()) return;
    event->acceptProposedAction();
    setTargeted(true);
}

void OpenFileShelf::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    setTargeted(false);
}

void OpenFileShelf::dropEvent(QDropEvent* event) {
    // A drop ends the drag without a leave event, so the highlight has to be cleared here, also
    // when the drop is then refused.
    setTargeted(false);
    std::vector<std::filesystem::path> files = localDroppedFiles(event->mimeData());
    if (files.empty()) return;
    event->acceptProposedAction();
    // Opened from the event loop, so the drop is answered first (opening closes this window).
    QPointer<AppModel> app(&app_);
    // The call is queued on the model and captures nothing of the shelf. openDropped is static, so
    // it still works when the shelf is gone by the time it runs.
    QMetaObject::invokeMethod(
        &app_,
        [app, files = std::move(files)] {
            if (app) openDropped(files, *app);
        },
        Qt::QueuedConnection);
}

void OpenFileShelf::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 is half of the widest pen (2), which keeps the outline inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QPainterPath shape = makeSquircle(box, 18);
    p.fillPath(shape, QColor::fromRgbF(1, 1, 1, targeted_ ? 0.07 : 0.03));
    QColor edge = targeted_ ? Theme::accent() : Theme::strokeStrong();
    QPen pen(edge, targeted_ ? 2 : 1.2, Qt::DashLine);
    // Dashes are measured in pen widths: 12 on and 8 off with the pen of 2, 7.2 on and 4.8 off
    // with the pen of 1.2.
    pen.setDashPattern({6, 4});
    p.setPen(pen);
    p.drawPath(shape);
    drawSymbol(p, "square.and.arrow.down", QRectF(box.center().x() - 20, box.top() + 22, 40, 40),
               targeted_ ? Theme::accent() : Theme::textSecondary());
}

}  // namespace pelmora
