#pragma once
// One smart filter of a layer: its eye, its title, "Earlier", "Later" and "Delete", and the
// sliders of its kind (the main one on `amount`, a second on `radius` for six kinds, "Angle"
// and the two centre sliders for the kinds that use them, and "Fade"). The eye and the sliders
// change the filter inside the editor's live gesture; moving and deleting are one entry each.
// A filter that is off is drawn at 60 % opacity on a fainter box. The card is made for one
// filter of one layer and shows the newest value of that filter in place.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "editor/SmartFilterStack.h"
#include "model/SmartFilter.h"
#include "model/Uuid.h"

class QGraphicsOpacityEffect;
class QLabel;

namespace pelmora {

class ProjectEditor;
class SliderDragWatch;
class SliderRow;

// A symbol drawn plainly, dimmed while disabled.
class FilterCardButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int side = 22;

    FilterCardButton(std::string symbol, const QString& help, QWidget* parent = nullptr);
    void setSymbol(std::string symbol, QColor tint);
    const std::string& symbol() const { return symbol_; }
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    QColor tint_;
};

class FilterCard : public QWidget {
    Q_OBJECT

public:
    static constexpr double offOpacity = 0.6;

    FilterCard(ProjectEditor& editor, const Uuid& layerID, const SmartFilter& filter, bool first,
               bool last, SliderDragWatch& watch, QWidget* parent = nullptr);

    // The newest value of the card's filter and its place in the list.
    void setFilter(const SmartFilter& filter, bool first, bool last);
    const SmartFilter& filter() const { return filter_; }

    FilterCardButton* eyeButton() const { return eye_; }
    FilterCardButton* earlierButton() const { return earlier_; }
    FilterCardButton* laterButton() const { return later_; }
    FilterCardButton* deleteButton() const { return delete_; }
    QLabel* titleLabel() const { return title_; }
    // The slider of a setting; null when the kind shows none.
    SliderRow* row(SmartFilterValue value) const;
    // The rows shown, top to bottom.
    std::vector<SliderRow*> rows() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void addRow(SmartFilterValue value, const QString& label, double lower, double upper,
                std::function<std::string(double)> format);
    void live(SliderRow* row, SmartFilterValue value, double v);
    void showFilter();

    QPointer<ProjectEditor> editor_;
    Uuid layerID_;
    SmartFilter filter_;
    bool first_;
    bool last_;
    SliderDragWatch& watch_;
    FilterCardButton* eye_;
    QLabel* title_;
    FilterCardButton* earlier_;
    FilterCardButton* later_;
    FilterCardButton* delete_;
    std::vector<std::pair<SmartFilterValue, SliderRow*>> rows_;
    QGraphicsOpacityEffect* dim_;
};

}  // namespace pelmora
