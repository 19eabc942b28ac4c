#pragma once
// The 52-point bar across the top of the editor: the way back home, the project's name with
// its menu (or the field that renames it), the time of the last save, undo and redo, the
// workspace switch, the progress of a montage export whose sheet is closed, the credits chip,
// the Pro toggle (design only) and Export. Its own keys:
// Ctrl+Shift+H (home), Ctrl+P (Pro, while shown) and Ctrl+Shift+E (export).

#include <functional>

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QMenu;

namespace pelmora {

class AppModel;
class CreditsChip;
class ExportChip;
class ExportRun;
class IconButton;
class ProjectEditor;
class WorkspaceSwitch;

class EditorTopBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 52;
    static constexpr int leadingRoom = 70;

    // `showExport` opens the export sheet (the Export button, its key and the export chip of
    // `exportRun`).
    EditorTopBar(AppModel& app, ProjectEditor& editor, ExportRun& exportRun,
                 std::function<void()> showExport, QWidget* parent = nullptr);

    QAbstractButton* backButton() const { return back_; }
    QAbstractButton* menuButton() const { return menuButton_; }
    // The project menu, filled as it is when it opens.
    QMenu* projectMenu();
    QLineEdit* nameField() const { return nameField_; }
    bool isEditingName() const { return editingName_; }
    QLabel* savedLabel() const { return saved_; }
    IconButton* undoButton() const { return undo_; }
    IconButton* redoButton() const { return redo_; }
    WorkspaceSwitch* workspaceSwitch() const { return switch_; }
    CreditsChip* creditsChip() const { return chip_; }
    ExportChip* exportChip() const { return exportChip_; }
    QAbstractButton* proButton() const { return pro_; }
    QAbstractButton* exportButton() const { return export_; }

    // "Rename…": the field with the project's name and the keyboard focus.
    void beginRename();
    // Renames to the field's text (a blank one is ignored) and closes the field.
    void commitRename();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void fillMenu();
    void saveNow();
    void importFiles();

    AppModel& app_;
    QPointer<ProjectEditor> editor_;
    std::function<void()> showExport_;
    bool editingName_ = false;
    QAbstractButton* back_;
    QAbstractButton* menuButton_;
    QMenu* menu_;
    QLineEdit* nameField_;
    QLabel* saved_;
    IconButton* undo_;
    IconButton* redo_;
    WorkspaceSwitch* switch_;
    ExportChip* exportChip_;
    CreditsChip* chip_;
    QAbstractButton* pro_;
    QWidget* exportHolder_;
    QAbstractButton* export_;
};

}  // namespace pelmora
