#pragma once
// The home screen's brand kit: every member of the kit, each edited through the brand store.
// The name is stored as typed; colours are added from a hex text (the store keeps the first
// 12), changed in a colour well or removed; the heading and body fonts are picked from the
// font menu's families; logos are added from the library's pictures and removed (every entry
// of the logo's identifier at once); the handle signs carousel slides.

#include <vector>

#include <QWidget>

#include "model/Uuid.h"

class QAbstractButton;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace pelmora {

class AppModel;
class ColorWell;

class BrandKitView : public QWidget {
    Q_OBJECT

public:
    static constexpr int logoSide = 72;

    explicit BrandKitView(AppModel& app, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    QLineEdit* handleField() const { return handle_; }
    QLineEdit* colorField() const { return colorText_; }
    QAbstractButton* addColorButton() const { return addColor_; }
    QLabel* colorNote() const { return colorNote_; }
    // One well and one remove button per kit colour, in the kit's order.
    const std::vector<ColorWell*>& colorWells() const { return wells_; }
    const std::vector<QAbstractButton*>& colorRemoveButtons() const { return colorRemovers_; }
    QComboBox* headingFontPicker() const { return heading_; }
    QComboBox* bodyFontPicker() const { return body_; }
    // The library's pictures that are no logo yet (item data: the asset's identifier).
    QComboBox* logoPicker() const { return logoPicker_; }
    // One tile per entry of the kit's logos, in order; each has its remove button.
    const std::vector<QWidget*>& logoTiles() const { return logoTiles_; }
    const std::vector<QAbstractButton*>& logoRemoveButtons() const { return logoRemovers_; }

private:
    // Shows the kit and the library again once the current event is done (an edit made from
    // a row's own button must not delete that button under it).
    void scheduleRefresh();
    void refresh();
    void showColors();
    void showLogos();
    void addTypedColor();
    void removeLogo(const Uuid& id);

    AppModel& app_;
    QLineEdit* name_;
    QLineEdit* handle_;
    QWidget* colorRow_;
    QHBoxLayout* colorLayout_;
    std::vector<ColorWell*> wells_;
    std::vector<QAbstractButton*> colorRemovers_;
    QLineEdit* colorText_;
    QAbstractButton* addColor_;
    QLabel* colorNote_;
    QComboBox* heading_;
    QComboBox* body_;
    QWidget* logoRow_;
    QHBoxLayout* logoLayout_;
    std::vector<QWidget*> logoTiles_;
    std::vector<QAbstractButton*> logoRemovers_;
    QLabel* noLogos_;
    QComboBox* logoPicker_;
    bool refreshQueued_ = false;
};

}  // namespace pelmora
