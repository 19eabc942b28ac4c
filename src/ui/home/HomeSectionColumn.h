#pragma once
// The column of the home screen's sections: Home, Templates, Video Factory, Brand kit and
// Settings, each its symbol and title; the current section is lit, a click selects another. Sections not listed
// here show as Home.

#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "appmodel/HomeSection.h"

namespace pelmora {

class AppModel;

class HomeSectionButton : public QAbstractButton {
    Q_OBJECT

public:
    HomeSectionButton(HomeSection section, QWidget* parent = nullptr);
    HomeSection section() const { return section_; }
    void setCurrent(bool current);
    bool isCurrent() const { return current_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    HomeSection section_;
    bool current_ = false;
    bool hovered_ = false;
};

class HomeSectionColumn : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnWidth = 188;

    // The sections listed, in their order.
    static const std::vector<HomeSection>& sections();
    // The section shown for the model's: itself when listed, else Home.
    static HomeSection shownSection(HomeSection section);

    explicit HomeSectionColumn(AppModel& app, QWidget* parent = nullptr);
    HomeSectionButton* button(HomeSection section) const;

private:
    void follow();

    AppModel& app_;
    std::vector<HomeSectionButton*> buttons_;
};

}  // namespace pelmora
