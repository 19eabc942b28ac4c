/*
 * Shows one trend template as a card and makes a project from it with the files the user picks.
 * The preview stacks a gradient, a still night sky and a face that reads the entry and the hover
 * state back from the card; the name, summary and blurb stand below it. A left click or the menu's
 * "Use" leads through chooseMedia and createProject to runTemplateProject, which imports the
 * files, builds and saves the project and opens the editor. The steps that finish later hold
 * guarded pointers, because the card, the store or the model may be gone by then.
 */
#include "ui/home/TemplateCard.h"

#include <algorithm>
#include <cmath>

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "platform/core/Task.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "templates/TemplateStore.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/NightSky.h"

namespace pelmora {
namespace {

QPainterPath trendPreviewShape(const QRectF& box) {
    return makeSquircle(box, TemplateCard::previewRadius);
}

// The accent gradient under the sky.
class TrendCardBackdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, withAlpha(Theme::blue(), 0.55));
        gradient.setColorAt(1, withAlpha(Theme::violet(), 0.55));
        p.fillPath(trendPreviewShape(box), gradient);
    }
};

// Over the sky: the symbol, the shot strip, and while hovered the dimming, the "Use" capsule
// and the sky-coloured outline.
class TrendCardFace : public QWidget {
public:
    TrendCardFace(const TemplateCard& card, QWidget* parent) : QWidget(parent), card_(card) {
        // The face covers the whole preview, so without this it would take the clicks meant for
        // the card.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        const QPainterPath shape = trendPreviewShape(box);
        p.setClipPath(shape);
        const TrendTemplate& entry = card_.entry();
        // The symbol with its cyan glow.
        const QRectF symbolBox(box.center().x() - 24, box.center().y() - 24 - 8, 48, 48);
        // The glow is three enlarged copies, the largest first: ring 3 grows by 12 at an alpha of
        // about 0.08, ring 1 by 4 at about 0.23. They overlap, so the colour thickens towards the
        // symbol.
        for (int ring = 3; ring >= 1; --ring) {
            const double grow = ring * 4.0;
            drawSymbol(p, entry.symbol, symbolBox.adjusted(-grow, -grow, grow, grow),
                       withAlpha(Theme::cyan(), 0.7 / (ring * 3.0)));
        }
        drawSymbol(p, entry.symbol, symbolBox, Qt::white);
        // The shot strip.
        const double stripWidth = box.width() - 2 * TemplateCard::stripPadding;
        // The bars use the same inner width as the padding leaves, and each step adds barSpacing
        // after its bar.
        const std::vector<double> widths = TemplateCard::makeBarWidths(entry, stripWidth);
        double x = TemplateCard::stripPadding;
        const double y = box.height() - TemplateCard::stripPadding - TemplateCard::stripHeight;
        p.setPen(Qt::NoPen);
        p.setBrush(whiteAt(0.75));
        for (double w : widths) {
            p.drawRoundedRect(QRectF(x, y, w, TemplateCard::stripHeight), 3, 3);
            x += w + TemplateCard::barSpacing;
        }
        // Painted after the symbol and the strip so that the dimming covers both, and while the
        // clip is still on, so that it keeps the rounded corners.
        if (card_.isHovering()) {
            p.fillRect(box, QColor(0, 0, 0, static_cast<int>(0.35 * 255)));
            const QFont font = makeInterfaceFont(14, QFont::DemiBold);
            const QString label = QStringLiteral("Use");
            const double textWidth = QFontMetricsF(font).horizontalAdvance(label);
            const double symbolSide = 16;
            // Padding, symbol, gap, text, padding: a text 26 wide gives 16 + 16 + 6 + 26 + 16 =
            // 80. The symbol and the label below are placed with the same numbers, so change them
            // together.
            const double capsuleWidth = 16 + symbolSide + 6 + textWidth + 16;
            const double capsuleHeight = 8 + 18 + 8;
            const QRectF capsule(box.center().x() - capsuleWidth / 2,
                                 box.center().y() - capsuleHeight / 2, capsuleWidth,
                                 capsuleHeight);
            p.setBrush(whiteAt(0.18));
            p.setPen(QPen(whiteAt(0.3), 1));
            p.drawRoundedRect(capsule, capsuleHeight / 2, capsuleHeight / 2);
            drawSymbol(p, "wand.and.stars",
                       QRectF(capsule.left() + 16, capsule.center().y() - symbolSide / 2,
                              symbolSide, symbolSide),
                       Qt::white);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(QRectF(capsule.left() + 16 + symbolSide + 6, capsule.top(), textWidth + 2,
                              capsule.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, label);
        }
        // The clip would cut into the outline. The half-pixel inset keeps the line, 1 wide, inside
        // the widget instead.
        p.setClipping(false);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(card_.isHovering() ? Theme::accent() : Theme::stroke(), 1));
        p.drawPath(trendPreviewShape(box.adjusted(0.5, 0.5, -0.5, -0.5)));
    }

private:
    const TemplateCard& card_;
};

