/*
 * Opens a popup of speed choices for the selected clip and applies the chosen one through the
 * editor. The actions keep the clip's id and a guarded editor pointer, not the clip itself, so
 * they work on the state at the time they are triggered. A fresh menu is built for each click and
 * deletes itself on closing.
 */
#include "ui/montage/SpeedMenu.h"

#include <QLocale>

#include "editor/ProjectEditor.h"
#include "ui/kit/MenuText.h"

namespace pelmora {

const std::vector<SpeedMenu::Ramp>& SpeedMenu::ramps() {
    static const std::vector<Ramp> list = {
        {"velocity", "Velocity"}, {"ramp_up", "Ramp up"},    {"slow_down", "Slow down"},
        {"bullet", "Bullet time"}, {"punch", "Punch in"},
    };
    return list;
}

SpeedMenu::SpeedMenu(ProjectEditor& editor, QWidget* parent)
    : IconButton(std::string(symbolName), QStringLiteral("Speed"), {}, parent), editor_(editor) {
    setObjectName("speedMenu");
    connect(this, &QAbstractButton::clicked, this, &SpeedMenu::open);
}

double SpeedMenu::rampCentre(const Clip& clip, double playhead) {
    // The clip's end is excluded: a clip that starts at 10 and lasts 4 gives 0.25 with the
    // playhead at 11, but 0.55 at 14.
    if (clip.start <= playhead && playhead < clip.start + clip.duration && clip.duration > 0)
        return (playhead - clip.start) / clip.duration;
    return 0.55;
}

void SpeedMenu::fill(QMenu& menu, ProjectEditor& editor) {
    const std::optional<Clip> clip = editor.getSelectedClip();
    if (!clip) return;
    const Uuid id = clip->id;
    QPointer<ProjectEditor> target(&editor);
    for (const double speed : speeds) {
        QAction* action = menu.addAction(QStringLiteral("×") + QLocale().toString(speed));
        QObject::connect(action, &QAction::triggered, &menu, [target, id, speed] {
            if (target && target->isAlive()) target->setClipSpeed(id, speed);
        });
    }
    if (!clip->layer.content.is<LayerContent::Video>()) return;
    menu.addSeparator();
    menu.addSection(QString::fromUtf8(rampSection));
    if (clip->speedRamp) {
        QAction* constant = menu.addAction(QStringLiteral("Constant speed"));
        QObject::connect(constant, &QAction::triggered, &menu, [target, id] {
            if (target && target->isAlive()) target->applySpeedRamp(id, std::nullopt);
        });
    }
    for (const Ramp& ramp : ramps()) {
        QAction* action = menu.addAction(makeMenuText(ramp.title));
        const std::string key(ramp.key);
        QObject::connect(action, &QAction::triggered, &menu, [target, id, key] {
            if (!target || !target->isAlive()) return;
            // The clip may have changed or gone since the menu was filled, so it is looked up
            // again, and the centre uses the playhead of this moment.
            const std::optional<Clip> now = target->getProject().timeline.findClip(id);
            if (!now) return;
            if (const std::optional<SpeedRamp> made =
                    SpeedRamp::makePreset(key, rampCentre(*now, target->getPlayhead())))
                target->applySpeedRamp(id, made);
        });
    }
}

void SpeedMenu::open() {
    if (menu_) menu_->close();
    auto* menu = new QMenu(this);
    menu->setObjectName("speedMenuItems");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fill(*menu, editor_);
    // A menu that is not shown does not close either, so WA_DeleteOnClose would not free it.
    if (menu->isEmpty()) {
        menu->deleteLater();
        return;
    }
    menu_ = menu;
    menu->popup(mapToGlobal(QPoint(0, height())));
}

}  // namespace pelmora
