/*
 * Builds the main window's menus and routes each command to whatever should receive it: the text
 * field being typed in, the open editor, or the app model. Edit commands offer themselves to a
 * focused field first and reach the editor only when there is none. The page commands go through
 * one gate that lets them act in the design workspace alone, and only while no text is typed. The
 * constructor builds the menus in a fixed order and then follows the open editor; each later
 * change of editor, or of the state the menus show, ends in a single refresh of titles, check
 * marks and enabled items. That refresh uses the stored items, so they must exist before it first
 * runs.
 */
#include "app/AppCommands.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "cloud/UpdateCenter.h"
#include "editor/EditorTools.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorGuides.h"
#include "model/AdjustmentLayerContent.h"
#include "model/CanvasFormat.h"
#include "model/SmartFilter.h"
#include "platform/net/HttpClient.h"
#include "ui/design/ArrangeCommands.h"
#include "ui/design/CanvasGeometry.h"
#include "ui/frame/QuickStart.h"
#include "ui/kit/MenuText.h"
#include "ui/kit/Theme.h"
#include "ui/shell/LogoMark.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The key equivalents; a second sequence where keyboards report the key another way.
QList<QKeySequence> keys(QKeyCombination first, std::optional<QKeyCombination> second = {}) {
    QList<QKeySequence> list{QKeySequence(first)};
    if (second) list.append(QKeySequence(*second));
    return list;
}

// Adds one item and runs `act` when it is triggered. The connection belongs to `context` and ends
// with it, so `act` may use that object freely. The action is returned so that the caller can keep
// it or set more on it.
QAction* addItem(QMenu* menu, const QString& title, QObject* context, std::function<void()> act,
                 QList<QKeySequence> shortcuts = {}) {
    QAction* action = menu->addAction(makeMenuText(title));
    action->setShortcuts(shortcuts);
    // The wrapper takes no argument and so drops the checked flag that the signal carries.
    QObject::connect(action, &QAction::triggered, context, [act = std::move(act)] { act(); });
    return action;
}

const std::vector<std::vector<AdjustmentKind>>& adjustmentGroups() {
    using K = AdjustmentKind;
    // Built on first use. Each inner list becomes one block of the adjustment menu, with
    // separators between the blocks.
    static const std::vector<std::vector<AdjustmentKind>> groups{
        {K::brightnessContrast, K::levels, K::curves, K::exposure},
        {K::vibrance, K::hueSaturation, K::colorBalance, K::blackWhite, K::photoFilter,
         K::channelMixer},
        {K::invert, K::posterize, K::threshold, K::gradientMap, K::selectiveColor},
        {K::cameraRaw},
    };
    return groups;
}

// Pixels. These stay whole numbers because the menu title cuts them to an int: 2.5 would be
// labelled "2 px" but applied as 2.5.
constexpr double modifyAmounts[] = {1, 2, 5, 10, 20, 50};

// The widget inside a graphics view that holds the scene's focus, when it is a proxied widget.
QWidget* proxiedFocus(QGraphicsView* view) {
    QGraphicsScene* scene = view->scene();
    QGraphicsItem* item = scene ? scene->focusItem() : nullptr;
    // The focused item can be a child of the proxy, so the search climbs through the parents until
    // it meets one. The first proxy found decides, even when it holds no widget.
    while (item) {
        if (item->isWidget()) {
            if (auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(item)) {
                QWidget* inner = proxy->widget();
                if (!inner) return nullptr;
                // The embedded widget may be a container: its own focus child is the field typed
                // in, and the container is the answer only when it has none.
                return inner->focusWidget() ? inner->focusWidget() : inner;
            }
        }
        item = item->parentItem();
    }
    return nullptr;
}

}  // namespace

// The window is the QObject parent and so owns this object, which lives no longer than the menus
// it serves.
AppCommands::AppCommands(MainWindow& window, AppModel& app)
    : QObject(&window), app_(app), updates_(updateCenterOf(app)), window_(&window) {
    buildApplicationMenu(window);
    QMenuBar* bar = window.menuBar();
    // The order is a contract: the build calls below and refresh pick these menus by index (3
    // Filter, 4 Select, 5 Image, 6 Layer), so a menu put in between shifts them all.
    for (const char* title : {"File", "Edit", "View", "Filter", "Select", "Image", "Layer"})
        menus_.append(bar->addMenu(title));
    buildFileMenu(menus_[0]);
    buildEditMenu(menus_[1]);
    buildViewMenu(menus_[2]);
    buildFilterMenu(menus_[3]);
    buildSelectMenu(menus_[4]);
    buildImageMenu(menus_[5]);
    buildLayerMenu(menus_[6]);
    connect(&app_, &AppModel::editorChanged, this, &AppCommands::followEditor);
    // Comes last because it ends in refresh, which uses items that the build calls above create.
    // It is called directly as well, since an editor that is already open sends no change signal.
    followEditor();
}

