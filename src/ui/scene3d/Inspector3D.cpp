/*
 * Shows one of two pages in a scroll area: the current scene's settings, or those of the selected
 * object. The editor's settled signal drives follow, which picks the page and refills it from the
 * editor. The controls write the other way, through functions that take the editor, so the scene's
 * values aren't stored here apart from what the widgets display. The scene page is built once and
 * kept, while the object page is replaced when another object is selected.
 */
#include "ui/scene3d/Inspector3D.h"

#include <array>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorScenes3D.h"
#include "ui/kit/Controls.h"
#include "ui/kit/QuietScrollArea.h"
#include "ui/kit/RoundedField.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"
#include "ui/scene3d/ObjectInspector3D.h"
#include "ui/scene3d/ScrubField.h"
#include "ui/kit/PagePicker.h"

namespace pelmora {

namespace {

constexpr int inspectorPadding = 12;
// The row number is cast straight to Lighting3D and back, so these titles have to stand in the
// order of the enum's values: row 2, "Neon", is sent as the value 2.
constexpr std::array<const char*, 6> lightingTitles{"Studio", "Sunset", "Neon",
                                                    "Comic",  "Soft",   "Dramatic"};
// The picker's rows follow this array, and both directions go through it: a chosen row looks up
// its move here, and refreshScene searches here for the row. It can be reordered without regard to
// the enum's values.
constexpr std::array<CameraMove3D, 6> cameraMoves{CameraMove3D::none,   CameraMove3D::orbit,
                                                  CameraMove3D::pushIn, CameraMove3D::pullOut,
                                                  CameraMove3D::sway,   CameraMove3D::crane};
// The well's starting colour, and so what the Background switch sends until a scene's own
// background or a picked colour replaces it.
const RGBA defaultSceneBackground{0.08, 0.08, 0.1, 1};

QLabel* makeInspectorLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::body());
    return label;
}

}  // namespace

Inspector3D::Inspector3D(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = makeQuietScrollArea(this);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setAttribute(Qt::WA_TranslucentBackground);
    // A stacked layout places its pages over its whole rectangle, margins or not: the padding
    // comes from the column around it.
    auto* padded = new QVBoxLayout(content);
    padded->setContentsMargins(inspectorPadding, inspectorPadding, inspectorPadding,
                               inspectorPadding);
    auto* pages = new QWidget(content);
    pages->setAttribute(Qt::WA_TranslucentBackground);
    padded->addWidget(pages);
    stack_ = new QStackedLayout(pages);
    scene_ = buildSceneInspector();
    // The page is built without a parent and gets one here. follow later takes this same parent
    // for the object pages, so it has to be set before follow runs.
    scene_->setParent(pages);
    stack_->addWidget(scene_);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    // The column's panel shows through the scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // Other fields are ignored because the pages depend on these three: which scene is current,
    // what is selected, and the project's contents. The direct call below fills the panel before
    // the first signal.
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::project || field == EditorField::currentSceneID ||
            field == EditorField::selected3D)
            follow();
    });
    follow();
}

