/*
 * Lists the home screen's sections as buttons and keeps the shown one lit. A click only writes the
 * section to the app model; the model's change signal then lights the matching button, so a
 * section changed elsewhere is shown in the same way. The buttons therefore never mark themselves
 * as current.
 */
#include "ui/home/HomeSectionColumn.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/LogoMark.h"

namespace pelmora {

HomeSectionButton::HomeSectionButton(HomeSection section, QWidget* parent)
    : QAbstractButton(parent), section_(section) {
    // Built with an explicit length, so the title's bytes need no terminating null.
    const QString title = QString::fromUtf8(getTitle(section).data(),
                                            static_cast<qsizetype>(getTitle(section).size()));
    setText(title);
    setAccessibleName(title);
    // Named after the raw value, not the shown title, so rewording a title leaves the object's
    // name alone.
    setObjectName(QString::fromStdString("section." + std::string(getRawValue(section))));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(makeInterfaceFont(13, QFont::Medium));
}

void HomeSectionButton::setCurrent(bool current) {
    // follow calls this on every button at each change; only those whose state differs repaint.
    if (current_ == current) return;
    current_ = current;
    // The lit state is otherwise only painted, so this is how assistive tools learn of it.
    setAccessibleDescription(current ? QStringLiteral("Selected") : QString());
    update();
}

// The column's 188 less its side margins of 12 each gives 164. Change the 24 together with the
// margins set in the column's constructor.
QSize HomeSectionButton::sizeHint() const { return {HomeSectionColumn::columnWidth - 24, 34}; }

void HomeSectionButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    update();
}

void HomeSectionButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

void HomeSectionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Being current wins over the hover: the lit section stays at 0.10 under the pointer.
    if (current_ || hovered_)
        p.fillPath(makeSquircle(box, 9), whiteAt(current_ ? 0.10 : 0.05));
    const QColor colour = current_ ? Theme::textPrimary() : Theme::textSecondary();
    drawSymbol(p, getSymbol(section_), QRectF(10, (height() - 18) / 2.0, 18, 18),
               current_ ? Theme::accent() : colour);
    p.setFont(font());
    p.setPen(colour);
    // The symbol ends at 28 and the text starts 10 further on. At a width of 164 its box is 122
    // wide and ends 4 short of the edge.
    p.drawText(QRectF(38, 0, width() - 42, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// A section added here gets a button and is no longer mapped to Home by shownSection.
// HomeView::showSection then needs a case for its page, or its default shows the home page.
const std::vector<HomeSection>& HomeSectionColumn::sections() {
    static const std::vector<HomeSection> listed = {HomeSection::home, HomeSection::templates,
                                                    HomeSection::factory, HomeSection::brand,
                                                    HomeSection::settings};
    return listed;
}

HomeSection HomeSectionColumn::shownSection(HomeSection section) {
    const std::vector<HomeSection>& listed = sections();
    return std::find(listed.begin(), listed.end(), section) != listed.end() ? section
                                                                           : HomeSection::home;
}

HomeSectionColumn::HomeSectionColumn(AppModel& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName("homeSections");
    setFixedWidth(columnWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 36, 12, 20);
    column->setSpacing(4);
    auto* brand = new QHBoxLayout;
    brand->setContentsMargins(8, 0, 0, 0);
    brand->setSpacing(10);
    brand->addWidget(new LogoMark(28, this));
    brand->addWidget(makeLabel(QStringLiteral("Pelmora"), makeInterfaceFont(18, QFont::DemiBold),
                               Theme::textPrimary(), this));
    brand->addStretch();
    column->addLayout(brand);
    column->addSpacing(22);
    for (HomeSection section : sections()) {
        auto* button = new HomeSectionButton(section, this);
        connect(button, &QAbstractButton::clicked, this,
                [this, section] { app_.setSection(section); });
        column->addWidget(button);
        buttons_.push_back(button);
    }
    column->addStretch();
    connect(&app_, &AppModel::sectionChanged, this, &HomeSectionColumn::follow);
    // The signal reports later changes only, so the section the model already has is lit here.
    follow();
}

// Null for a section that has no button; such sections are not mapped to Home here.
HomeSectionButton* HomeSectionColumn::button(HomeSection section) const {
    for (HomeSectionButton* button : buttons_)
        if (button->section() == section) return button;
    return nullptr;
}

void HomeSectionColumn::follow() {
    const HomeSection shown = shownSection(app_.getSection());
    for (HomeSectionButton* button : buttons_) button->setCurrent(button->section() == shown);
}

}  // namespace pelmora