// --- Finding items -------------------------------------------------------------------------

QMenu* AppCommands::menu(const QString& title) const {
    QMenuBar* bar = static_cast<QMainWindow*>(window_)->menuBar();
    for (QAction* action : bar->actions())
        if (action->menu() && action->text() == title) return action->menu();
    return nullptr;
}

// Walks the titles from the menu bar down to one item. For {"File", "New", "Custom Size…"} the
// first title picks the menu, the second an item whose submenu becomes the next level, and the
// third is the result. It gives null for fewer than two titles, for a title not found, and for a
// path that goes on below an item without a submenu.
QAction* AppCommands::action(const QStringList& path) const {
    if (path.size() < 2) return nullptr;
    QMenu* current = menu(path.front());
    for (qsizetype i = 1; current && i < path.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* item : current->actions()) {
            if (item->isSeparator()) continue;
            const QString& title = path[i];
            // Titles are compared in the form addItem stores them. Two items change their title
            // with the editor's state, so either of their names finds them, whichever is showing.
            const bool named = item->text() == makeMenuText(title) ||
                               (item == duplicate_ && (title == "Duplicate" || title == "Deselect")) ||
                               (item == selectTracks_ &&
                                (title == "Select Whole Track" || title == "Select All Captions"));
            if (named) {
                found = item;
                break;
            }
        }
        if (!found) return nullptr;
        if (i + 1 == path.size()) return found;
        current = found->menu();
    }
    return nullptr;
}

// --- Text being typed ----------------------------------------------------------------------

QWidget* AppCommands::typingTarget() {
    // Without an active window nobody is typing in this application, so commands go to the editor.
    if (!QApplication::activeWindow()) return nullptr;
    QWidget* focus = QApplication::focusWidget();
    // A field shown inside a graphics view doesn't have the application's focus itself; the view
    // does. Each round steps from a view to the widget focused in its scene, and the bound of four
    // stops the descent through nested views.
    for (int depth = 0; focus && depth < 4; ++depth) {
        auto* view = qobject_cast<QGraphicsView*>(focus);
        if (!view) break;
        QWidget* inner = proxiedFocus(view);
        if (!inner) break;
        focus = inner;
    }
    if (!focus) return nullptr;
    // A read-only field counts as not being typed in, so the command passes on to the editor.
    if (auto* line = qobject_cast<QLineEdit*>(focus)) return line->isReadOnly() ? nullptr : focus;
    if (auto* edit = qobject_cast<QTextEdit*>(focus)) return edit->isReadOnly() ? nullptr : focus;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return plain->isReadOnly() ? nullptr : focus;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus))
        return spin->isReadOnly() ? nullptr : focus;
    // The line edit inside a spin box or another composite takes the keys for its owner.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus->parentWidget()))
        return spin->isReadOnly() ? nullptr : spin;
    return nullptr;
}