Task<void> runTemplateProject(QPointer<TemplateCard> card, QPointer<AppModel> app,
                              TrendTemplate entry, std::vector<std::filesystem::path> files) {
    // All arguments are taken by value, since the coroutine outlives the call that started it: the
    // entry must stay valid even if its card is deleted during the import.
    if (!app) co_return;
    const std::vector<Asset> assets = co_await MediaLibrary::importFilesOffMain(
        QPointer<MediaLibrary>(&app->getLibrary()), std::move(files), AssetOrigin::imported());
    // The model is checked again because it may have gone while the import was awaited. When
    // nothing was imported, no project is saved or opened.
    if (!app || assets.empty()) co_return;
    const Project project = entry.makeProject(assets);
    // Saved before the editor opens, so the project is in the store by the time it is shown.
    app->getProjects().save(project);
    app->openEditor(project);
    if (entry.musicHint)
        app->showToast(TemplateCard::musicPrefix + *entry.musicHint, Toast::Style::info);
    // The project opens even if the card disappeared in the meantime; only the signal is left out.
    if (card) emit card->projectOpened();
}

}  // namespace

TemplateCard::TemplateCard(AppModel& app, TemplateStore& store, TrendTemplate entry,
                           QWidget* parent)
    : QWidget(parent), app_(app), store_(store), entry_(std::move(entry)) {
    setObjectName(QString::fromStdString("templateCard." + entry_.id));
    setAccessibleName(QString::fromStdString(entry_.name));
    setToolTip(QString::fromStdString(entry_.blurb));
    setCursor(Qt::PointingHandCursor);
    // Seeded from the template's id, so the sky belongs to the template and not to the card's
    // place among the others.
    sky_.seed = NightSky::seed(entry_.id);
    sky_.intensity = 0.9f;
    sky_.milkyWay = 0;
    sky_.twinkle = 1;
    sky_.bandAnchor = {760, 330};

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The order of creation is the order of stacking: the sky is made before the face and
    // therefore lies under it. Neither is in a layout, so resizeEvent has to place them.
    preview_ = new TrendCardBackdrop(this);
    preview_->setFixedHeight(previewHeight);
    preview_->setAttribute(Qt::WA_TransparentForMouseEvents);
    skyView_ = new StillNightSky(sky_, preview_);
    skyView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    face_ = new TrendCardFace(*this, preview_);
    column->addWidget(preview_);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    name_ = makeLabel(QString::fromStdString(entry_.name), makeInterfaceFont(15, QFont::DemiBold),
                      Theme::textPrimary(), this);
    titleRow->addWidget(name_);
    titleRow->addStretch();
    summary_ = makeLabel(QString::fromStdString(makeSummary(entry_)), Theme::caption(),
                         Theme::textSecondary(), this);
    titleRow->addWidget(summary_);
    column->addLayout(titleRow);

    const QFont blurbFont = makeInterfaceFont(12.5);
    blurb_ = makeLabel(QString::fromStdString(entry_.blurb), blurbFont, Theme::textSecondary(), this);
    blurb_->setWordWrap(true);
    blurb_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Always two lines high, so cards side by side keep the same height whether the blurb fills
    // one line or two.
    blurb_->setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(blurbFont).lineSpacing() * 2)));
    column->addWidget(blurb_);
    column->addStretch();
}

std::string TemplateCard::makeSummary(const TrendTemplate& entry) {
    const std::size_t n = entry.slotList.size();
    // Three slots lasting 7.4 seconds read "3 shots · 7 s". A total that isn't finite is shown as
    // 0, since converting it to an integer would be undefined.
    const double total = std::round(entry.totalDuration());
    return std::to_string(n) + " shot" + (n == 1 ? "" : "s") + " · " +
           std::to_string(static_cast<long long>(std::isfinite(total) ? total : 0)) + " s";
}

