#pragma once
// The frame the Pro panel's option bars share: white at 3 % over the panel's navy, with a
// hairline along the bottom edge. Each bar reads the editor's tool settings and writes them
// back; none is part of the project, so none makes an undo entry.

#include <QWidget>

namespace pelmora {

class ProOptionBar : public QWidget {
    Q_OBJECT

public:
    explicit ProOptionBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace pelmora