// Gives an edit command to the focused field. True means that a field took charge, not that
// something changed: undo in a field with nothing to undo still returns true, and the caller must
// then leave the project alone.
bool AppCommands::sendToText(TextAction action) {
    QWidget* target = typingTarget();
    if (!target) return false;
    // Generic because the three Qt field classes have these slots under the same names but share
    // no base class that declares them.
    const auto apply = [action](auto* field) {
        switch (action) {
            case TextAction::undo: field->undo(); break;
            case TextAction::redo: field->redo(); break;
            case TextAction::copy: field->copy(); break;
            case TextAction::paste: field->paste(); break;
            case TextAction::cut: field->cut(); break;
            case TextAction::selectAll: field->selectAll(); break;
        }
    };
    if (auto* line = qobject_cast<QLineEdit*>(target)) {
        apply(line);
    } else if (auto* edit = qobject_cast<QTextEdit*>(target)) {
        apply(edit);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) {
        apply(plain);
    } else {
        // A spin box keeps its line edit to itself: hand it the standard key.
        static constexpr QKeySequence::StandardKey standard[] = {
            QKeySequence::Undo, QKeySequence::Redo,  QKeySequence::Copy,
            QKeySequence::Paste, QKeySequence::Cut, QKeySequence::SelectAll};
        // The table above is indexed by the enum's value, so its order must match TextAction:
        // undo, redo, copy, paste, cut, selectAll.
        const QList<QKeySequence> bindings =
            QKeySequence::keyBindings(standard[static_cast<int>(action)]);
        // Still true when the platform binds no key to the action: the spin box has the focus, so
        // the editor must not act instead.
        if (bindings.isEmpty()) return true;
        const QKeyCombination combination = bindings.front()[0];
        QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
        // sendEvent delivers before it returns, which is why the event can live on the stack.
        QCoreApplication::sendEvent(target, &press);
    }
    return true;
}

// The gate for page commands: null when no project is open, in another workspace, or while text is
// typed. It is asked at the moment of the command, because typing can start without a refresh of
// the menus.
ProjectEditor* AppCommands::designEditor() const {
    ProjectEditor* editor = app_.getEditor();
    if (!editor || editor->getWorkspace() != Workspace::design || isTypingText()) return nullptr;
    return editor;
}

// --- Application menu ----------------------------------------------------------------------

void AppCommands::buildApplicationMenu(MainWindow& window) {
    QMenu* menu = window.applicationMenu();
    QAction* quit = window.quitAction();
    auto* about = new QAction("About Pelmora", menu);
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &AppCommands::showAbout);
    auto* check = new QAction("Check for Updates…", menu);
    check->setMenuRole(QAction::ApplicationSpecificRole);
    connect(check, &QAction::triggered, this, &AppCommands::checkForUpdates);
    settings_ = new QAction("Settings…", menu);
    settings_->setMenuRole(QAction::PreferencesRole);
    settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // Stays disabled until setSettingsOpener supplies something to open.
    settings_->setEnabled(false);
    connect(settings_, &QAction::triggered, this, [this] {
        if (openSettings_) openSettings_();
    });
    menu->insertAction(quit, about);
    menu->insertAction(quit, check);
    menu->insertSeparator(quit);
    menu->insertAction(quit, settings_);
    menu->insertSeparator(quit);
}

void AppCommands::setSettingsOpener(std::function<void()> open) {
    openSettings_ = std::move(open);
    // Handing over an empty function disables the item again.
    settings_->setEnabled(static_cast<bool>(openSettings_));
}

void AppCommands::setSubjectSelector(std::function<void(ProjectEditor&)> select) {
    // Until one is set, the Subject command shows an error message instead; see buildSelectMenu.
    selectSubject_ = std::move(select);
}

void AppCommands::showAbout() {
    // One dialog at a time: a second request brings the open one to the front.
    if (about_) {
        about_->raise();
        about_->activateWindow();
        return;
    }
    auto* dialog = new QDialog(window_);
    dialog->setObjectName("about");
    dialog->setWindowTitle("About Pelmora");
    // Closing deletes the dialog, so about_ has to read as null afterwards; otherwise the next
    // call would raise a freed window.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(40, 28, 40, 28);
    layout->setSpacing(10);
    layout->addWidget(new LogoMark(88, dialog), 0, Qt::AlignHCenter);
    auto* name = new QLabel("Pelmora", dialog);
    QFont nameFont = Theme::bodyMedium();
    nameFont.setPixelSize(22);
    nameFont.setWeight(QFont::Bold);
    name->setFont(nameFont);
    auto* version = new QLabel("Version " + text(UpdateCenter::currentVersion()), dialog);
    version->setFont(Theme::body());
    version->setObjectName("version");
    for (QLabel* label : {name, version}) layout->addWidget(label, 0, Qt::AlignHCenter);
    about_ = dialog;
    dialog->show();
}

