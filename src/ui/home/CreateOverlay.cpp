/*
 * Lays a full-size overlay of three stacked children, a galaxy backdrop, a veil that also paints
 * the panel's card, and the transparent panel with the controls. Choices go through the AppModel:
 * a category click stores the category there, and its change signal makes showCategory() rebuild
 * the right-hand side. The format cards and the custom size form both end in create(), which makes
 * the project and asks the model to hide the overlay. Closing works the same way, so the overlay
 * never hides itself directly.
 */
#include "ui/home/CreateOverlay.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "templates/Formats.h"
#include "ui/home/FormatCard.h"
#include "ui/home/OpenFileShelf.h"
#include "ui/kit/ChromeButton.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/GalaxyBackground.h"

namespace pelmora {
namespace {

// A row of the category list: the symbol on its gradient, then the title.
class CategoryButton : public QAbstractButton {
public:
    // The buttons must share one parent, because auto-exclusive works among siblings: checking one
    // unchecks the others, and clicking the checked one leaves it checked.
    CategoryButton(CreateCategory category, Workspace workspace, QWidget* parent)
        : QAbstractButton(parent), category_(category) {
        setText(QString::fromUtf8(getTitle(category, workspace).data(),
                                  static_cast<int>(getTitle(category, workspace).size())));
        setAccessibleName(text());
        setCheckable(true);
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        // Requests a repaint when the pointer enters or leaves, which the underMouse() case in
        // paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
        setFixedHeight(38);
    }
    CreateCategory category() const { return category_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One point less at top and bottom makes the highlight 36 high in a row of 38, so
        // neighbouring highlights don't touch.
        const QRectF box = QRectF(rect()).adjusted(0, 1, 0, -1);
        if (isChecked())
            p.fillPath(makeSquircle(box, 10), QColor::fromRgbF(1, 1, 1, 0.08));
        else if (underMouse())
            p.fillPath(makeSquircle(box, 10), QColor::fromRgbF(1, 1, 1, 0.04));
        // In a row of 38 the badge sits at 8, 7 and is 24 square; the symbol gets 16 × 16 of it,
        // and the title starts at 8 + 24 + 10 = 42.
        const QRectF badge(8, (height() - 24) / 2.0, 24, 24);
        const auto colours = getGradientColors(category_);
        QLinearGradient gradient(badge.topLeft(), badge.bottomRight());
        gradient.setColorAt(0, toQColor(colours[0]));
        gradient.setColorAt(1, toQColor(colours[1]));
        p.fillPath(makeSquircle(badge, 7), gradient);
        drawSymbol(p, getSymbol(category_), badge.adjusted(4, 4, -4, -4), Qt::white);
        p.setFont(Theme::bodyMedium());
        p.setPen(isChecked() ? Theme::textPrimary() : Theme::textSecondary());
        p.drawText(QRectF(badge.right() + 10, 0, width() - badge.right() - 10, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    CreateCategory category_;
};

// The layer of colour over the galaxy, and the panel's card.
class Veil : public QWidget {
public:
    using QWidget::QWidget;
    // In the veil's own coordinates, which equal the overlay's because the veil fills it.
    // CreateOverlay::resizeEvent() keeps it current.
    QRect panel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor veil = Theme::background();
        // Lets 28 % of the galaxy through; the card is painted afterwards so that the veil doesn't
        // tint it.
        veil.setAlphaF(0.72);
        p.fillRect(rect(), veil);
        Theme::drawCardBackground(p, panel, 22);
    }
};

}  // namespace

CreateOverlay::CreateOverlay(AppModel& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName("create");
    setFocusPolicy(Qt::StrongFocus);
    // The galaxy under a layer of the window's colour, then the panel.
    backdrop_ = new GalaxyBackground(1.0, true, this);
    // Siblings stack in the order they are created, so the veil has to come after the backdrop and
    // before the panel.
    veil_ = new Veil(this);
    panel_ = new QWidget(this);
    auto* columns = new QHBoxLayout(panel_);
    columns->setContentsMargins(18, 22, 22, 22);
    columns->setSpacing(18);

    auto* sidebar = new QVBoxLayout;
    sidebar->setSpacing(2);
    auto* title = makeLabel("Create", makeInterfaceFont(20, QFont::DemiBold), Theme::textPrimary(),
                            panel_);
    title->setContentsMargins(8, 0, 0, 10);
    sidebar->addWidget(title);
    // The list of categories is built once, for the workspace in force now, while showCategory()
    // asks for the workspace again on each run.
    const Workspace workspace = app_.getHomeMode();
    for (CreateCategory category : listForWorkspace(workspace)) {
        auto* button = new CategoryButton(category, workspace, panel_);
        button->setFixedWidth(214);
        connect(button, &QAbstractButton::clicked, this,
                [this, category] { app_.setCreateCategory(category); });
        categories_.push_back(button);
        sidebar->addWidget(button);
    }
    sidebar->addStretch();
    columns->addLayout(sidebar);

    auto* right = new QVBoxLayout;
    right->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->addStretch();
    close_ = new ChromeButton("", "xmark", ChromeButton::Kind::quiet, panel_);
    close_->setAccessibleName("Close");
    close_->setToolTip("Close");
    close_->setFixedSize(32, 32);
    connect(close_, &QAbstractButton::clicked, this, [this] { app_.setShowsCreate(false); });
    top->addWidget(close_);
    right->addLayout(top);
    content_ = new QVBoxLayout;
    right->addLayout(content_, 1);
    columns->addLayout(right, 1);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape also has to work while a child such as a size field holds the focus, yet stay
    // inactive when the focus is outside the overlay.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { app_.setShowsCreate(false); });

    connect(&app_, &AppModel::createCategoryChanged, this, &CreateOverlay::showCategory);
    // The signal reports later changes, so the first page is built by hand; content_ must already
    // exist.
    showCategory();
}

CreateOverlay::~CreateOverlay() = default;

// At most 1060 × 700, with 40 points left free on each side in a smaller window: 1200 × 800 gives
// 1060 × 700 at 70, 50, and 1000 × 600 gives 920 × 520 at 40, 40.
QRect CreateOverlay::panelRect() const {
    const QSize size(std::min(1060, width() - 80), std::min(700, height() - 80));
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

// Throws the old page away and builds a new one for the model's category. Pointers to controls
// that the new page lacks stay null, so callers of the accessors have to check them.
void CreateOverlay::showCategory() {
    const Workspace workspace = app_.getHomeMode();
    const CreateCategory category = app_.getCreateCategory();
    for (QAbstractButton* button : categories_)
        button->setChecked(static_cast<CategoryButton*>(button)->category() == category);
    // Deleted later because this can run inside a click on the old page: the custom-size card
    // changes the category, and deleting it at once would destroy a button still delivering its
    // signal.
    if (body_) body_->deleteLater();
    cards_.clear();
    customCard_ = nullptr;
    width_ = height_ = nullptr;
    createCustom_ = nullptr;
    openFile_ = nullptr;
    shelf_ = nullptr;

    body_ = new QWidget(panel_);
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    const std::string_view name = getTitle(category, workspace);
    layout->addWidget(makeLabel(QString::fromUtf8(name.data(), static_cast<int>(name.size())),
                                makeInterfaceFont(17, QFont::DemiBold), Theme::textPrimary(),
                                body_));

    if (category == CreateCategory::custom) {
        auto* form = new QHBoxLayout;
        form->setSpacing(10);
        const auto field = [&](const QString& label, int value) {
            form->addWidget(makeLabel(label, Theme::body(), Theme::textSecondary(), body_));
            auto* spin = new QSpinBox(body_);
            // The range must come before the value: a new spin box ends at 99 and would cut 1080
            // down to that.
            spin->setRange(1, largestSide);
            spin->setValue(value);
            spin->setSuffix(" px");
            spin->setAccessibleName(label);
            spin->setMinimumWidth(110);
            form->addWidget(spin);
            return spin;
        };
        width_ = field("Width", 1080);
        height_ = field("Height", 1080);
        createCustom_ = new ChromeButton("Create", "plus", ChromeButton::Kind::prominent, body_);
        // The sizes are read at the click, so they are the latest entries; the workspace is the
        // one in force when the page was built.
        connect(createCustom_, &QAbstractButton::clicked, this, [this, workspace] {
            create({"custom", "Custom size", {double(width_->value()), double(height_->value())},
                    "arrow.up.left.and.arrow.down.right", workspace == Workspace::montage});
        });
        form->addSpacing(6);
        form->addWidget(createCustom_);
        form->addStretch();
        layout->addLayout(form);
        layout->addStretch();
    } else if (category == CreateCategory::importFile) {
        // The same way in as File › Open File…, and the place to drop a file.
        shelf_ = new OpenFileShelf(app_, body_);
        openFile_ = shelf_->chooseButton();
        layout->addWidget(shelf_);
        layout->addStretch();
    } else {
        auto* scroll = new QScrollArea(body_);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        auto* cards = new QWidget;
        cards->setAutoFillBackground(false);
        auto* grid = new QGridLayout(cards);
        grid->setContentsMargins(0, 0, 0, 0);
        // The cards keep room for their glow around them: that room is the gap.
        grid->setSpacing(0);
        int index = 0;
        for (FormatItem& item : FormatItem::listForCategory(category, workspace)) {
            // Copied before the item is moved into its card. The card's callback keeps this copy,
            // as the list is gone after the loop.
            const CanvasFormat format = item.format;
            auto* card = new FormatCard(std::move(item), cardWidth,
                                        [this, format] { create(format); }, cards);
            // Fills row by row: with 4 columns, index 5 lands in row 1, column 1.
            grid->addWidget(card, index / cardColumns, index % cardColumns);
            cards_.push_back(card);
            ++index;
        }
        // The custom size ends every grid.
        customCard_ = new CustomFormatCard(
            cardWidth, [this] { app_.setCreateCategory(CreateCategory::custom); }, cards);
        // Takes the next free cell, so 8 formats put it alone in row 2. It isn't added to cards_,
        // which holds the formats alone.
        grid->addWidget(customCard_, index / cardColumns, index % cardColumns);
        // The empty row after the last and the empty column after the fourth take up the spare
        // room, which keeps the cards packed at the top left.
        grid->setRowStretch(grid->rowCount(), 1);
        grid->setColumnStretch(cardColumns, 1);
        scroll->setWidget(cards);
        // Setting the widget makes it fill its background: the panel shows through instead.
        cards->setAutoFillBackground(false);
        layout->addWidget(scroll, 1);
    }
    content_->addWidget(body_);
}

void CreateOverlay::create(const CanvasFormat& format) {
    app_.createProject(format, std::nullopt, app_.getHomeMode());
    app_.setShowsCreate(false);
}

// Left empty because the backdrop and the veil cover the whole area.
void CreateOverlay::paintEvent(QPaintEvent*) {}

void CreateOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    backdrop_->setGeometry(rect());
    veil_->setGeometry(rect());
    // The panel paints no card of its own, so it and the veil need the same rectangle, or the
    // controls would drift off the card.
    panel_->setGeometry(panelRect());
    static_cast<Veil*>(veil_)->panel = panelRect();
}

void CreateOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Puts the focus inside the overlay each time it appears, without which the Escape shortcut
    // would not be active.
    setFocus(Qt::OtherFocusReason);
}

void CreateOverlay::mousePressEvent(QMouseEvent* event) {
    // The overlay takes the clicks that miss the panel: nothing below reacts while it shows.
    event->accept();
}

}  // namespace pelmora
