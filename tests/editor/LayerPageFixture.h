/*
 * Tests compose layers as plain values here: builders make a box, a group or image content, and
 * small modifiers return a changed copy, so calls can be nested before any editor exists. openPage
 * then puts the finished list, lowest layer first, on the first design of a new project and opens
 * it. The lookups read the editor's current design afterwards.
 */
#pragma once
// An editor on one page of a chosen size holding the layers a test builds.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/EditorFixture.h"

namespace pelmora::testing {

class LayerPageTest : public EditorTest {
protected:
    ProjectEditor& openPage(Size size, std::vector<Layer> layers = {}) {
        Project project = makeProject();
        Design& page = project.designs.mutableAt(0);
        page.size = size;
        page.layers = std::move(layers);
        return open(std::move(project));
    }
    static Layer box(const std::string& name, Rect frame) {
        Layer layer;
        layer.name = name;
        layer.content = LayerContent::shape(ShapeContent(ShapeKind::rectangle));
        layer.frame = frame;
        return layer;
    }
    // Image content showing the whole of the asset.
    static LayerContent imageOf(const Uuid& assetID) {
        ImageContent image;
        image.assetID = assetID;
        return LayerContent::image(image);
    }
    static Layer group(const std::string& name) {
        Layer layer;
        layer.name = name;
        layer.content = LayerContent::group(GroupContent{});
        return layer;
    }
    // The link is by id, so the page must be given this same group value or a copy of it; another
    // group of the same name would not be the parent.
    static Layer in(Layer layer, const Layer& parent) {
        layer.parentID = parent.id;
        return layer;
    }
    static Layer clipped(Layer layer) {
        layer.clipped = true;
        return layer;
    }
    static Layer locked(Layer layer) {
        layer.isLocked = true;
        return layer;
    }
    static const Layer& at(const ProjectEditor& editor, std::size_t index) {
        return editor.getCurrentDesign().layers[index];
    }
    // Returns a copy, which stays as a snapshot while later edits change the page. The lowest
    // layer of that name wins; a missing name fails the test but lets it run on with a default
    // layer.
    static Layer find(const ProjectEditor& editor, const std::string& name) {
        for (const Layer& layer : editor.getCurrentDesign().layers)
            if (layer.name == name) return layer;
        ADD_FAILURE() << "no layer " << name;
        return {};
    }
    static std::vector<std::string> names(const ProjectEditor& editor) {
        std::vector<std::string> out;
        for (const Layer& layer : editor.getCurrentDesign().layers) out.push_back(layer.name);
        return out;
    }
    // The operation left exactly one entry of that name, and undoing it restores the project.
    static void expectOneEntryUndone(ProjectEditor& editor, const Project& before,
                                     const std::string& name) {
        // Compares the whole list, so earlier entries must have been undone before the call. A
        // mismatch leaves this helper before the undo.
        ASSERT_EQ(editor.getHistory().applied, std::vector<std::string>{name});
        editor.undo();
        EXPECT_EQ(editor.getProject(), before);
    }
};

}  // namespace pelmora::testing
