/*
 * Fills the home screen with template cards, as a full section and as sideways strips. The gallery
 * holds no mode of its own: the switch writes it to the AppModel, and homeModeChanged brings the
 * change back to showCards(), which drops the grid's layout and cards and builds them anew. The
 * strips share TemplatesRow, whose clearCards() must run before a new batch of addCard() calls,
 * because it resets the height that addCard() grows. The gallery and TrendRow also rebuild on the
 * store's mineChanged, so the card pointers they hand out last only until the next rebuild.
 */
#include "ui/home/TemplatesGallery.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "platform/ui/InterfaceFonts.h"
#include "templates/DesignTemplates.h"
#include "templates/TemplateStore.h"
#include "ui/frame/ModeSwitch.h"
#include "ui/home/DesignTemplateCard.h"
#include "ui/home/HomeSectionView.h"
#include "ui/home/TemplateCard.h"
#include "ui/kit/Theme.h"
#include "ui/kit/TrailingFade.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/AdaptiveGrid.h"

namespace pelmora {
namespace {

// The viewport doesn't fill its background, so what lies behind shows through. A horizontal strip
// hides both bars; a vertical one keeps Qt's default of a vertical bar when needed.
QScrollArea* makeGalleryScroll(Qt::Orientation orientation, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    if (orientation == Qt::Horizontal) {
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    return scroll;
}

// takeAt() hands the item over, so it is deleted here; a widget isn't owned by its item and goes
// separately. A stretch has no widget, so just its item goes. The layout itself stays for reuse.
void clearGalleryLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace

// --- TemplatesGallery -------------------------------------------------------------------------

TemplatesGallery::TemplatesGallery(AppModel& app, TemplateStore& store, QWidget* parent)
    : QWidget(parent), app_(app), store_(store) {
    setObjectName("templatesGallery");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = makeGalleryScroll(Qt::Vertical, this);
    outer->addWidget(scroll);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(44, 54, 44, 44);
    column->setSpacing(26);

    auto* header = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    title_ = makeLabel({}, makeHomeTitleFont(), Theme::textPrimary(), body);
    subtitle_ = makeLabel({}, makeInterfaceFont(14), Theme::textSecondary(), body);
    subtitle_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    header->addLayout(texts, 1);
    header->addSpacing(12);
    modeSwitch_ = new ModeSwitch(app_.getHomeMode(), true, false,
                                 [this](Workspace mode) { app_.setHomeMode(mode); }, body);
    modeSwitch_->setObjectName("templatesModeSwitch");
    header->addWidget(modeSwitch_, 0, Qt::AlignTop);
    column->addLayout(header);

    grid_ = new QWidget(body);
    column->addWidget(grid_);
    column->addStretch();
    scroll->setWidget(body);
    // setWidget() turns the body's background fill on, so it has to be switched off again after
    // that call.
    body->setAutoFillBackground(false);

    // The switch's own callback changes just the model; the cards follow from this signal, so a
    // mode set elsewhere has the same effect as a click here.
    connect(&app_, &AppModel::homeModeChanged, this, [this] {
        modeSwitch_->setMode(app_.getHomeMode());
        showCards();
    });
    connect(&store_, &TemplateStore::mineChanged, this, [this] { showCards(); });
    showCards();
}

void TemplatesGallery::showCards() {
    const bool montage = app_.getHomeMode() == Workspace::montage;
    title_->setText(QString::fromUtf8(montage ? trendTitle : designTitle));
    subtitle_->setText(QString::fromUtf8(montage ? trendSubtitle : designSubtitle));
    trendCards_.clear();
    designCards_.clear();
    // A widget takes a new layout only when it has none. Deleting the old one leaves its cards
    // alive as children of the grid, hence the loop that follows.
    delete grid_->layout();
    // Direct children are the cards; their inner widgets go with them. Deletion waits for the
    // event loop, as a card may still be handling the event that led here, and hiding keeps the
    // old cards from showing until then.
    for (QWidget* child : grid_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    if (montage) {
        auto* layout = AdaptiveGrid::adaptive(trendColumn.min, trendColumn.max, {20, 22}, grid_);
        for (const TrendTemplate& entry : store_.listAll()) {
            auto* card = new TemplateCard(app_, store_, entry, grid_);
            layout->addWidget(card);
            trendCards_.push_back(card);
        }
    } else {
        auto* layout = AdaptiveGrid::adaptive(designColumn.min, designColumn.max, {16, 16}, grid_);
        for (const DesignTemplate& entry : DesignTemplate::all()) {
            auto* card = new DesignTemplateCard(app_, entry, grid_);
            layout->addWidget(card);
            designCards_.push_back(card);
        }
    }
}

// --- TemplatesRow -----------------------------------------------------------------------------

TemplatesRow::TemplatesRow(AppModel& app, const QString& title, QWidget* parent)
    : QWidget(parent), app_(app) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    strip_ = makeGalleryScroll(Qt::Horizontal, nullptr);
    cards_ = new QWidget;
    auto* row = new QHBoxLayout(cards_);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(cardSpacing);
    row->addStretch();
    strip_->setWidget(cards_);
    // Again after setWidget(), which turns the fill on.
    cards_->setAutoFillBackground(false);
    fadeTrailingEdge(strip_, fadeWidth);
    section_ = new HomeSectionView(
        title, std::nullopt,
        HomeSectionView::Action{QStringLiteral("See all"),
                                [&app] { app.setSection(HomeSection::templates); }},
        strip_, this);
    column->addWidget(section_);
}

QWidget* TemplatesRow::clearCards() {
    clearGalleryLayout(cards_->layout());
    // Without this reset the strip would keep the height of a tall card that is gone.
    tallestCard_ = 0;
    static_cast<QHBoxLayout*>(cards_->layout())->addStretch();
    return cards_;
}

void TemplatesRow::addCard(QWidget* card, int width) {
    card->setFixedWidth(width);
    auto* row = static_cast<QHBoxLayout*>(cards_->layout());
    // The last item is the stretch, which keeps the cards packed to the left. The first card finds
    // a count of 1 and goes in at 0, the second finds 2 and goes in at 1.
    row->insertWidget(row->count() - 1, card, 0, Qt::AlignVCenter);
    tallestCard_ = std::max(tallestCard_, card->sizeHint().height());
    // The 8 is the row's top and bottom margin of 4 each: a tallest card of 200 makes the strip
    // 208 high.
    strip_->setFixedHeight(tallestCard_ + 8);
}

DesignTemplatesRow::DesignTemplatesRow(AppModel& app, QWidget* parent)
    : TemplatesRow(app, QString::fromUtf8(TemplatesGallery::designTitle), parent) {
    setObjectName("designTemplatesRow");
    QWidget* cards = clearCards();
    for (const DesignTemplate& entry : DesignTemplate::all()) {
        auto* card = new DesignTemplateCard(app_, entry, cards);
        card->setFixedHeight(DesignTemplateCard::plateHeight + 26);
        addCard(card, cardWidth);
        cardList_.push_back(card);
    }
}

TrendRow::TrendRow(AppModel& app, TemplateStore& store, QWidget* parent)
    : TemplatesRow(app, QString::fromUtf8(TemplatesGallery::trendTitle), parent), store_(store) {
    setObjectName("trendRow");
    connect(&store_, &TemplateStore::mineChanged, this, [this] { showCards(); });
    showCards();
}

void TrendRow::showCards() {
    QWidget* cards = clearCards();
    // The old cards are already due for deletion, so their pointers must not stay in the list.
    cardList_.clear();
    for (const TrendTemplate& entry : store_.listAll()) {
        auto* card = new TemplateCard(app_, store_, entry, cards);
        addCard(card, cardWidth);
        cardList_.push_back(card);
    }
}

}  // namespace pelmora
