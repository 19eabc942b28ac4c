#pragma once
// The "About" pane: the name and version, the logo mark, the engine the application is built
// on and the credits of the outside material it uses, pointing at the notices file installed
// with the program.

#include <QWidget>

class QLabel;

namespace pelmora {

class AboutSettings : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* engineText =
        "Native engine: Qt, FFmpeg and OpenCV. Light on memory, idle when you are.";
    static constexpr const char* creditsText =
        "Built on Qt (LGPL 3), FFmpeg (GPL 2 or later, as Debian builds it), OpenCV (Apache 2.0) "
        "and the other open-source libraries listed in the notices. Icons from the Material "
        "Icons font (Apache 2.0); type set in Liberation, Inter and Noto faces (SIL Open Font "
        "License). Every library and font this build uses is listed with its licence in the "
        "NOTICES file installed with Pelmora (share/doc/pelmora/NOTICES).";

    explicit AboutSettings(QWidget* parent = nullptr);

    // "Pelmora " followed by the application's version, nothing after the blank without one.
    static QString titleText();
    QLabel* titleLabel() const { return title_; }

private:
    QLabel* title_;
};

}  // namespace pelmora
