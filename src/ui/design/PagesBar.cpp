/*
 * Shows a row of page thumbnails with an add button, page actions, a page counter and zoom
 * controls, and keeps it in step with the editor. Clicks and slider moves write to the editor, and
 * its settled signal comes back through follow, which refreshes the part that belongs to the
 * changed field. Thumbnails are kept by page id and survive edits and reordering, while order_ and
 * shownDesigns_ record what was last shown, for comparison at the next project change. After a
 * project change or a resize, fitRow shares the width out between the strip and the controls.
 */
#include "ui/design/PagesBar.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>

#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/design/CaptionButton.h"
#include "ui/design/PageThumb.h"
#include "ui/design/QuietSymbolButton.h"
#include "ui/kit/CompactTitle.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

// The add button at the end of the strip: a plus on a dashed outline.
class AddPageButton : public QAbstractButton {
public:
    explicit AddPageButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName("addPage");
        setToolTip("Add a page");
        setAccessibleName("Add a page");
        setCursor(Qt::PointingHandCursor);
        // Takes no keyboard focus, so a click here leaves the keys with the widget that had them.
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(34, 46);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen dash(whiteAt(0.16), 1);
        dash.setDashPattern({4, 3});
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        // A one-unit pen is centred on its path, so the half-unit inset keeps the whole outline
        // inside the widget.
        p.drawPath(makeSquircle(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5.5));
        drawSymbol(p, "plus", QRectF(rect().center() - QPointF(8, 8), QSizeF(16, 16)),
                   Theme::textPrimary());
    }
};

// The fit button: the symbol alone.
class FitButton : public QAbstractButton {
public:
    explicit FitButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName("zoomToFit");
        setToolTip("Zoom to fit (Ctrl+0)");
        setAccessibleName("Zoom to fit");
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawSymbol(p, "arrow.up.left.and.down.right.and.arrow.up.right.and.down.left",
                   QRectF(rect()).adjusted(3, 3, -3, -3),
                   isDown() ? Theme::textSecondary() : Theme::textPrimary());
    }
};

// Maps the zoom linearly onto the slider's steps. A zoom outside the range lands on the nearer
// end, and rounding to a whole step means that the slider may stand slightly off the true zoom.
int sliderPosition(double zoom) {
    const double t = (std::clamp(zoom, PagesBar::minZoom, PagesBar::maxZoom) - PagesBar::minZoom) /
                     (PagesBar::maxZoom - PagesBar::minZoom);
    return static_cast<int>(std::lround(t * PagesBar::sliderSteps));
}

// The inverse of sliderPosition, apart from its rounding: 0 gives minZoom, sliderSteps gives
// maxZoom, and halfway gives the mean of the two.
double sliderZoom(int position) {
    return PagesBar::minZoom +
           (PagesBar::maxZoom - PagesBar::minZoom) * position / double(PagesBar::sliderSteps);
}

}  // namespace

PagesBar::PagesBar(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName("pagesBar");
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("pageStrip");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip keeps its own width and scrolls when it is wider than the area, instead of being
    // squeezed into it.
    scroll_->setWidgetResizable(false);
    scroll_->setStyleSheet("QScrollArea { background: transparent; }");
    scroll_->viewport()->setAutoFillBackground(false);
    strip_ = new QWidget;
    strip_->setAutoFillBackground(false);
    stripRow_ = new QHBoxLayout(strip_);
    stripRow_->setContentsMargins(0, 4, 0, 4);
    stripRow_->setSpacing(8);
    // Holds the strip at its layout's size hint, so it grows and shrinks with its thumbnails.
    stripRow_->setSizeConstraint(QLayout::SetFixedSize);
    add_ = new AddPageButton(strip_);
    connect(add_, &QAbstractButton::clicked, this, [this] {
        if (!editorGone_) editor_.addPage(editor_.findCurrentDesignIndex());
    });
    // The add button goes in first; thumbnails are later inserted at indexes counted from 0, which
    // keeps it behind them.
    stripRow_->addWidget(add_);
    scroll_->setWidget(strip_);
    // The height of the add button (46) plus the strip's top and bottom margins (4 each).
    scroll_->setFixedHeight(46 + 8);
    row->addWidget(scroll_);

    video_ = new QuietSymbolButton("Video", "play.rectangle.on.rectangle", this);
    video_->setObjectName("pagesToVideo");
    video_->setToolTip("All the pages as a video: one after the other, each for as long as it "
                       "takes to read");
    connect(video_, &QAbstractButton::clicked, this, [this] {
        if (!editorGone_) editor_.pagesToVideo();
    });
    row->addWidget(video_);
    caption_ = new CaptionButton(editor_, this);
    row->addWidget(caption_);
    row->addStretch(1);

    counter_ = makeLabel({}, Theme::caption(), Theme::textSecondary(), this);
    counter_->setObjectName("pageCounter");
    row->addWidget(counter_);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName("zoomSlider");
    slider_->setRange(0, sliderSteps);
    slider_->setFixedWidth(130);
    slider_->setFocusPolicy(Qt::NoFocus);
    slider_->setAttribute(Qt::WA_MacMiniSize);
    // Only the user's moves write the zoom; the editor's changes come back under a blocker.
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        if (!editorGone_) editor_.setZoom(sliderZoom(position));
    });
    row->addWidget(slider_);
    percent_ = makeLabel({}, makeInterfaceFont(11, QFont::Medium), Theme::textPrimary(), this);
    percent_->setObjectName("zoomPercent");
    // A fixed box, so the bar does not shift as the digits change.
    percent_->setFixedWidth(44);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(percent_);
    fit_ = new FitButton(this);
    connect(fit_, &QAbstractButton::clicked, this, [this] {
        // The request is a counter, so each click gives a new value, even when two follow each
        // other with no other change.
        if (!editorGone_) editor_.setFitRequest(editor_.getFitRequest() + 1);
    });
    row->addWidget(fit_);

    connect(&editor_, &ProjectEditor::settled, this, &PagesBar::follow);
    // editor_ is a reference and cannot be cleared, so this flag stands in for a null check;
    // callbacks test it before they touch the editor.
    connect(&editor_, &QObject::destroyed, this, [this] { editorGone_ = true; });
    // The signal reports later changes, so the first state has to be read here.
    followProject();
    followZoom();
}

