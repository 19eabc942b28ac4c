#pragma once
// The small capsule in the editor's bar while a montage export runs with its sheet closed: the
// progress ("Rendering… 42%") over a bar filling with it; a click opens the sheet again, where
// the export can be cancelled. Hidden at every other time.

#include <functional>

#include <QAbstractButton>

namespace pelmora {

class ExportRun;

class ExportChip : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double height = 26;
    static constexpr double sidePadding = 12;

    // `showSheet` opens the export sheet.
    ExportChip(ExportRun& run, std::function<void()> showSheet, QWidget* parent = nullptr);

    // The progress shown, 0 to 1.
    double fraction() const { return fraction_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    ExportRun& run_;
    double fraction_ = 0;
};

}  // namespace pelmora
