#pragma once
// The commands that move the selected layers in the stack: one table that the menu bar, the
// context toolbar and the layer menu all read, so their titles, keys and actions cannot drift.

#include <span>

#include <QKeySequence>
#include <QList>
#include <QString>

#include "editor/LayerArrangement.h"

namespace pelmora {

class ProjectEditor;

struct ArrangeCommand {
    QString title;             // as the menu bar shows it
    QList<QKeySequence> keys;  // the menu bar's key equivalents
    ArrangeKind kind;
    // Whether the command can act on the editor now: the page of the design workspace is open.
    bool isEnabled(const ProjectEditor& editor) const;
    // Moves the selected layers; nothing when not enabled.
    void run(ProjectEditor& editor) const;
};

// Bring to Front, Bring Forward, Send Backward, Send to Back, in menu order.
std::span<const ArrangeCommand> arrangeCommands();

}  // namespace pelmora
