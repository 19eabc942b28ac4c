#pragma once
// A project whose first page holds the layers a test gives, the context toolbar on its editor,
// and the ways a person reaches the toolbar's controls: buttons by name, menu items by title.

#include <string>
#include <vector>

#include <QAbstractButton>
#include <QMenu>
#include <QToolButton>

#include "editor/ProjectEditor.h"
#include "support/ui/UiTest.h"
#include "ui/design/ContextToolbar.h"

namespace pelmora::testing {

inline Layer makeShapeLayer(Rect frame, ShapeContent shape = ShapeContent(ShapeKind::rectangle)) {
    return ProjectEditor::makePlainLayer("Shape", LayerContent::shape(std::move(shape)), frame);
}

inline Layer makeTextLayer(Rect frame, std::string text = "Hello", TextStyle style = {}) {
    return ProjectEditor::makePlainLayer("Text", LayerContent::text(TextContent{std::move(text), style}),
                                         frame);
}

inline Layer makeImageLayer(Rect frame, ImageContent image = ImageContent{Uuid::random()}) {
    return ProjectEditor::makePlainLayer("Picture", LayerContent::image(std::move(image)), frame);
}

class ToolbarTest : public UiTest {
public:
    ProjectEditor& editor() { return *app->getEditor(); }

    // Opens a project whose page holds the layers (no undo entry).
    ProjectEditor& openWith(std::vector<Layer> layers) {
        toolbar_ = nullptr;
        ProjectEditor& ed = openProject();
        ed.applyWithoutUndo([&](Project& p) {
            for (Layer& l : layers) p.designs.mutableAt(0).layers.push_back(l);
        });
        return ed;
    }
    const Layer& layer(std::size_t index) { return editor().getCurrentDesign().layers.at(index); }
    std::vector<std::string> history() { return editor().getHistory().applied; }
    void select(std::vector<std::size_t> indexes) {
        std::set<Uuid> ids;
        for (std::size_t i : indexes) ids.insert(layer(i).id);
        editor().setSelection(ids);
        settle();
    }

    // The toolbar on its own, shown in a window of its own.
    ContextToolbar& toolbar() {
        if (!toolbar_) {
            QWidget& host = make<QWidget>();
            toolbar_ = new ContextToolbar(editor(), &host);
            show(host, {1000, 120});
            toolbar_->setAnchor(QRect(0, 0, 1000, 120));
            settle();
        }
        return *toolbar_;
    }

    template <class Widget = QAbstractButton>
    Widget* control(const char* name) {
        QWidget* row = toolbar().row();
        return row ? row->findChild<Widget*>(name) : nullptr;
    }
    // The item of a control's menu with the title.
    QAction* menuItem(const char* control, const QString& title) {
        auto* button = this->control<QToolButton>(control);
        if (!button || !button->menu()) return nullptr;
        for (QAction* action : button->menu()->actions())
            if (action->text() == title) return action;
        return nullptr;
    }
    // Picks the item, as a click in the open menu does, and lets the toolbar follow.
    void pick(const char* control, const QString& title) {
        QAction* action = menuItem(control, title);
        ASSERT_NE(action, nullptr) << control << " / " << title.toStdString();
        action->trigger();
        settle();
    }
    void press(const char* name) {
        QAbstractButton* button = control(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
        settle();
    }

private:
    ContextToolbar* toolbar_ = nullptr;
};

}  // namespace pelmora::testing
