#pragma once
// The window-modal sheets that other screens ask for through the application model: the
// transcript sheet and the carousel sheet. Setting a request presents its sheet; closing the
// sheet (by itself or by the user) sets the request back to none, and clearing the request
// closes the sheet. A request for a sheet not built yet is answered with its toast and set back
// to none at once.

#include <functional>

#include <QDialog>
#include <QObject>
#include <QPointer>

namespace pelmora {

class AppModel;

class SheetHost : public QObject {
    Q_OBJECT

public:
    // `content` makes a sheet's content for the pending request (none when not built).
    using Content = std::function<QWidget*(QWidget* parent)>;

    SheetHost(AppModel& app, QWidget* window, std::function<Content()> transcript,
              std::function<Content()> carousel);

    QDialog* transcriptSheet() const { return transcript_; }
    QDialog* carouselSheet() const { return carousel_; }

private:
    enum class Kind { transcript, carousel };
    void follow(Kind kind);
    QDialog* present(Kind kind, const Content& content);

    AppModel& app_;
    QWidget* window_;
    std::function<Content()> transcriptContent_;
    std::function<Content()> carouselContent_;
    QPointer<QDialog> transcript_;
    QPointer<QDialog> carousel_;
};

}  // namespace pelmora
