/*
 * Carries a progress line to the main thread and tests there, just before setting it, that the job
 * still runs and the editor still lives.
 */
#include "appmodel/CaptionsBusyLine.h"

#include "editor/ProjectEditor.h"
#include "platform/core/MainQueue.h"

namespace pelmora {

void CaptionsBusyLine::show(std::weak_ptr<ProjectEditor> editor, std::shared_ptr<bool> running, std::string line) {
    runOnMain([editor = std::move(editor), running = std::move(running), line = std::move(line)] {
        if (!*running) return;
        const std::shared_ptr<ProjectEditor> alive = editor.lock();
        if (alive && alive->isAlive()) alive->setCaptionsBusy(line);
    });
}

}  // namespace pelmora
