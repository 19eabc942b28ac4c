#pragma once
// The transcript sheet's text: read-only, selectable paragraphs, each led by its time stamp in a
// column of its own (a hanging indent, so wrapped lines line up with the text). When the sheet
// can seek, the stamps are "pltime:<seconds>" links that hand their time to the seek action.
// The text is rebuilt only when what it shows changes (its fingerprint), so the selection and
// the scroll position survive the sheet's other updates. A find bar searches it;
// `TranscriptFinder` opens that bar from the sheet's button and Ctrl+F.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QPointer>
#include <QTextBrowser>
#include <QWidget>

#include "sound/TranscriptText.h"

class QAbstractButton;
class QLineEdit;
class QTextDocument;

namespace pelmora {

// The text itself: a browser that opens no link on its own.
class TranscriptBrowser : public QTextBrowser {
    Q_OBJECT

public:
    explicit TranscriptBrowser(QWidget* parent = nullptr);
};

// Finds text in the transcript: a field with previous, next and done; typing finds as it goes,
// Return finds the next match, Shift+Return the one before, Escape closes the bar.
class TranscriptFindBar : public QWidget {
    Q_OBJECT

public:
    TranscriptFindBar(QTextBrowser& text, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }
    QAbstractButton* previousButton() const { return previous_; }
    QAbstractButton* nextButton() const { return next_; }
    QAbstractButton* doneButton() const { return done_; }
    // Whether the last search found its text (an empty field counts as found).
    bool found() const { return found_; }
    // Shows the bar with the field focused and its text selected.
    void open();
    // Finds the field's text after (or before) the selection, wrapping around.
    void find(bool backwards);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void findAsTyped();
    void markFound(bool found);

    QTextBrowser& text_;
    QLineEdit* field_;
    QAbstractButton* previous_;
    QAbstractButton* next_;
    QAbstractButton* done_;
    bool found_ = true;
};

class TranscriptTextView : public QWidget {
    Q_OBJECT

public:
    using Seek = std::function<void(double seconds)>;

    // The time column with hours, and without.
    static constexpr double hoursIndent = 74;
    static constexpr double minutesIndent = 58;
    static constexpr double paragraphSpacing = 12;
    static constexpr double lineSpacing = 3;
    static constexpr double inset = 16;
    static constexpr double bodySize = 14;
    static constexpr double stampSize = 12;

    explicit TranscriptTextView(QWidget* parent = nullptr);

    // Passes the sheet's state on: the seek action always, the text only when the paragraphs,
    // the times or the seekability changed.
    void update(std::vector<TranscriptText::Paragraph> paragraphs, bool showsTimes, Seek onSeek);
    // Replaces the document's content with the paragraphs: stamps (links when seekable) in
    // the time column, then a tab and the text.
    static void makeText(QTextDocument& document,
                         const std::vector<TranscriptText::Paragraph>& paragraphs, bool showsTimes,
                         bool seekable);
    // The fingerprint of what the text shows.
    static std::uint64_t fingerprint(const std::vector<TranscriptText::Paragraph>& paragraphs,
                                     bool showsTimes, bool seekable);
    // "pltime:" and the shortest text that reads back as the same double ("pltime:3.0").
    static QString makeLink(double seconds);
    // A clicked link: a "pltime:" link whose rest is a finite number goes to the seek action
    // (true, also without one); anything else is left alone (false).
    bool handleLink(const QString& href);

    TranscriptBrowser* browser() const { return browser_; }
    TranscriptFindBar* findBar() const { return findBar_; }
    // How many times the text was rebuilt.
    int rebuilds() const { return rebuilds_; }
    // Focuses the text and opens the find bar.
    void showFindBar();

private:
    TranscriptBrowser* browser_;
    TranscriptFindBar* findBar_;
    Seek onSeek_;
    std::uint64_t shown_ = 0;
    int rebuilds_ = 0;
};

// Opens the find bar of the sheet's text view, while there is one.
class TranscriptFinder {
public:
    QPointer<TranscriptTextView> textView;
    void show();
};

}  // namespace pelmora
