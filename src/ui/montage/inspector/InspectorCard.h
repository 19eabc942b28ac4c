#pragma once
// The look the inspector's beat and keyframe cards share: a column inset 12 pt with 8 pt
// between its rows, on a rounded rectangle (continuous corners of radius 12) filled with white
// at 0.035 and framed by a 1-pt line of the quiet border gradient inside its edge.

#include <QVBoxLayout>
#include <QWidget>

namespace pelmora {

class InspectorCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int inset = 12;
    static constexpr int spacing = 8;
    static constexpr double radius = 12;
    static constexpr double fillOpacity = 0.035;

    explicit InspectorCard(QWidget* parent = nullptr);
    // The card's column, where its rows go.
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* column_;
};

}  // namespace pelmora
