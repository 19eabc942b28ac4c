#pragma once
// The card that announces a newer release found by the update check: its title, its notes (or
// the version this is), a close button that dismisses that version, and "Download", which opens
// the release's address in the browser and leaves the card in place. Without a release it is
// hidden and takes no space.

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace pelmora {

class UpdateCenter;

class UpdateCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 10;
    static constexpr double radius = 14;

    explicit UpdateCard(UpdateCenter& updates, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    QAbstractButton* closeButton() const { return close_; }
    QAbstractButton* downloadButton() const { return download_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    UpdateCenter& updates_;
    QLabel* title_;
    QLabel* detail_;
    QAbstractButton* close_;
    QAbstractButton* download_;
};

}  // namespace pelmora