QWidget* Inspector3D::buildSceneInspector() {
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new SectionTitle(QStringLiteral("Scene"), std::nullopt, box));
    sceneName_ = makeRoundedField(QStringLiteral("Scene name"), box);
    sceneName_->setAccessibleName(QStringLiteral("Scene name"));
    // Fires on Return and also when the field loses focus, which can happen while there is no
    // current scene; hence the check.
    connect(sceneName_, &QLineEdit::editingFinished, this, [this] {
        if (editor_.getCurrentScene())
            renameCurrentScene3D(editor_, sceneName_->text().toStdString());
    });
    column->addWidget(sceneName_);

    column->addWidget(new SectionTitle(QStringLiteral("Camera"), std::nullopt, box));
    cameraMove_ = new PagePicker(box);
    cameraMove_->setAccessibleName(QStringLiteral("Camera move"));
    for (CameraMove3D move : cameraMoves) {
        const std::string_view title = makeTitle(move);
        cameraMove_->addItem(QString::fromUtf8(title.data(), int(title.size())));
    }
    // activated comes from the user's choice alone, not from setCurrentIndex, so refreshScene can
    // move the picker without writing the value back to the editor. The lighting picker works the
    // same way.
    connect(cameraMove_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(cameraMoves.size()))
            setScene3DCameraMove(editor_, cameraMoves[std::size_t(index)]);
    });
    column->addWidget(cameraMove_);
    fov_ = new ScrubField(QStringLiteral("Field of view"), 32, 0.25, 0,
                          [this](double v) { setScene3DFieldOfView(editor_, float(v)); }, box);
    column->addWidget(fov_);

    column->addWidget(new SectionTitle(QStringLiteral("Lighting"), std::nullopt, box));
    lighting_ = new PagePicker(box);
    lighting_->setAccessibleName(QStringLiteral("Lighting"));
    for (const char* title : lightingTitles) lighting_->addItem(QString::fromLatin1(title));
    connect(lighting_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(lightingTitles.size()))
            setScene3DLighting(editor_, static_cast<Lighting3D>(index));
    });
    column->addWidget(lighting_);

    column->addWidget(new SectionTitle(QStringLiteral("Background"), std::nullopt, box));
    auto* backgroundRow = new QHBoxLayout();
    // The callback reads backgroundWell_, which is created just below; that works because it runs
    // on a later switch, not while the row is being built. Switching on sends the well's present
    // colour, switching off sends no background at all.
    background_ = new Switch(
        QStringLiteral("Background"), false,
        [this](bool on) {
            setScene3DBackground(editor_, on ? std::optional<RGBA>(backgroundWell_->color())
                                             : std::nullopt,
                                 false);
        },
        Switch::Size::small, box);
    backgroundRow->addWidget(background_);
    backgroundRow->addStretch(1);
    // A picked colour is sent whatever the switch says; refreshScene then sets the switch from the
    // scene's background.
    backgroundWell_ = new ColorWell(
        defaultSceneBackground, [this](RGBA c) { setScene3DBackground(editor_, c, true); }, false,
        box);
    backgroundWell_->setAccessibleName(QStringLiteral("Background colour"));
    backgroundRow->addWidget(backgroundWell_);
    column->addLayout(backgroundRow);

    column->addWidget(new SectionTitle(QStringLiteral("Length"), std::nullopt, box));
    duration_ = new ScrubField(QStringLiteral("Seconds"), 4, 0.05, 1,
                               [this](double v) { setScene3DDuration(editor_, v); }, box);
    column->addWidget(duration_);
    auto* help = makeInspectorLabel(
        QStringLiteral("Select an object in the viewport to change it."), box);
    help->setFont(Theme::caption());
    help->setWordWrap(true);
    QPalette palette = help->palette();
    palette.setColor(QPalette::WindowText, Theme::textTertiary());
    help->setPalette(palette);
    column->addWidget(help);
    column->addStretch(1);
    return box;
}

// Runs after each settled change, including edits made from the object page itself. The page is
// therefore kept while the selected id stays the same, so a control isn't replaced while it is
// being used.
void Inspector3D::follow() {
    const std::optional<Object3D> selected = getSelectedObject3D(editor_);
    if (selected) {
        if (!object_ || object_->objectID() != selected->id) {
            if (object_) {
                // Leaving the layout doesn't take the page off its parent, so it is hidden as
                // well. Deletion waits for the event loop because this call may come from a signal
                // of one of the page's own controls.
                stack_->removeWidget(object_);
                object_->hide();
                object_->deleteLater();
            }
            object_ = new ObjectInspector3D(editor_, selected->id, scene_->parentWidget());
            // Done for each new page, since its buttons are new too; clicking them then leaves the
            // keyboard focus alone.
            for (QAbstractButton* button : object_->findChildren<QAbstractButton*>())
                button->setFocusPolicy(Qt::NoFocus);
            stack_->addWidget(object_);
        }
        object_->refresh();
        stack_->setCurrentWidget(object_);
        return;
    }
    if (object_) {
        stack_->removeWidget(object_);
        object_->hide();
        object_->deleteLater();
        // Cleared so that the next selection builds a new page, even for the same object, and
        // never touches the one awaiting deletion.
        object_ = nullptr;
    }
    stack_->setCurrentWidget(scene_);
    refreshScene();
}

void Inspector3D::refreshScene() {
    const std::optional<Scene3D> scene = editor_.getCurrentScene();
    // Without a current scene the page is greyed out and shows the values of a default Scene3D
    // instead of those of the scene last shown.
    scene_->setEnabled(scene.has_value());
    const Scene3D shown = scene.value_or(Scene3D{});
    // A name being typed isn't overwritten when another change settles; it is sent once editing
    // finishes.
    if (!sceneName_->hasFocus()) sceneName_->setText(QString::fromStdString(shown.name));
    for (std::size_t i = 0; i < cameraMoves.size(); ++i)
        if (cameraMoves[i] == shown.camera.move) cameraMove_->setCurrentIndex(int(i));
    fov_->setValue(shown.camera.fov);
    lighting_->setCurrentIndex(int(shown.lighting));
    background_->setOn(shown.background.has_value());
    // Without a background the well keeps its last colour, so switching the background on again
    // brings that colour back.
    if (shown.background) backgroundWell_->setColor(*shown.background);
    duration_->setValue(shown.duration);
}

}  // namespace pelmora
