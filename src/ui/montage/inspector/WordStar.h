#pragma once
// The star beside a caption word: "star.fill" in the caption's spoken-word colour for a key
// word, "star" in the muted colour at 60 % for an ordinary one, 16 × 20 points.

#include <string>

#include <QAbstractButton>
#include <QColor>

namespace pelmora {

class WordStar : public QAbstractButton {
    Q_OBJECT

public:
    explicit WordStar(QWidget* parent = nullptr);
    void setKey(bool key, QColor keyColour);
    bool isKey() const { return key_; }
    std::string symbol() const { return key_ ? "star.fill" : "star"; }
    QColor colour() const { return colour_; }
    QSize sizeHint() const override { return {16, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool key_ = false;
    QColor colour_;
};

}  // namespace pelmora
