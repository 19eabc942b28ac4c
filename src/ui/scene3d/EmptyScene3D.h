#pragma once
// What the viewport shows while the current scene has nothing in it (or there is none): a
// title, two lines, and three quick starts that each add one ready-made object.

#include <vector>

#include <QWidget>

namespace pelmora {

class ProjectEditor;
class QuietButton;

class EmptyScene3D : public QWidget {
    Q_OBJECT

public:
    static constexpr double corner = 16;
    static constexpr int padding = 24;
    static constexpr int spacing = 12;
    static constexpr std::string_view textFont = "Avenir Next Heavy";

    struct QuickStart {
        const char* title;
        const char* symbol;
    };
    static const std::vector<QuickStart>& quickStarts();

    explicit EmptyScene3D(ProjectEditor& editor, QWidget* parent = nullptr);
    // The quick starts' buttons in the order of quickStarts().
    const std::vector<QuietButton*>& buttons() const { return buttons_; }
    // Adds the quick start's object (0 crown, 1 text, 2 cube).
    void runQuickStart(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProjectEditor& editor_;
    std::vector<QuietButton*> buttons_;
};

}  // namespace pelmora
