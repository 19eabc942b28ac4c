#pragma once
// The inline field of one caption word: a borderless one-line field on a faint rounded fill.
// Return commits the typed text (blanks trimmed at both ends) when it differs from the word;
// leaving the field keeps the typed text in the field only. While the field has no focus it
// follows its word, so a field whose position now holds another word (after a word was
// removed, or an undo) never commits onto it the text of the word that was there before.

#include <functional>
#include <string>

#include <QLineEdit>

namespace pelmora {

class WordField : public QLineEdit {
    Q_OBJECT

public:
    WordField(const std::string& text, std::function<void(const std::string&)> onCommit,
              QWidget* parent = nullptr);

    // The word as stored now; the field shows it unless it has the focus.
    void setWord(const std::string& text);
    const std::string& word() const { return text_; }
    // Return: commits when the typed text differs from the word.
    void submit();
    // Blanks (spaces and tabs) off both ends, line breaks kept.
    static std::string trimBlanks(const std::string& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string text_;
    std::function<void(const std::string&)> onCommit_;
};

}  // namespace pelmora
