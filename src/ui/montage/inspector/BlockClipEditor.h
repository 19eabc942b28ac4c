#pragma once
// The inspector's "block" tab of a ready-made animated block: its texts field by field (while
// at most one clip is selected), its accent colour, its picture (for the kinds that show one)
// and its look among the kinds that share its fields. Every change reaches every selected
// block through the editor's block edits.

#include <filesystem>
#include <vector>

#include "model/BlockContent.h"
#include "model/Clip.h"
#include "ui/montage/inspector/InspectorEditors.h"

class QAbstractButton;
class QLabel;

namespace pelmora {

class Chip;
class ColorWell;
class GrowingTextField;
class ProjectEditor;

class BlockClipEditor : public InspectorEditor {
    Q_OBJECT

public:
    static constexpr const char* pictureFailed = "This picture can't be opened";
    static constexpr const char* note =
        "It builds itself, holds, then leaves. Drag the end of its clip to keep it longer.";

    BlockClipEditor(ProjectEditor& editor, const Clip& clip, QWidget* parent = nullptr);

    void refresh(const Clip& clip) override;

    // The kinds of the clip's look family: same group, same fields in the same order.
    static std::vector<BlockKind> lookFamily(BlockKind kind);
    // The kinds that show a picture.
    static bool takesPicture(BlockKind kind);

    // Asks for a picture, then uses it.
    void choosePicture();
    // The chosen file imported into the library and set on every selected block when it is a
    // picture; else the error toast.
    void usePictureFile(const std::filesystem::path& file);

    const std::vector<GrowingTextField*>& fields() const { return fields_; }
    const std::vector<QLabel*>& fieldLabels() const { return labels_; }
    ColorWell* colourWell() const { return well_; }
    QAbstractButton* ownColourButton() const { return ownColour_; }
    QAbstractButton* pictureButton() const { return picture_; }
    QAbstractButton* removeButton() const { return remove_; }
    const std::vector<Chip*>& lookChips() const { return chips_; }
    QWidget* lookSection() const { return lookSection_; }

private:
    void showContent(const BlockContent& block);

    ProjectEditor& editor_;
    Clip clip_;
    bool filling_ = false;
    std::vector<BlockField> fieldKeys_;
    std::vector<GrowingTextField*> fields_;
    std::vector<QLabel*> labels_;
    QWidget* fieldsBox_ = nullptr;
    ColorWell* well_ = nullptr;
    QAbstractButton* ownColour_ = nullptr;
    QWidget* pictureRow_ = nullptr;
    QAbstractButton* picture_ = nullptr;
    QAbstractButton* remove_ = nullptr;
    QWidget* lookSection_ = nullptr;
    std::vector<BlockKind> family_;
    std::vector<Chip*> chips_;
};

}  // namespace pelmora
