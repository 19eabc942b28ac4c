#pragma once
// The Create window's shelf for opening a file: its button chooses a picture, a movie or a
// Photoshop file as File › Open File… does; a picture dropped on it opens as a photo in the
// photo editor, a movie as a montage project. Anything else dropped (several files, a folder,
// another kind of file) shows an error toast and opens nothing.

#include <filesystem>
#include <string_view>
#include <vector>

#include <QWidget>

class QAbstractButton;

namespace pelmora {

class AppModel;

class OpenFileShelf : public QWidget {
    Q_OBJECT

public:
    static constexpr std::string_view hint =
        "Open a picture, a video or a Photoshop file as a new project.";
    static constexpr std::string_view dropHint = "Or drop a picture or a video here.";
    static constexpr std::string_view severalFilesMessage = "Drop one file at a time";
    // Followed by the file's name in quotes, before them.
    static constexpr std::string_view folderMessage = " is a folder, not a picture or a video";
    static constexpr std::string_view otherFileMessage = " isn't a picture or a video";

    explicit OpenFileShelf(AppModel& app, QWidget* parent = nullptr);

    QAbstractButton* chooseButton() const { return choose_; }
    // Whether a drag is over the shelf now.
    bool isTargeted() const { return targeted_; }

    // Opens what was dropped: one picture or one movie; false with the error toast otherwise.
    static bool openDropped(const std::vector<std::filesystem::path>& files, AppModel& app);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool targeted);

    AppModel& app_;
    QAbstractButton* choose_;
    bool targeted_ = false;
};

}  // namespace pelmora
