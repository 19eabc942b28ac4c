#pragma once
// The elements panel's AI sticker: the search text becomes a picture on a clear background,
// kept in the library as one of the user's elements and placed on the current page.
//
// The job is not cancelled when the panel goes away: the controller outlives the panel (it is
// owned by the application model and released when its last job ends), and the picture lands
// only in the editor that is still the application's open one; otherwise it stays in the
// library and nothing more happens.

#include <string>
#include <string_view>

#include <QObject>

namespace pelmora {

class AppModel;
class ProjectEditor;

class AISticker : public QObject {
    Q_OBJECT

public:
    static constexpr std::string_view modelID = "gpt-image-2";
    static constexpr std::string_view aspect = "1:1";
    static constexpr std::string_view promptSuffix =
        ", sticker illustration, vibrant, clean vector style, centered";
    static constexpr std::string_view createdToast = "Sticker created \xE2\x9C\xA6";
    static constexpr std::string_view sharedToast =
        "Sticker created and shared with the community \xE2\x9C\xA6";
    static constexpr std::string_view help =
        "Creates an AI sticker on a clear background. It joins your elements (and the community "
        "if sharing is on).";

    AISticker(AppModel& app, ProjectEditor& editor);

    // The prompt of a search text: trimmed of spaces and tabs, then the suffix.
    static std::string promptFor(std::string_view query);
    // The sticker button's label for the text as typed.
    static std::string buttonLabel(std::string_view query);

    // Starts a sticker of the text; false (and nothing sent) when it is blank.
    bool make(std::string_view query);
    // A sticker is being made.
    bool isGenerating() const { return running_ > 0; }
    // The panel is going: the controller goes too once its jobs have ended.
    void release();

signals:
    void generatingChanged();

private:
    void jobEnded();

    AppModel& app_;
    ProjectEditor& editor_;
    int running_ = 0;
    bool released_ = false;
};

}  // namespace pelmora
