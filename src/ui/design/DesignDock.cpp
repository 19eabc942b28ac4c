/*
 * Builds one button per panel plus a foot button and keeps the selected look in step with the
 * editor. A press only writes to the editor, through toggle() or sendPageToVideo(); the selected
 * state comes back when the editor reports the field as settled and follow() runs. Because editor_
 * is a bare reference, editorGone_ stops presses and follow() from using it once the editor has
 * been destroyed.
 */
#include "ui/design/DesignDock.h"

#include <string>

#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "ui/shell/SharedViews.h"

namespace pelmora {
namespace {

QString dockPanelTitle(DesignPanel panel) {
    const std::string_view title = getTitle(panel);
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

}  // namespace

DesignDock::DesignDock(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName("designDock");
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    for (DesignPanel panel : allCases<DesignPanel>()) {
        auto* button = new DockButton(dockPanelTitle(panel), std::string(getSymbol(panel)), false,
                                      false, [this, panel] {
                                          if (!editorGone_) toggle(editor_, panel);
                                      },
                                      content);
        button->setFocusPolicy(Qt::NoFocus);
        button->setObjectName(QString::fromStdString("dock-" + std::string(getRawValue(panel))));
        column->addWidget(button);
        buttons_.emplace_back(panel, button);
    }
    auto* footer = new QWidget;
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    toVideo_ = new DockButton("To video", "film.stack", false, true, [this] {
        if (!editorGone_) editor_.sendPageToVideo();
    }, footer);
    toVideo_->setObjectName("dock-toVideo");
    toVideo_->setFocusPolicy(Qt::NoFocus);
    toVideo_->setToolTip("Send this page to the video editor");
    footerColumn->addWidget(toVideo_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ToolDock(content, footer, this));
    setFixedWidth(ToolDock::dockWidth);
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::panel || field == EditorField::imageEditLayerID) follow();
    });
    // destroyed comes from the QObject destructor, when the ProjectEditor part is already gone, so
    // this handler may set the flag but must not call the editor.
    connect(&editor_, &QObject::destroyed, this, [this] { editorGone_ = true; });
    // The editor may already have a panel open, and no signal will report that, so the first state
    // is read here.
    follow();
}

void DesignDock::toggle(ProjectEditor& editor, DesignPanel panel) {
    if (!editor.getImageEditLayerID()) {
        const bool open = editor.getPanel() == panel;
        // With panel A open, pressing A passes nullopt and closes it, while pressing B passes B
        // and replaces A.
        editor.setPanel(open ? std::nullopt : std::optional<DesignPanel>(panel));
        return;
    }
    // The photo editor holds the column: the press always shows the panel.
    editor.setImageEditLayerID(std::nullopt);
    editor.setPanel(panel);
}

DockButton* DesignDock::button(DesignPanel panel) const {
    for (const auto& [key, button] : buttons_)
        if (key == panel) return button;
    return nullptr;
}

void DesignDock::follow() {
    if (editorGone_) return;
    const bool photo = editor_.getImageEditLayerID().has_value();
    // An editor with no panel compares unequal to each key, so no button is selected then.
    for (const auto& [panel, button] : buttons_)
        button->setSelected(!photo && editor_.getPanel() == panel);
}

}  // namespace pelmora
