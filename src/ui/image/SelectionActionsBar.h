#pragma once
// The floating bar of the pixel selection, under the context toolbar: erase, content-aware fill,
// copy or cut to a layer, fill with the brush colour, crop, mask, inverse, the Modify menu, the
// generative fill request and Deselect. Shown only while the editor's pixel selection lies on
// a layer of the current page. The work behind each control is the application model's
// (appmodel/SelectionActions); the request and the busy state live as long as the bar.

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "editor/EditorTools.h"
#include "model/Layer.h"
#include "ui/kit/FittingBar.h"

class QAbstractButton;
class QLineEdit;
class QMenu;

namespace pelmora {

class ProjectEditor;
enum class EditorField;
class SelectionActions;
class Spinner;

class SelectionActionsBar : public QWidget, public FittingBar {
    Q_OBJECT

public:
    static constexpr std::string_view promptPlaceholder =
        "Generative fill: describe what should go here…";
    static constexpr std::string_view deselectTooltip = "Deselect (Ctrl+D)";

    explicit SelectionActionsBar(ProjectEditor& editor, QWidget* parent = nullptr);
    ~SelectionActionsBar() override;

    // The bar's controls by title ("Erase" ... "Inverse"), and the others.
    QAbstractButton* button(std::string_view title) const;
    QAbstractButton* modifyButton() const { return modify_; }
    QMenu* modifyMenu() const { return modifyMenu_; }
    QLineEdit* promptField() const { return prompt_; }
    QAbstractButton* deselectButton() const { return deselect_; }
    // The "…" button of the controls let go in a narrow canvas (hidden while all fit).
    QAbstractButton* moreButton() const { return more_; }
    // Titles become symbols, the request field narrows, then the least used buttons leave for
    // the "…" menu until the bar is at most `available` wide.
    void fitWidth(int available) override;
    Spinner* spinner() const { return spinner_; }
    bool isBusy() const;
    // Shown: a selection lies on a layer of the current page.
    bool isShowing() const { return showing_; }
    // The work behind the controls (none without an application model).
    SelectionActions* jobs() const { return jobs_.get(); }

    QSize sizeHint() const override;
    // The host may show the bar; it stays hidden while there is no selection on the page.
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(EditorField field);
    void refresh();
    void act(std::string_view title);
    void submitPrompt();
    // The selection and its layer on the current page, or none.
    std::optional<std::pair<Layer, PixelSelection>> current() const;

    QPointer<ProjectEditor> editor_;
    std::unique_ptr<SelectionActions> jobs_;
    std::vector<std::pair<std::string_view, QAbstractButton*>> buttons_;
    QAbstractButton* modify_ = nullptr;
    QMenu* modifyMenu_ = nullptr;
    QLineEdit* prompt_ = nullptr;
    Spinner* spinner_ = nullptr;
    QAbstractButton* deselect_ = nullptr;
    QAbstractButton* more_ = nullptr;
    QMenu* moreMenu_ = nullptr;
    bool showing_ = false;
};

}  // namespace pelmora
