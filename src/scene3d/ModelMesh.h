#pragma once
// The walk over a model file's nodes that flattens them into one mesh.

#include <filesystem>

#include "platform/models/ModelFile.h"
#include "scene3d/MeshData.h"

namespace pelmora {

// Appends the node's mesh, placed by parent · local, then visits its children.
void visitModelObject(const ModelNode& node, MeshData& mesh, const Matrix4& parent);
// The node's mesh in world space: one part per submesh with the file's material values.
MeshData extractModelMesh(const ModelMesh& source, const Matrix4& world);
// MeshData::loadModel with what the model names read from `companions` in place of its own
// folder (a model of the media library keeps them in a folder of its own); its own folder when
// `companions` is empty.
MeshData loadModelWithCompanions(const std::filesystem::path& file,
                                 const std::filesystem::path& companions);

}  // namespace pelmora