void AppCommands::checkForUpdates() {
    // The answer can arrive after the app model is gone. The callback therefore holds a guarded
    // pointer and does nothing once it is null.
    QPointer<AppModel> app(&app_);
    updates_.check(true, [app](UpdateCenter::Outcome outcome) {
        if (!app) return;
        // A feed that could not be asked or read says nothing about the version.
        if (outcome.failed) {
            app->showToast(std::string(updateCheckFailedMessage), Toast::Style::error);
            return;
        }
        const std::string message =
            outcome.release
                ? "Pelmora " + outcome.release->version + " is available: see the sidebar of the home"
                : "Pelmora " + UpdateCenter::currentVersion() + " is the latest version";
        app->showToast(message, Toast::Style::info);
    });
}

// --- File ----------------------------------------------------------------------------------

void AppCommands::buildFileMenu(QMenu* menu) {
    addItem(menu, "Create…", this, [this] { app_.showCreate(CreateCategory::forYou); },
            keys(Qt::CTRL | Qt::Key_N));
    QMenu* newMenu = menu->addMenu("New");
    // The format is captured by copy, so the item does not depend on the loop's reference.
    for (const CanvasFormat& format : CanvasFormat::presets())
        addItem(newMenu, text(format.name), this, [this, format] { app_.createProject(format); });
    newMenu->addSeparator();
    addItem(newMenu, "Custom Size…", this, [this] { app_.showCreate(CreateCategory::custom); });
    addItem(menu, "New Carousel…", this,
            [this] { QuickStarts::perform(QuickStart::carousel, app_); },
            keys(Qt::ALT | Qt::CTRL | Qt::Key_K));
    addItem(menu, "Open File…", this, [this] { QuickStarts::openFile(app_); },
            keys(Qt::CTRL | Qt::Key_O));
    addItem(menu, "Transcribe File…", this, [this] { QuickStarts::transcribeFile(app_); },
            keys(Qt::ALT | Qt::CTRL | Qt::Key_T));
}

// --- Edit ----------------------------------------------------------------------------------

