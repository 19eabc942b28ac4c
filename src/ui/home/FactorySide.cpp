/*
 * Builds the side panel of one factory series out of three sources: its own copy of the batch, the
 * render and upload state held by the engine, and the YouTube connection. There is one drawing
 * path: a signal from the engine or the connection, or a batch that differs from the held one,
 * runs rebuild, which empties the column and creates its widgets again. Buttons change nothing in
 * the copy; they call the engine or the connection with the series id, and the result comes back
 * through those signals or through setBatch. Pointers to the controls are therefore valid only
 * until the next rebuild, while the preview image is kept apart and handed to each new label.
 */
#include "ui/home/FactorySide.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "factory/FactoryEngine.h"
#include "factory/YouTubeAuth.h"
#include "platform/core/Task.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/home/FactoryCalendar.h"
#include "ui/kit/Controls.h"
#include "ui/kit/GlassButton.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

// The line is a one pixel high widget filled with its palette's window colour; without
// setAutoFillBackground the palette change would not be painted.
QWidget* makeSideDivider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::stroke());
    line->setPalette(palette);
    return line;
}

// An icon-only plain button.
QPushButton* makeSideIconButton(const char* symbol, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(22, 22);
    button->setAccessibleName(name);
    button->setToolTip(name);
    // The picture is drawn at twice its shown size: 36 pixels at a ratio of 2 make 18 logical
    // pixels, and the symbol keeps a margin of 2 raw pixels on each side.
    QPixmap picture(QSize(36, 36));
    picture.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is copied into the icon.
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        drawSymbol(p, symbol, QRectF(2, 2, 32, 32), Theme::textSecondary());
    }
    // Set after the drawing, so that the rectangle above counts raw pixels. Set before it, the
    // same coordinates would be logical ones and the symbol would run off the picture.
    picture.setDevicePixelRatio(2);
    button->setIcon(QIcon(picture));
    button->setIconSize(QSize(16, 16));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    return button;
}

// Writes the colour as #AARRGGBB, so opaque red gives #ffff0000. The plain name() would drop the
// alpha, which the pill's background in rebuild depends on.
QString sideColourName(const QColor& colour) { return colour.name(QColor::HexArgb); }

}  // namespace

