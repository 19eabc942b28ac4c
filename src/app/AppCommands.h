#pragma once
// The menu bar's commands: the application menu "Pelmora" (About, Check for Updates…,
// Settings…, Quit), File, Edit, View, and the page editor's Filter, Select, Image and Layer
// menus. Every item reads the open editor afresh when chosen, so the keys act with the menus
// closed; labels, check marks and enabled states follow the editor's signals. Items that mean
// something for text hand it to the field being typed in.

#include <functional>
#include <string_view>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "appmodel/SharedUpdateCenter.h"

class QAction;
class QMenu;
class QWidget;

namespace pelmora {

class AppModel;
class MainWindow;
class ProjectEditor;
class UpdateCenter;

class AppCommands : public QObject {
    Q_OBJECT

public:
    // The timeline's scale bounds, in pixels per second.
    static constexpr double kMinPixelsPerSecond = 8;
    static constexpr double kMaxPixelsPerSecond = 400;
    static constexpr double kZoomStep = 1.25;
    static constexpr std::string_view subjectUnavailableMessage =
        "Selecting the subject isn't available on this computer yet";
    // "Check for Updates…" when the feed could not be reached or read.
    static constexpr std::string_view updateCheckFailedMessage = "Couldn't check for updates.";

    // Adds the menus to the window's menu bar (the application menu's items before Quit).
    AppCommands(MainWindow& window, AppModel& app);

    // The item at the path of titles, submenus included ({"Edit", "Undo"}); the item with a
    // changing label is found under either label. None when there is no such item.
    QAction* action(const QStringList& path) const;
    QMenu* menu(const QString& title) const;

    // The standard actions of a text field.
    enum class TextAction { undo, redo, copy, paste, cut, selectAll };
    // The editable text widget that has the keyboard focus in the active window (through a
    // graphics proxy too), or none.
    static QWidget* typingTarget();
    static bool isTypingText() { return typingTarget() != nullptr; }
    // Hands the action to the field being typed in; false when none is.
    static bool sendToText(TextAction action);

    // The open editor when it shows the design workspace and no text is being typed.
    ProjectEditor* designEditor() const;

    void checkForUpdates();
    void duplicateOrDeselect();
    void selectAll();
    void selectWholeTracks();
    void zoomIn();
    void zoomOut();
    void zoomToFit();

    // "Settings…" opens what is given here; without it the item is disabled.
    void setSettingsOpener(std::function<void()> open);
    // "Subject" selects the subject of the pixel target through what is given here; without
    // it the item says it is unavailable.
    void setSubjectSelector(std::function<void(ProjectEditor&)> select);

private:
    void buildApplicationMenu(MainWindow& window);
    void buildFileMenu(QMenu* menu);
    void buildEditMenu(QMenu* menu);
    void buildViewMenu(QMenu* menu);
    void buildFilterMenu(QMenu* menu);
    void buildSelectMenu(QMenu* menu);
    void buildImageMenu(QMenu* menu);
    void buildLayerMenu(QMenu* menu);
    // An item acting on the design editor, when there is one.
    QAction* addDesignItem(QMenu* menu, const QString& title,
                           std::function<void(ProjectEditor&)> act);
    void showAbout();
    void followEditor();
    void refresh();

    AppModel& app_;
    UpdateCenter& updates_;
    QWidget* window_;
    QList<QMenu*> menus_;
    QAction* duplicate_ = nullptr;
    QAction* selectTracks_ = nullptr;
    QAction* rulers_ = nullptr;
    QAction* guides_ = nullptr;
    QAction* grid_ = nullptr;
    QAction* settings_ = nullptr;
    std::function<void()> openSettings_;
    std::function<void(ProjectEditor&)> selectSubject_;
    QMetaObject::Connection editorConnection_;
    QPointer<QWidget> about_;
};

}  // namespace pelmora
