#pragma once
// The photo editor's style transfer: the ten one-tap styles ("None" brings the first picture
// back, the others are instructions for an AI edit) and their gradient cards.

#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QColor>

namespace pelmora {

struct StylePreset {
    std::string id;
    std::string name;
    std::string symbol;
    std::vector<QColor> colors;  // the card's gradient, top-leading to bottom-trailing
    std::string prompt;          // empty for "none"

    // The ten styles in their order, made once.
    static const std::vector<StylePreset>& all();
};

// One style's 74-point gradient card with its symbol, and its name below.
class StyleCard : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int cardSide = 74;

    explicit StyleCard(const StylePreset& preset, QWidget* parent = nullptr);
    const std::string& presetID() const { return preset_.id; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StylePreset preset_;
};

}  // namespace pelmora