// The engine and the connection are kept by reference and must outlive the panel; the batch is the
// panel's own copy. The column has to exist before the final rebuild, which fills it.
FactorySide::FactorySide(FactoryBatch batch, FactoryEngine& engine, YouTubeAuth& youtube,
                         QWidget* parent)
    : QWidget(parent), batch_(std::move(batch)), engine_(engine), youtube_(youtube) {
    setObjectName("factorySide");
    setFixedWidth(panelWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport is left unfilled, as is the content below, so that the translucent background
    // drawn in paintEvent shows through.
    scroll->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(22, 22, 22, 22);
    column_->setSpacing(16);
    scroll->setWidget(content_);
    // Must come after setWidget, which turns the automatic background fill of its widget on.
    content_->setAutoFillBackground(false);
    outer->addWidget(scroll);

    // Each of these signals redraws the whole column, even when only the status text changes, so
    // no slot has to know which sections depend on which state. A control added to the panel that
    // reads other state needs its own connection here.
    connect(&engine_, &FactoryEngine::isRenderingChanged, this, &FactorySide::rebuild);
    connect(&engine_, &FactoryEngine::isUploadingChanged, this, &FactorySide::rebuild);
    connect(&engine_, &FactoryEngine::statusChanged, this, &FactorySide::rebuild);
    connect(&youtube_, &YouTubeAuth::channelTitleChanged, this, &FactorySide::rebuild);
    connect(&youtube_, &YouTubeAuth::isConnectingChanged, this, &FactorySide::rebuild);
    connect(&youtube_, &YouTubeAuth::lastErrorChanged, this, &FactorySide::rebuild);
    connect(&youtube_, &YouTubeAuth::connectionChanged, this, &FactorySide::rebuild);
    rebuild();
}

// The switch has no default, which lets the compiler warn when a state is added without a label.
// The empty string after it is reached only by a value outside the enum.
std::string FactorySide::stateLabel(FactoryItemState state) {
    switch (state) {
        case FactoryItemState::pending: return "To do";
        case FactoryItemState::rendering: return "Rendering…";
        case FactoryItemState::rendered: return "Ready";
        case FactoryItemState::uploading: return "Uploading…";
        case FactoryItemState::scheduled: return "Scheduled";
        case FactoryItemState::published: return "Published";
        case FactoryItemState::failed: return "Failed";
    }
    return {};
}

// Rendering and uploading share amber because both mean work under way; the pill's label tells
// them apart. A value outside the enum gets the same colour as a video still to do.
QColor FactorySide::stateColour(FactoryItemState state) {
    switch (state) {
        case FactoryItemState::pending: return Theme::textTertiary();
        case FactoryItemState::rendering:
        case FactoryItemState::uploading: return Theme::amber();
        case FactoryItemState::rendered: return Theme::blue();
        case FactoryItemState::scheduled: return Theme::violet();
        case FactoryItemState::published: return Theme::green();
        case FactoryItemState::failed: return Theme::red();
    }
    return Theme::textTertiary();
}

// Turns the zero-based index into a number counted from one, padded to at least three digits: 0
// gives "001", 41 gives "042", and 999 gives "1000", since the width is a minimum.
std::string FactorySide::itemNumber(int index) { return fmt::format("{:03d}", index + 1); }

std::optional<std::string> FactorySide::makeShortLink(const std::string& videoID) {
    // Only an id's own characters: a stored value never steers the link elsewhere.
    if (videoID.empty() || videoID.size() > 64) return std::nullopt;
    // Compares with ASCII ranges rather than the locale's idea of a letter. "aB3-_x" passes and is
    // appended to the base as it stands; "a/b" or "a?b" fails at the second character and yields
    // no link.
    const bool plain = std::all_of(videoID.begin(), videoID.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
    if (!plain) return std::nullopt;
    return std::string(shortLinkBase) + videoID;
}

// An equal batch returns early, which spares the widgets from being destroyed and made again when
// nothing changed. Otherwise the old row pointers are gone once this returns.
void FactorySide::setBatch(FactoryBatch batch) {
    if (batch == batch_) return;
    batch_ = std::move(batch);
    rebuild();
}

// The image is stored and not just shown, because rebuild replaces the label and needs the image
// again for the new one. Passing nullopt goes back to the placeholder text.
void FactorySide::setPreview(std::optional<QImage> preview) {
    preview_ = std::move(preview);
    showPreview();
}

// Called from setPreview and from rebuild. An image that is present but null is treated like no
// image at all.
void FactorySide::showPreview() {
    if (!previewBox_) return;
    if (preview_ && !preview_->isNull()) {
        const QSize room(previewBox_->width() > 0 ? previewBox_->width() : panelWidth - 44,
                         previewHeight);
        const QImage fitted = preview_->scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        previewBox_->setPixmap(QPixmap::fromImage(fitted));
        previewBox_->setText({});
    } else {
        previewBox_->setPixmap({});
        previewBox_->setText(QString::fromUtf8(noPreviewText));
    }
}

// Clears the column, then creates each section from the current state. takeAt passes ownership of
// the layout item to this loop, but the widget behind it still belongs to its parent and has to be
// deleted separately.
void FactorySide::rebuild() {
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once because deleteLater waits for the event loop, and the old widget
            // would otherwise stay visible among the new ones. Deletion is deferred because a
            // rebuild may be set off from within a click on the very button being removed.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* layout = item->layout()) {
            // One level of nesting is enough: the row with the schedule and stats buttons is the
            // only layout added straight to the column, and it holds just widgets and a stretch. A
            // deeper layout would need this loop to recurse.
            while (QLayoutItem* inner = layout->takeAt(0)) {
                if (inner->widget()) inner->widget()->deleteLater();
                delete inner;
            }
        }
        // For a nested layout the item is the layout itself, so this frees it too; for a stretch
        // it is all there is to free.
        delete item;
    }
    // These controls belong to sections that may be left out below. Resetting them first makes
    // null mean "not shown now" and keeps no pointer to a widget that is about to be deleted.
    rows_.clear();
    progress_ = nullptr;
    status_ = nullptr;
    stop_ = nullptr;
    connect_ = nullptr;
    channel_ = nullptr;
    schedule_ = nullptr;
    stats_ = nullptr;
    error_ = nullptr;
    calendar_ = nullptr;
    videosTitle_ = nullptr;
    QWidget* host = content_;
    // Copied so that the click handlers capture the id by value; they run long after this function
    // has returned.
    const Uuid id = batch_.id;

    column_->addWidget(new SectionTitle(QStringLiteral("Preview of video #1"), std::nullopt, host));
    previewBox_ = new QLabel(host);
    previewBox_->setObjectName("factoryPreview");
    previewBox_->setFixedHeight(previewHeight);
    previewBox_->setAlignment(Qt::AlignCenter);
    previewBox_->setFont(Theme::body());
    previewBox_->setStyleSheet(QStringLiteral("QLabel { background: black; border-radius: 12px; "
                                              "color: %1; }")
                                   .arg(Theme::textSecondary().name()));
    column_->addWidget(previewBox_);
    showPreview();

    // The button counts hooks, as each clip makes one video, while the list further down counts
    // the items already in the batch, so the two numbers can differ. With no hooks it reads
    // "Render 0 videos" and is disabled.
    const int hooks = static_cast<int>(batch_.hookAssetIDs.size());
    auto* render = new PrimaryButton(QString::fromStdString(fmt::format("Render {} videos", hooks)), host);
    render->setSymbol("gearshape.2.fill");
    render->setObjectName("factoryRender");
    render->setEnabled(hooks > 0 && !engine_.isRendering());
    connect(render, &QAbstractButton::clicked, this, [this, id] {
        startTask(engine_.render(id));
    });
    render_ = render;
    column_->addWidget(render);

    // The row depends on the status text alone, so a message can be shown with no run under way;
    // the Stop button needs a running render or upload as well.
    if (!engine_.status().empty()) {
        progress_ = new QWidget(host);
        progress_->setObjectName("factoryProgress");
        auto* row = new QHBoxLayout(progress_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new Spinner(14, progress_));
        status_ = makeLabel(QString::fromStdString(engine_.status()), Theme::body(),
                            Theme::textSecondary(), progress_);
        status_->setWordWrap(true);
        row->addWidget(status_, 1);
        if (engine_.isRendering() || engine_.isUploading()) {
            auto* stop = new GlassButton(QStringLiteral("Stop"), progress_);
            stop->setObjectName("factoryStop");
            stop->setToolTip(QStringLiteral("Stop the run under way"));
            connect(stop, &QAbstractButton::clicked, this, [this] {
                // The state is read again at the click, not when the button was made. The two
                // tests are separate so that a render and an upload running together are both
                // stopped.
                if (engine_.isRendering()) engine_.cancelRender();
                if (engine_.isUploading()) engine_.cancelUpload();
            });
            stop_ = stop;
            row->addWidget(stop);
        }
        column_->addWidget(progress_);
    }

    column_->addWidget(makeSideDivider(host));
    column_->addWidget(new SectionTitle(QStringLiteral("YouTube"), std::nullopt, host));
    if (youtube_.isConnected()) {
        // The connection may have no channel title, and a general text then stands in for it.
        // channelTitleChanged leads to a rebuild that shows the real one.
        const std::string title = youtube_.channelTitle().value_or("Channel connected");
        auto* channelRow = new QWidget(host);
        auto* line = new QHBoxLayout(channelRow);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* seal = new QLabel(channelRow);
        QPixmap picture(QSize(32, 32));
        picture.fill(Qt::transparent);
        {
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            drawSymbol(p, "checkmark.seal.fill", QRectF(0, 0, 32, 32), Theme::green());
        }
        picture.setDevicePixelRatio(2);
        seal->setPixmap(picture);
        line->addWidget(seal);
        channel_ = makeLabel(QString::fromStdString(title), Theme::bodyMedium(), Theme::green(),
                             channelRow);
        line->addWidget(channel_, 1);
        column_->addWidget(channelRow);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        auto* schedule = new PrimaryButton(QStringLiteral("Schedule the rendered videos"), host);
        // One rendered video is enough: states of published, rendered and failed enable the
        // button, while published and failed alone do not. An upload under way disables it in
        // either case.
        const bool anyRendered =
            std::any_of(batch_.items.begin(), batch_.items.end(), [](const FactoryItem& item) {
                return item.state == FactoryItemState::rendered;
            });
        schedule->setEnabled(anyRendered && !engine_.isUploading());
        connect(schedule, &QAbstractButton::clicked, this,
                [this, id] { startTask(engine_.uploadAndSchedule(id)); });
        schedule_ = schedule;
        buttons->addWidget(schedule);
        auto* stats = new GlassButton(QStringLiteral("Stats"), host);
        connect(stats, &QAbstractButton::clicked, this,
                [this, id] { startTask(engine_.refreshStats(id)); });
        stats_ = stats;
        buttons->addWidget(stats);
        buttons->addStretch();
        column_->addLayout(buttons);
    } else {
        auto* connectButton = new GlassButton(youtube_.isConnecting()
                                                  ? QStringLiteral("Connecting…")
                                                  : QStringLiteral("Connect my YouTube channel"),
                                              host);
        connectButton->setObjectName("factoryConnect");
        // Disabled while connecting, so that a second click cannot start another connection;
        // isConnectingChanged rebuilds the button when that ends.
        connectButton->setEnabled(!youtube_.isConnecting());
        connect(connectButton, &QAbstractButton::clicked, this,
                [this] { startTask(youtube_.connect()); });
        connect_ = connectButton;
        column_->addWidget(connectButton, 0, Qt::AlignLeft);
        QLabel* hint = makeLabel(QStringLiteral("You need a Google client ID (free): Settings → "
                                                "YouTube shows how to get one in 3 minutes."),
                                 Theme::caption(), Theme::textSecondary(), host);
        hint->setWordWrap(true);
        column_->addWidget(hint);
    }
    // Placed after both branches, so an error is shown whether or not a channel is connected.
    if (youtube_.lastError()) {
        error_ = makeLabel(QString::fromStdString(*youtube_.lastError()), Theme::caption(),
                           Theme::red(), host);
        error_->setWordWrap(true);
        column_->addWidget(error_);
    }

    if (!batch_.items.empty()) {
        column_->addWidget(makeSideDivider(host));
        column_->addWidget(new SectionTitle(QStringLiteral("Schedule"), std::nullopt, host));
        calendar_ = new FactoryCalendar(batch_, engine_.calendar(), host);
        column_->addWidget(calendar_);
        auto* videos = new SectionTitle(
            QString::fromStdString(fmt::format("Videos ({})", batch_.items.size())), std::nullopt,
            host);
        videosTitle_ = videos->titleLabel();
        column_->addWidget(videos);
        const QFont numberFont = makeInterfaceFont(11, QFont::DemiBold);
        const QFont pillFont = makeInterfaceFont(10, QFont::DemiBold);
        for (const FactoryItem& item : batch_.items) {
            // Holds plain pointers to widgets owned by their Qt parents. The optional parts are
            // filled in only when the item has the matching value, and the entry is copied into
            // rows_ at the end, in the order of the batch.
            ItemRow entry;
            entry.row = new QWidget(host);
            auto* line = new QHBoxLayout(entry.row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            entry.number = makeLabel(QString::fromStdString(itemNumber(item.index)), numberFont,
                                     Theme::textSecondary(), entry.row);
            line->addWidget(entry.number);
            const QColor colour = stateColour(item.state);
            entry.pill = new QLabel(QString::fromStdString(stateLabel(item.state)), entry.row);
            entry.pill->setFont(pillFont);
            // The pill uses one colour twice: in full for the text and at a quarter of its opacity
            // for the background.
            entry.pill->setStyleSheet(
                QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; "
                               "padding: 2px 7px; }")
                    .arg(sideColourName(colour), sideColourName(withAlpha(colour, 0.25))));
            line->addWidget(entry.pill);
            // The date is worked out from the series and the item's index rather than read from
            // the item, so it follows a change of the publishing settings. The same calendar
            // computes and formats it, which keeps both in one time zone.
            const Date when = FactoryBatch::computePublishDate(batch_, item.index, engine_.calendar());
            entry.date = makeLabel(
                QString::fromStdString(engine_.calendar().format(
                    when.secondsSince1970, LocalCalendar::Style::abbreviated,
                    LocalCalendar::Style::shortened)),
                Theme::caption(), Theme::textSecondary(), entry.row);
            line->addWidget(entry.date);
            line->addStretch();
            // Tests whether a count is present, not whether it is above zero: a video with 0 views
            // still shows the eye and "0".
            if (item.views) {
                auto* eye = new QLabel(entry.row);
                QPixmap picture(QSize(26, 26));
                picture.fill(Qt::transparent);
                {
                    QPainter p(&picture);
                    p.setRenderHint(QPainter::Antialiasing);
                    drawSymbol(p, "eye", QRectF(0, 0, 26, 26), Theme::cyan());
                }
                picture.setDevicePixelRatio(2);
                eye->setPixmap(picture);
                line->addWidget(eye);
                entry.views = makeLabel(QString::number(*item.views), Theme::caption(),
                                        Theme::cyan(), entry.row);
                entry.views->setAccessibleName(QStringLiteral("%1 views").arg(*item.views));
                line->addWidget(entry.views);
            }
            if (item.output) {
                QPushButton* reveal = makeSideIconButton("folder", QStringLiteral("Show the file"),
                                                         entry.row);
                // The path is copied into the handler, since the item belongs to batch_, which
                // setBatch can replace; the video id below is copied for the same reason.
                connect(reveal, &QAbstractButton::clicked, this, [path = *item.output] {
                    Desktop::revealItem(std::filesystem::path(path));
                });
                entry.reveal = reveal;
                line->addWidget(reveal);
            }
            if (item.youtubeID) {
                QPushButton* play = makeSideIconButton("play.rectangle",
                                                       QStringLiteral("Open on YouTube"), entry.row);
                connect(play, &QAbstractButton::clicked, this, [videoID = *item.youtubeID] {
                    // The id is checked at the click, and one that makeShortLink refuses opens
                    // nothing.
                    if (const std::optional<std::string> link = makeShortLink(videoID))
                        Desktop::openURL(*link);
                });
                entry.play = play;
                line->addWidget(play);
            }
            column_->addWidget(entry.row);
            if (item.error) {
                entry.error = makeLabel(QString::fromStdString(*item.error), Theme::micro(),
                                        Theme::red(), host);
                entry.error->setWordWrap(true);
                // Limits the message to two lines plus 2 pixels: a line spacing of 14 gives 30.
                // The label sits in the column under its row, not inside it, so it can use the
                // full width.
                entry.error->setMaximumHeight(entry.error->fontMetrics().lineSpacing() * 2 + 2);
                column_->addWidget(entry.error);
            }
            rows_.push_back(entry);
        }
    }

    column_->addWidget(makeSideDivider(host));
    auto* remove = new QPushButton(QStringLiteral("Delete this series"), host);
    remove->setFlat(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setFont(Theme::caption());
    remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; }")
                              .arg(Theme::red().name()));
    // Called directly, not through startTask like rendering and uploading.
    connect(remove, &QAbstractButton::clicked, this, [this, id] { engine_.deleteBatch(id); });
    delete_ = remove;
    column_->addWidget(remove, 0, Qt::AlignLeft);
    // The scroll area stretches the content to its own height, and this takes up the spare room so
    // that the sections stay packed at the top.
    column_->addStretch();
}

// Paints the panel colour at 70 % opacity first and the edge line over it. The layout direction is
// passed on because the leading edge is on the left or the right depending on it.
void FactorySide::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), withAlpha(Theme::panel(), 0.7));
    Theme::drawEdgeLine(p, rect(), Theme::Edge::leading, layoutDirection());
}

}  // namespace pelmora