// Cuts the fraction off instead of rounding: 0.756 gives "75%". A value that is not finite is
// caught first, because converting it to an integer would be undefined.
QString PagesBar::percentText(double zoom) {
    const double value = zoom * 100;
    if (!std::isfinite(value)) return QStringLiteral("0%");
    return QString::number(static_cast<long long>(std::trunc(value))) + QLatin1Char('%');
}

void PagesBar::follow(EditorField field) {
    if (editorGone_) return;
    switch (field) {
        case EditorField::project:
            followProject();
            break;
        case EditorField::zoom:
            followZoom();
            break;
        case EditorField::currentDesignID:
            followCurrent();
            break;
        default:
            break;
    }
}

// Follows the page order, not the map's. Each id in order_ must have an entry in thumbs_, or at()
// throws; followProject keeps the two in step.
std::vector<PageThumb*> PagesBar::thumbs() const {
    std::vector<PageThumb*> out;
    for (const Uuid& id : order_) out.push_back(thumbs_.at(id));
    return out;
}

PageThumb* PagesBar::thumb(const Uuid& pageID) const {
    const auto found = thumbs_.find(pageID);
    return found == thumbs_.end() ? nullptr : found->second;
}

// Updates the thumbnails in steps: create or refresh the changed pages, drop those that are gone,
// then put the rest in order. The buttons, the width and the current page are followed even when
// the list is the same, since they depend on other state too.
void PagesBar::followProject() {
    const Project& project = editor_.getProject();
    const CowVector<Design>& designs = project.designs;
    // The same list: nothing of the bar changes (a change of the timeline, say).
    const bool sameList = designs.size() == shownDesigns_.size() && designs == shownDesigns_;
    if (!sameList) {
        std::vector<Uuid> order;
        order.reserve(designs.size());
        for (const Design& design : designs) order.push_back(design.id);
        std::optional<RenderScope> scope;
        bool resized = false;
        for (std::size_t i = 0; i < designs.size(); ++i) {
            const Design& design = designs[i];
            // A page shared with the list shown is unchanged: its thumbnail stays.
            const bool unchanged = i < shownDesigns_.size() && shownDesigns_.size() == designs.size() &&
                                   designs.sharesElement(shownDesigns_, i) && thumbs_.count(design.id);
            if (unchanged) continue;
            // Made at the first page that needs it and shared by the rest, so a pass without
            // changed pages makes none. After a page is added or removed the sizes differ, and
            // every page comes through here.
            if (!scope) scope = editor_.makeRenderScope();
            // A new id gets a null entry, which the reference then fills in place.
            PageThumb*& thumb = thumbs_[design.id];
            if (!thumb) {
                thumb = new PageThumb(design, static_cast<int>(i), false, strip_);
                // The handlers outlive this pass, so they capture a copy of the id and not the
                // design, which is a reference into the current list.
                const Uuid id = design.id;
                connect(thumb, &PageThumb::clicked, this, [this, id] {
                    if (editorGone_) return;
                    editor_.setCurrentDesignID(id);
                    editor_.setSelection({});
                });
                connect(thumb, &PageThumb::menuRequested, this, [this, id](QPoint at) {
                    if (editorGone_) return;
                    QMenu* menu = makePageMenu(id);
                    // popup() returns at once, so the menu has to delete itself when it closes.
                    menu->setAttribute(Qt::WA_DeleteOnClose);
                    menu->popup(at);
                });
            }
            const QSize before = thumb->size();
            thumb->setDesign(design, *scope);
            resized |= thumb->size() != before;
        }
        // Pages gone: their thumbnails go (a render still running for one changes nothing).
        for (auto it = thumbs_.begin(); it != thumbs_.end();) {
            if (std::find(order.begin(), order.end(), it->first) == order.end()) {
                // Hiding takes the thumbnail out of view and out of the layout's measure at once,
                // while the deletion waits for the event loop, so a thumbnail still handling its
                // own click is not destroyed under it.
                it->second->hide();
                it->second->deleteLater();
                it = thumbs_.erase(it);
            } else {
                ++it;
            }
        }
        if (order != order_) {
            resized = true;
            order_ = std::move(order);
            ++stripBuilds_;
            // Each thumbnail is taken out and put back at its index, so after step i the first i +
            // 1 places are final. From A, B, C to C, A, B, the first step already gives the new
            // order. Removing a new thumbnail, not yet in the layout, does nothing.
            for (std::size_t i = 0; i < order_.size(); ++i) {
                PageThumb* thumb = thumbs_.at(order_[i]);
                stripRow_->removeWidget(thumb);
                stripRow_->insertWidget(static_cast<int>(i), thumb);
                thumb->setIndex(static_cast<int>(i));
                thumb->show();
            }
        }
        // Replaced after the loop, which still compares against the old list.
        shownDesigns_ = designs;
        // The strip is laid out again only when its thumbnails moved or changed size.
        if (resized) strip_->adjustSize();
    }
    video_->setVisible(designs.size() >= 2);
    caption_->setVisible(project.social.has_value());
    // Comes after the visibility changes, which alter the width it measures, and before
    // followCurrent, which scrolls within the resulting strip.
    fitRow();
    followCurrent();
}

