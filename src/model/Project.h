#pragma once
// The whole document: its pages, its timeline, the workspace it opens in, its dates and
// palette, and optionally its 3D scenes and the text of a social post.

#include <optional>
#include <string>
#include <vector>

#include "model/CanvasFormat.h"
#include "model/CowVector.h"
#include "model/Date.h"
#include "model/Design.h"
#include "model/JsonRecord.h"
#include "model/RGBA.h"
#include "model/Scene3D.h"
#include "model/SocialPost.h"
#include "model/Timeline.h"
#include "model/Uuid.h"
#include "model/Workspace.h"

namespace pelmora {

struct Project {
    Uuid id = Uuid::random();  // also the name of the project's files
    std::string name;
    CanvasFormat format;
    CowVector<Design> designs;  // page order
    Timeline timeline = Timeline::makeDefault();
    Workspace workspace = Workspace::design;
    Date createdAt = Date::now();
    Date updatedAt = Date::now();  // set by the store when it saves
    std::vector<RGBA> palette;
    std::optional<std::vector<Scene3D>> scenes;
    std::optional<SocialPost> social;

    // A new project with one empty page of the format's size: black and opening in the
    // montage for video formats, white and opening in the design workspace otherwise. Without
    // a name it is called "Untitled " and the format's name.
    static Project create(const CanvasFormat& format,
                          const std::optional<std::string>& name = std::nullopt);

    // A copy of the first scene with the id.
    std::optional<Scene3D> findScene(const Uuid& sceneID) const;

    // Member by member, both dates included: the editor tells with it whether an edit changed
    // anything.
    bool operator==(const Project&) const = default;
    bool isEqual(const Project& other) const { return *this == other; }
};
PELMORA_RECORD(Project)

}  // namespace pelmora
