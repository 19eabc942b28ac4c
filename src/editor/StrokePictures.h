#pragma once
// The hidden pictures an editor's painting strokes stored in the media library this session.
// Each stroke stores a new picture and the one it replaces stays for undo; once nothing refers
// to a picture any more (not the project, its undo and redo entries, an open gesture, the last
// project written to disk, nor the clipboard), its file is deleted, so the library grows with
// the undo history, not with every stroke, and closing leaves only the pictures shown. A child
// of the editor, made on first use; main thread only.

#include <set>

#include <QObject>

#include "model/Project.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

class StrokePictures : public QObject {
    Q_OBJECT

public:
    static StrokePictures& of(ProjectEditor& editor);
    // The editor's, when a stroke made it.
    static StrokePictures* find(ProjectEditor& editor);

    // A picture a stroke of this session stored.
    void adopt(const Uuid& assetID);
    // The project as it now is on disk: what it refers to stays.
    void written(const Project& project);
    // Deletes the adopted pictures nothing refers to; answers how many went.
    std::size_t dropUnused();
    const std::set<Uuid>& adopted() const { return adopted_; }

private:
    explicit StrokePictures(ProjectEditor& editor);

    ProjectEditor& editor_;
    std::set<Uuid> adopted_;
    std::set<Uuid> written_;
};

// Every picture (image, original, cut-out mask, layer mask, block picture, 3D source) that the
// project's pages, clips and scenes refer to, added to `into`.
void collectPictureIDs(const Project& project, std::set<Uuid>& into);

}  // namespace pelmora