void AppCommands::buildEditMenu(QMenu* menu) {
    // The order within these commands matters: a focused field is asked first. Otherwise Ctrl+Z
    // while renaming something would undo the last project edit instead of the last typed letters.
    addItem(menu, "Undo", this, [this] {
        if (sendToText(TextAction::undo)) return;
        if (ProjectEditor* editor = app_.getEditor()) editor->undo();
    }, keys(Qt::CTRL | Qt::Key_Z));
    addItem(menu, "Redo", this, [this] {
        if (sendToText(TextAction::redo)) return;
        if (ProjectEditor* editor = app_.getEditor()) editor->redo();
    }, keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    menu->addSeparator();
    addItem(menu, "Copy", this, [this] {
        if (sendToText(TextAction::copy)) return;
        if (ProjectEditor* editor = app_.getEditor()) editor->copySelectedLayers();
    }, keys(Qt::CTRL | Qt::Key_C));
    addItem(menu, "Paste", this, [this] {
        if (sendToText(TextAction::paste)) return;
        if (ProjectEditor* editor = app_.getEditor()) editor->paste();
    }, keys(Qt::CTRL | Qt::Key_V));
    // There is no cut of layers or clips: only a field's text is cut.
    addItem(menu, "Cut", this, [] { sendToText(TextAction::cut); }, keys(Qt::CTRL | Qt::Key_X));
    // Kept in a member because refresh renames it to "Deselect" while a pixel selection exists.
    duplicate_ = addItem(menu, "Duplicate", this, [this] { duplicateOrDeselect(); },
                         keys(Qt::CTRL | Qt::Key_D));
    addItem(menu, "Select All", this, [this] { selectAll(); }, keys(Qt::CTRL | Qt::Key_A));
    selectTracks_ = addItem(menu, "Select All Captions", this, [this] { selectWholeTracks(); },
                            keys(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
}

// One shortcut with three effects. Outside the design workspace it duplicates clips. On a page it
// first drops a pixel selection, if there is one, and duplicates layers only when there is none:
// with a selection active, pressing it twice deselects and then duplicates.
void AppCommands::duplicateOrDeselect() {
    ProjectEditor* editor = app_.getEditor();
    if (!editor) return;
    if (editor->getWorkspace() != Workspace::design) {
        editor->duplicateSelectedClips();
    } else if (editor->getPixelSelection()) {
        editor->setPixelSelection(std::nullopt);
    } else {
        editor->duplicateSelectedLayers();
    }
}

void AppCommands::selectAll() {
    if (sendToText(TextAction::selectAll)) return;
    ProjectEditor* editor = app_.getEditor();
    if (!editor) return;
    switch (editor->getWorkspace()) {
        case Workspace::montage:
            editor->selectAllClips();
            break;
        case Workspace::scene3D:
            editor->selectAllLayers();
            break;
        case Workspace::design: {
            const CanvasTool tool = editor->getTool();
            // A selection or brush tool, or a pixel selection already made, shows that the user
            // works on pixels, so "all" means the pixels; with another tool and no selection it
            // means the layers.
            if (isSelectionTool(tool) || isBrushTool(tool) || editor->getPixelSelection()) {
                editor->selectAllPixels();
            } else {
                editor->selectAllLayers();
            }
            break;
        }
    }
}

void AppCommands::selectWholeTracks() {
    if (isTypingText()) return;
    ProjectEditor* editor = app_.getEditor();
    // Tracks are selected only in the montage. refresh disables the item elsewhere, and the check
    // here holds for a trigger that comes before the menu is brought up to date.
    if (editor && editor->getWorkspace() == Workspace::montage) editor->selectWholeTracks();
}

// --- View ----------------------------------------------------------------------------------

void AppCommands::buildViewMenu(QMenu* menu) {
    addItem(menu, "Zoom In", this, [this] { zoomIn(); },
            keys(Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Equal));
    addItem(menu, "Zoom Out", this, [this] { zoomOut(); }, keys(Qt::CTRL | Qt::Key_Minus));
    addItem(menu, "Zoom to Fit", this, [this] { zoomToFit(); }, keys(Qt::CTRL | Qt::Key_0));
}

// One step changes the canvas zoom and the timeline scale together, whatever the workspace. Each
// stops at its own limit, so after one of them has hit it, the opposite step no longer brings that
// one back to its earlier value.
void AppCommands::zoomIn() {
    ProjectEditor* editor = app_.getEditor();
    if (!editor) return;
    editor->setZoom(std::min(editor->getZoom() * kZoomStep, kMaxZoom));
    editor->setPixelsPerSecond(
        std::min(editor->getPixelsPerSecond() * kZoomStep, kMaxPixelsPerSecond));
}

void AppCommands::zoomOut() {
    ProjectEditor* editor = app_.getEditor();
    if (!editor) return;
    editor->setZoom(std::max(editor->getZoom() / kZoomStep, kMinZoom));
    editor->setPixelsPerSecond(
        std::max(editor->getPixelsPerSecond() / kZoomStep, kMinPixelsPerSecond));
}

void AppCommands::zoomToFit() {
    // The request is a counter, not a flag: each call makes a new value, so a second request
    // differs from the first and there is nothing to reset.
    if (ProjectEditor* editor = app_.getEditor()) editor->setFitRequest(editor->getFitRequest() + 1);
}

// --- Filter, Select, Image, Layer ----------------------------------------------------------

QAction* AppCommands::addDesignItem(QMenu* menu, const QString& title,
                                    std::function<void(ProjectEditor&)> act) {
    return addItem(menu, title, this, [this, act = std::move(act)] {
        if (ProjectEditor* editor = designEditor()) act(*editor);
    });
}

void AppCommands::buildFilterMenu(QMenu* menu) {
    for (const SmartFilterMenuGroup& group : getMenuGroups()) {
        QMenu* submenu = menu->addMenu(makeMenuText(text(group.title)));
        for (SmartFilterKind kind : group.kinds)
            addDesignItem(submenu, text(getDisplayName(kind)),
                          [kind](ProjectEditor& editor) { editor.addSmartFilter(kind); });
    }
}

void AppCommands::buildSelectMenu(QMenu* menu) {
    addDesignItem(menu, "All Pixels", [](ProjectEditor& editor) {
        editor.selectAllPixels();
    });
    addDesignItem(menu, "Deselect",
                  [](ProjectEditor& editor) { editor.setPixelSelection(std::nullopt); });
    addDesignItem(menu, "Inverse", [](ProjectEditor& editor) {
        editor.invertSelection();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    menu->addSeparator();
    addDesignItem(menu, "Subject", [this](ProjectEditor& editor) {
        // Tested on the click, not while the menu is built, so the selector may be set long after
        // the constructor has run.
        if (selectSubject_) {
            selectSubject_(editor);
        } else {
            app_.showToast(std::string(subjectUnavailableMessage), Toast::Style::error);
        }
    });
    addDesignItem(menu, "Layer Transparency", [](ProjectEditor& editor) {
        editor.selectLayerTransparency();
    });
    menu->addSeparator();
    QMenu* modify = menu->addMenu("Modify");
    for (SelectionModify operation :
         {SelectionModify::expand, SelectionModify::contract, SelectionModify::feather,
          SelectionModify::smooth, SelectionModify::border}) {
        QString title = text(getRawValue(operation));
        // The title comes from the operation's raw value with its first letter raised; indexing
        // needs that value to be non-empty.
        title[0] = title[0].toUpper();
        QMenu* amounts = modify->addMenu(makeMenuText(title));
        for (double amount : modifyAmounts)
            addDesignItem(amounts, QString::number(static_cast<int>(amount)) + " px",
                          [operation, amount](ProjectEditor& editor) {
                              editor.modifySelection(operation, amount);
                          });
    }
}

void AppCommands::buildImageMenu(QMenu* menu) {
    addDesignItem(menu, "Canvas Size…", [](ProjectEditor& editor) {
        editor.setDocumentSheet(DocumentSheet::canvasSize);
    })->setShortcut(QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_C));
    addDesignItem(menu, "Image Size…", [](ProjectEditor& editor) {
        editor.setDocumentSheet(DocumentSheet::imageSize);
    })->setShortcut(QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_I));
    addDesignItem(menu, "Trim", [](ProjectEditor& editor) { editor.trimCanvas(); });
    menu->addSeparator();
    addDesignItem(menu, "Rotate Canvas 90° Clockwise",
                  [](ProjectEditor& editor) { editor.rotateCanvas(true); });
    addDesignItem(menu, "Rotate Canvas 90° Counter-Clockwise",
                  [](ProjectEditor& editor) { editor.rotateCanvas(false); });
    addDesignItem(menu, "Flip Canvas Horizontal",
                  [](ProjectEditor& editor) { editor.flipCanvas(true); });
    addDesignItem(menu, "Flip Canvas Vertical",
                  [](ProjectEditor& editor) { editor.flipCanvas(false); });
    menu->addSeparator();
    // The toggles act in every workspace and while text is typed.
    const auto toggle = [this, menu](const QString& title, QKeySequence key,
                                     const bool& (ProjectEditor::*get)() const,
                                     void (ProjectEditor::*set)(bool)) {
        // Made without addDesignItem on purpose: that would tie the toggle to the design workspace
        // and to nobody typing.
        QAction* item = menu->addAction(makeMenuText(title));
        item->setCheckable(true);
        item->setShortcut(key);
        connect(item, &QAction::triggered, this, [this, get, set] {
            // The new value is the opposite of what the editor holds, not what the item shows; the
            // editor is the one source of this state.
            if (ProjectEditor* editor = app_.getEditor()) (editor->*set)(!(editor->*get)());
            // Qt flips the check mark of a checkable item by itself on a click. Refreshing sets it
            // back to the editor's state, which matters when no editor is open and nothing was
            // changed.
            refresh();
        });
        return item;
    };
    // The three toggles are kept in members because refresh sets their check marks and leaves them
    // out when it disables the rest of this menu.
    rulers_ = toggle("Rulers", QKeySequence(Qt::CTRL | Qt::Key_R), &ProjectEditor::getShowsRulers,
                     &ProjectEditor::setShowsRulers);
    guides_ = toggle("Guides", QKeySequence(Qt::CTRL | Qt::Key_Semicolon),
                     &ProjectEditor::getShowsGuides, &ProjectEditor::setShowsGuides);
    grid_ = toggle("Grid", QKeySequence(Qt::CTRL | Qt::Key_Apostrophe), &ProjectEditor::getShowsGrid,
                   &ProjectEditor::setShowsGrid);
    addDesignItem(menu, "Clear Guides", [](ProjectEditor& editor) { clearPageGuides(editor); });
}

void AppCommands::buildLayerMenu(QMenu* menu) {
    addDesignItem(menu, "New Layer via Copy",
                  [](ProjectEditor& editor) { editor.newLayerFromSelection(false); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    addDesignItem(menu, "New Layer via Cut",
                  [](ProjectEditor& editor) { editor.newLayerFromSelection(true); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
    menu->addSeparator();
    addDesignItem(menu, "New Group", [](ProjectEditor& editor) { editor.newGroup(); });
    addDesignItem(menu, "Group Layers", [](ProjectEditor& editor) { editor.groupLayers(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    addDesignItem(menu, "Ungroup Layers", [](ProjectEditor& editor) { editor.ungroupLayers(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    addDesignItem(menu, "Create Clipping Mask",
                  [](ProjectEditor& editor) { editor.toggleClippingMask(); })
        ->setShortcut(QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_G));
    menu->addSeparator();
    QMenu* adjustments = menu->addMenu("New Adjustment Layer");
    bool first = true;
    for (const std::vector<AdjustmentKind>& group : adjustmentGroups()) {
        // Separators go between the groups, so the first group gets none above it.
        if (!first) adjustments->addSeparator();
        first = false;
        for (AdjustmentKind kind : group)
            addDesignItem(adjustments, text(getTitle(kind)),
                          [kind](ProjectEditor& editor) { editor.addAdjustmentLayer(kind); });
    }
    menu->addSeparator();
    for (const ArrangeCommand& command : arrangeCommands())
        addDesignItem(menu, command.title, [&command](ProjectEditor& editor) {
            // The command is captured by reference, so the list arrangeCommands returns has to
            // stay in place for as long as the menu exists.
            command.run(editor);
        })->setShortcuts(command.keys);
    menu->addSeparator();
    addDesignItem(menu, "Merge Layers", [](ProjectEditor& editor) { editor.mergeSelectedLayers(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    addDesignItem(menu, "Merge Visible", [](ProjectEditor& editor) { editor.mergeVisibleLayers(); });
    addDesignItem(menu, "Rasterize",
                  [](ProjectEditor& editor) { editor.rasterizeSelectedLayers(); });
}

// --- Following the editor ------------------------------------------------------------------

void AppCommands::followEditor() {
    // Drops the link to the previous editor first, so that an editor no longer shown can't refresh
    // the menus. On the first call there is no connection yet, and disconnecting an empty one does
    // nothing.
    disconnect(editorConnection_);
    if (ProjectEditor* editor = app_.getEditor()) {
        editorConnection_ = connect(editor, &ProjectEditor::settled, this, [this](EditorField field) {
            switch (field) {
                // These are the fields that refresh reads. If refresh starts to use another one,
                // it has to be listed here too, or the menus keep showing its old value until
                // something else refreshes them.
                case EditorField::workspace:
                case EditorField::pixelSelection:
                case EditorField::selectedClips:
                case EditorField::showsRulers:
                case EditorField::showsGuides:
                case EditorField::showsGrid:
                    refresh();
                    break;
                default:
                    break;
            }
        });
    }
    // Runs at once, with or without an editor: the state a new editor already has sends no signal,
    // and after a close the page menus must be disabled.
    refresh();
}

// Brings titles, check marks and enabled items in line with the editor. It is written to be called
// at any time after the menus are built, so each use of the editor allows for null.
void AppCommands::refresh() {
    ProjectEditor* editor = app_.getEditor();
    duplicate_->setText(editor && editor->getPixelSelection() ? "Deselect" : "Duplicate");
    // Without selected clips there is no track to extend from, so the title offers the captions
    // instead.
    selectTracks_->setText(editor && !editor->getSelectedClips().empty() ? "Select Whole Track"
                                                                          : "Select All Captions");
    selectTracks_->setEnabled(editor && editor->getWorkspace() == Workspace::montage);
    // The page editor's menus act only where there are pages: elsewhere they are disabled,
    // but for the Image menu's three view toggles, which act in every workspace.
    const bool pages = editor && editor->getWorkspace() == Workspace::design;
    for (QMenu* pageMenu : {menus_[3], menus_[4], menus_[6]}) pageMenu->menuAction()->setEnabled(pages);
    // The Image menu can't be disabled as a whole, because its toggles must stay within reach, so
    // its items are handled one by one.
    for (QAction* item : menus_[5]->actions())
        if (item != rulers_ && item != guides_ && item != grid_) item->setEnabled(pages);
    rulers_->setChecked(editor && editor->getShowsRulers());
    // With no editor open, guides show as on, while rulers and the grid show as off.
    guides_->setChecked(!editor || editor->getShowsGuides());
    grid_->setChecked(editor && editor->getShowsGrid());
}

}  // namespace pelmora
