#pragma once
// The create overlay over the main window: the categories of the home screen's workspace on
// the left, and on the right the formats of the chosen category as cards with their drawn
// pictures (a click makes and opens a project of that format) ended by the custom-size card,
// a size form for a custom size, or the shelf that opens a
// file (its button as File › Open File… does, or a file dropped on it). The close button and
// Escape hide it.

#include <QWidget>

#include "model/CreateCategory.h"

class QAbstractButton;
class QSpinBox;
class QVBoxLayout;

namespace pelmora {

class AppModel;
class OpenFileShelf;
struct CanvasFormat;

class CreateOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr int largestSide = 8192;
    static constexpr double cardWidth = 160;
    static constexpr int cardColumns = 4;

    explicit CreateOverlay(AppModel& app, QWidget* parent = nullptr);
    ~CreateOverlay() override;

    // The category buttons in their order, and the format cards of the category shown.
    const std::vector<QAbstractButton*>& categoryButtons() const { return categories_; }
    const std::vector<QAbstractButton*>& formatCards() const { return cards_; }
    // The custom-size card that ends the grid, while a category of formats is shown.
    QAbstractButton* customCard() const { return customCard_; }
    QAbstractButton* closeButton() const { return close_; }
    // The custom size form, while `custom` is shown.
    QSpinBox* widthField() const { return width_; }
    QSpinBox* heightField() const { return height_; }
    QAbstractButton* createCustomButton() const { return createCustom_; }
    // The button that opens a file, while `importFile` is shown.
    QAbstractButton* openFileButton() const { return openFile_; }
    OpenFileShelf* openFileShelf() const { return shelf_; }

    // The panel's rectangle inside the overlay.
    QRect panelRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showCategory();
    void create(const CanvasFormat& format);

    AppModel& app_;
    QWidget* backdrop_;
    QWidget* veil_;
    QWidget* panel_;
    QVBoxLayout* content_;
    QWidget* body_ = nullptr;
    std::vector<QAbstractButton*> categories_;
    std::vector<QAbstractButton*> cards_;
    QAbstractButton* customCard_ = nullptr;
    QAbstractButton* close_;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    QAbstractButton* createCustom_ = nullptr;
    QAbstractButton* openFile_ = nullptr;
    OpenFileShelf* shelf_ = nullptr;
};

}  // namespace pelmora