void PagesBar::followCurrent() {
    const Uuid current = editor_.getCurrentDesignID();
    // Goes through all the thumbnails, so the one selected before loses its mark.
    for (const auto& [id, thumb] : thumbs_) thumb->setSelected(id == current);
    // The index counts from 0 and the label from 1: index 2 of 5 pages reads "3/5".
    counter_->setText(QString::number(editor_.findCurrentDesignIndex() + 1) + QLatin1Char('/') +
                      QString::number(editor_.getProject().designs.size()));
    if (PageThumb* shown = thumb(current); shown && scroll_->isVisible())
        scroll_->ensureWidgetVisible(shown, 8, 0);
}

void PagesBar::followZoom() {
    const double zoom = editor_.getZoom();
    {
        // Without the blocker, setValue would send the rounded slider position back as a zoom and
        // overwrite the editor's exact value.
        const QSignalBlocker blocker(slider_);
        slider_->setValue(sliderPosition(zoom));
    }
    percent_->setText(percentText(zoom));
}

// Builds the menu without showing it; the caller pops it up and arranges its deletion. The actions
// hold their own copy of the id, so they act on the page clicked even if another becomes current
// meanwhile.
QMenu* PagesBar::makePageMenu(const Uuid& pageID) {
    auto* menu = new QMenu(this);
    menu->setObjectName("pageMenu");
    menu->addAction("Duplicate Page", this, [this, pageID] {
        if (!editorGone_) editor_.duplicatePage(pageID);
    });
    menu->addAction("Send to Video", this, [this, pageID] {
        if (editorGone_) return;
        // sendPageToVideo takes no page, so this one is made current first.
        editor_.setCurrentDesignID(pageID);
        editor_.sendPageToVideo();
    });
    menu->addAction("Delete Page", this, [this, pageID] {
        if (!editorGone_) editor_.deletePage(pageID);
    });
    return menu;
}

void PagesBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitRow();
}

// Measures the row with the strip at its least width, shortens the controls until that fits, then
// gives the strip what is left. With wanted 400, least 120 and 100 to spare, the strip gets 220.
void PagesBar::fitRow() {
    QLayout* row = layout();
    const int wanted = std::min(strip_->sizeHint().width(), stripMaxWidth);
    const int least = std::min(wanted, stripLeastWidth);
    const auto fitsWithLeast = [&] {
        scroll_->setFixedWidth(least);
        // Drops the layout's cached size hint, so the next line measures the widths and visibility
        // just set.
        row->invalidate();
        return row->sizeHint().width() <= width();
    };
    // Each pass starts from the full row, so controls hidden in a narrow bar return when it
    // widens.
    setCompactTitle(*video_, false);
    for (QWidget* control : {static_cast<QWidget*>(counter_), static_cast<QWidget*>(slider_),
                             static_cast<QWidget*>(percent_)})
        control->show();
    if (!fitsWithLeast()) {
        setCompactTitle(*video_, true);
        for (QWidget* control : {static_cast<QWidget*>(counter_), static_cast<QWidget*>(slider_),
                                 static_cast<QWidget*>(percent_)}) {
            // Tested before each hiding, so controls go one at a time, counter first and
            // percentage last, and no more than needed.
            if (fitsWithLeast()) break;
            control->hide();
        }
    }
    const int spare = width() - row->sizeHint().width();
    // The spare width is negative when even the shortest row is too wide; the strip then drops
    // below its least width (120 with -30 to spare gives 90), but not below 0.
    scroll_->setFixedWidth(std::max(0, std::min(wanted, least + spare)));
}

void PagesBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Theme::drawCardBackground(p, rect(), 14);
}

}  // namespace pelmora