std::string TemplateCard::makePanelMessage(const TrendTemplate& entry) {
    // One slot reads "Choose 1 video or photo for", three read "Choose 3 videos or photos for",
    // followed by the quoted name. The number is a guide for the user: chooseMedia passes on
    // however many files are picked.
    const std::size_t n = entry.slotList.size();
    const std::string plural = n == 1 ? "" : "s";
    return "Choose " + std::to_string(n) + " video" + plural + " or photo" + plural + " for “" +
           entry.name + "”";
}

std::vector<double> TemplateCard::makeBarWidths(const TrendTemplate& entry, double stripWidth) {
    const double count = static_cast<double>(entry.slotList.size());
    // The lower bound keeps the division below valid when the slots have no duration.
    const double total = std::max(entry.totalDuration(), 0.1);
    std::vector<double> widths;
    widths.reserve(entry.slotList.size());
    // Each slot takes its share of the strip after 2 is set aside per slot. Durations of 1 and 3
    // on a strip of 204 share 200 and become 50 and 150, if minimumBar is no larger. Very short
    // shots are raised to minimumBar, so the bars can then add up to more than that share.
    for (const TrendTemplate::Slot& slot : entry.slotList)
        widths.push_back(std::max(slot.duration * (stripWidth - 2 * count) / total, minimumBar));
    return widths;
}

void TemplateCard::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    // Only the face depends on the hover state, so the gradient, the sky and the labels need no
    // update of their own.
    face_->update();
}

void TemplateCard::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void TemplateCard::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void TemplateCard::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // testing the position lets the user cancel by dragging off the card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        chooseMedia();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

QMenu* TemplateCard::makeContextMenu() {
    auto* menu = new QMenu(this);
    // Each call makes a new menu that deletes itself when closed. One that is never shown lives
    // until the card is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Use"), this, [this] { chooseMedia(); });
    // Only the user's own templates can be deleted. The handler keeps a guarded pointer to the
    // store and a copy of the id, so it reads nothing from the card when it runs.
    if (entry_.isMine) {
        menu->addSeparator();
        QAction* remove = menu->addAction(QStringLiteral("Delete template"));
        // The store's change rebuilds the lists, this card included: remove after the menu.
        connect(remove, &QAction::triggered, this,
                [store = QPointer<TemplateStore>(&store_), id = entry_.id] {
                    if (store) store->remove(id);
                },
                Qt::QueuedConnection);
    }
    return menu;
}

void TemplateCard::contextMenuEvent(QContextMenuEvent* event) {
    // popup returns at once, unlike exec, so no nested event loop runs inside this handler.
    makeContextMenu()->popup(event->globalPos());
}

void TemplateCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The column has no side margins, so the preview is as wide as the card and this box fits it
    // in its own coordinates.
    const QRect box(0, 0, width(), previewHeight);
    skyView_->setGeometry(box);
    face_->setGeometry(box);
    // The sky is a rectangular widget, and the mask cuts it to the preview's rounded shape. The
    // mask has fixed coordinates, so it is made again at each resize.
    skyView_->setMask(QRegion(trendPreviewShape(box).toFillPolygon().toPolygon()));
}

void TemplateCard::chooseMedia() {
    OpenPanelRequest request;
    request.title = makePanelMessage(entry_);
    request.multiple = true;
    request.prompt = "Create";
    request.filters = {"Videos and photos (*.mp4 *.mov *.m4v *.mkv *.webm *.avi *.png *.jpg *.jpeg "
                       "*.heic *.heif *.gif *.webp *.bmp *.tif *.tiff)"};
    // The card may be deleted while the file dialog is open; the callback then does nothing, as it
    // does for an empty choice.
    QPointer<TemplateCard> self(this);
    Desktop::chooseFiles(window(), request, [self](std::vector<std::filesystem::path> files) {
        if (!self || files.empty()) return;
        self->createProject(std::move(files));
    });
}

void TemplateCard::createProject(std::vector<std::filesystem::path> files) {
    // The task gets its own copy of entry_. Its success is reported through projectOpened, not by
    // this call.
    startTask(runTemplateProject(QPointer<TemplateCard>(this), QPointer<AppModel>(&app_), entry_,
                                 std::move(files)));
}

}  // namespace pelmora
