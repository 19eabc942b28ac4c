#pragma once
// The photo editor's prompt box for one AI mode ("magic", "background" or "video"): a title, a
// multi-line field that grows from two to five lines, for "video" the model picker with each
// model's price, and the send button ("Generate", or "Animate" for video). The panel holds the
// text and the model; the box shows them and reports each change.

#include <functional>
#include <string>

#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace pelmora {

class GenerationCenter;
class PrimaryButton;

class ImageEditPromptBox : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(std::string)> promptChanged;
        std::function<void(std::string)> modelChanged;
        std::function<void()> submit;
    };

    ImageEditPromptBox(const std::string& mode, const std::string& prompt,
                       const std::string& videoModel, const GenerationCenter& prices,
                       Callbacks callbacks, QWidget* parent = nullptr);

    // The box's title, placeholder and button label for a mode.
    static QString titleFor(const std::string& mode);
    static QString placeholderFor(const std::string& mode);
    // The prompt trimmed of all white space at both ends (line breaks included).
    static std::string trimPrompt(const std::string& prompt);
    // Whether the button sends: a prompt with text, or any prompt for "video".
    static bool canSend(const std::string& mode, const std::string& prompt);

    void setPrompt(const std::string& prompt);
    QPlainTextEdit* field() const { return field_; }
    QComboBox* modelPicker() const { return models_; }
    PrimaryButton* sendButton() const { return send_; }
    QLabel* titleLabel() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fitField();
    void follow();

    std::string mode_;
    Callbacks callbacks_;
    QLabel* title_;
    QPlainTextEdit* field_;
    QComboBox* models_ = nullptr;
    PrimaryButton* send_;
};

}  // namespace pelmora
