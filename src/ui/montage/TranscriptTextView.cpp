/*
 * Turns transcript paragraphs into one rich-text document and lets the user click a stamp to seek
 * or search the text. New state enters through `update`, which keeps the seek action and hands the
 * paragraphs to `makeText` when their fingerprint differs from the one last shown. A click travels
 * back the other way: the browser reports the anchor, `handleLink` reads the seconds out of it and
 * calls the kept action. The find bar holds no position of its own; it searches from the browser's
 * text cursor and leaves each match selected there.
 */
#include "ui/montage/TranscriptTextView.h"

#include <charconv>
#include <cmath>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "model/Hashing.h"
#include "platform/core/DecimalText.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

// `makeLink` writes this prefix and `handleLink` tests for it and cuts it off, so both have to use
// the same one.
constexpr std::string_view linkScheme = "pltime:";

const QColor& stampCyan() {
    static const QColor colour = QColor::fromRgbF(0.133f, 0.827f, 0.933f);
    return colour;
}
const QColor& stampGrey() {
    static const QColor colour = QColor::fromRgbF(0.42f, 0.46f, 0.6f);
    return colour;
}
const QColor& transcriptBright() {
    static const QColor colour = QColor::fromRgbF(0.93f, 0.95f, 1.0f);
    return colour;
}

// A small symbol button of the find bar.
class FindBarButton : public QAbstractButton {
public:
    FindBarButton(std::string symbol, const QString& help, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)) {
        setToolTip(help);
        setAccessibleName(help);
        setCursor(Qt::PointingHandCursor);
        // A click leaves the keyboard focus in the search field, so Return and Escape go on
        // working after the mouse was used.
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(whiteAt(0.08));
            p.drawRoundedRect(QRectF(rect()), 5, 5);
        }
        drawSymbol(p, symbol_, QRectF(rect()).adjusted(4, 4, -4, -4), Theme::textSecondary());
    }

private:
    std::string symbol_;
};

}  // namespace

// --- Browser -----------------------------------------------------------------------------------

TranscriptBrowser::TranscriptBrowser(QWidget* parent) : QTextBrowser(parent) {
    setObjectName("transcriptText");
    // Clicks still arrive as `anchorClicked`, but the browser does not follow them. Otherwise it
    // would try to load "pltime:12.5" as a new source in place of the transcript.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                            Qt::LinksAccessibleByMouse);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet("QTextBrowser { background: transparent; }");
    document()->setDocumentMargin(TranscriptTextView::inset);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, transcriptBright());
    palette.setColor(QPalette::Link, stampCyan());
    palette.setColor(QPalette::Highlight, withAlpha(Theme::blue(), 0.55));
    palette.setColor(QPalette::HighlightedText, transcriptBright());
    setPalette(palette);
}

// --- Find bar ----------------------------------------------------------------------------------

TranscriptFindBar::TranscriptFindBar(QTextBrowser& text, QWidget* parent)
    : QWidget(parent), text_(text) {
    setObjectName("transcriptFindBar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText("Find");
    field_->setClearButtonEnabled(true);
    field_->setFont(Theme::body());
    // The filter sees the field's keys before the line edit does, which is how `eventFilter` can
    // claim Return and Escape.
    field_->installEventFilter(this);
    row->addWidget(field_, 1);
    previous_ = new FindBarButton("chevron.left", "Previous match (Shift+Return)", this);
    next_ = new FindBarButton("chevron.right", "Next match (Return)", this);
    done_ = new FindBarButton("xmark", "Done (Escape)", this);
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addWidget(done_);
    // `textEdited` reports the user's edits only; text set from code with `setText` starts no
    // search.
    connect(field_, &QLineEdit::textEdited, this, [this] { findAsTyped(); });
    connect(previous_, &QAbstractButton::clicked, this, [this] { find(true); });
    connect(next_, &QAbstractButton::clicked, this, [this] { find(false); });
    connect(done_, &QAbstractButton::clicked, this, [this] {
        hide();
        text_.setFocus();
    });
    // An explicit hide keeps the bar closed when the parent is shown, until `open` shows it.
    hide();
}

void TranscriptFindBar::open() {
    show();
    field_->setFocus();
    // With the old text selected, typing replaces it, while Return searches for it again.
    field_->selectAll();
}

void TranscriptFindBar::markFound(bool found) {
    found_ = found;
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Text, found ? Theme::textPrimary() : Theme::red());
    field_->setPalette(palette);
}

// The search ignores case, as no flag asks otherwise. It starts at the selection's end going
// forward and at its start going backwards, so repeated calls step from match to match. In "ab
// ab", searching "ab" from the start selects 0 to 2, then 3 to 5, then wraps to 0 to 2. A failed
// search leaves the selection alone.
void TranscriptFindBar::find(bool backwards) {
    const QString needle = field_->text();
    if (needle.isEmpty()) {
        // An empty field takes back the red of an earlier miss and does not move the selection.
        markFound(true);
        return;
    }
    const QTextDocument::FindFlags flags =
        backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor found = text_.document()->find(needle, text_.textCursor(), flags);
    if (found.isNull()) {
        // Around the end: from the other end of the text.
        QTextCursor from(text_.document());
        if (backwards) from.movePosition(QTextCursor::End);
        found = text_.document()->find(needle, from, flags);
    }
    // A null cursor here means that the second search, from the far end, found nothing either.
    markFound(!found.isNull());
    if (!found.isNull()) {
        // The match becomes the selection, which is also where the next call starts from.
        text_.setTextCursor(found);
        text_.ensureCursorVisible();
    }
}

void TranscriptFindBar::findAsTyped() {
    // From the start of the current match, so that typing on extends it in place.
    QTextCursor cursor = text_.textCursor();
    // Collapses the selection to its start. If "tra" is selected at 10 to 13 and the user types an
    // "n", a search from 13 would pass over this word; from 10 it selects 10 to 14.
    cursor.setPosition(cursor.selectionStart());
    text_.setTextCursor(cursor);
    find(false);
}

bool TranscriptFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::ShortcutOverride) {
        // Escape and Return belong to the bar, not to the sheet's shortcuts.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Accepting the override makes Qt deliver the key as an ordinary key press, which the
            // second branch then handles, instead of firing a matching shortcut.
            event->accept();
            return true;
        }
    }
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            hide();
            text_.setFocus();
            return true;
        }
        // Key_Enter is the one on the keypad; both keys search, and Shift turns the direction.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            find(key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TranscriptFindBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), whiteAt(0.03));
    Theme::drawEdgeLine(p, QRectF(rect()), Theme::Edge::bottom);
}

// --- Text view ---------------------------------------------------------------------------------

TranscriptTextView::TranscriptTextView(QWidget* parent) : QWidget(parent) {
    setObjectName("transcriptTextView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The browser has to exist first, because the bar is built with a reference to it and keeps
    // that for its lifetime.
    browser_ = new TranscriptBrowser(this);
    findBar_ = new TranscriptFindBar(*browser_, this);
    column->addWidget(findBar_);
    column->addWidget(browser_, 1);
    connect(browser_, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { handleLink(url.toString(QUrl::FullyEncoded)); });
}

void TranscriptTextView::showFindBar() {
    browser_->setFocus();
    findBar_->open();
}

// `to_chars` ignores the locale, so the decimal sign is a point everywhere. 3 gives "3" and
// becomes "pltime:3.0"; 12.5 stays as it is. The "n" in the searched set keeps ".0" off "nan" and
// "inf", and the "e" keeps it off exponents such as "1e+20".
QString TranscriptTextView::makeLink(double seconds) {
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, seconds);
    std::string text(digits, written.ptr);
    // Written as a double is: a whole number keeps its ".0".
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return QString::fromStdString(std::string(linkScheme) + text);
}

bool TranscriptTextView::handleLink(const QString& href) {
    const std::string text = href.toStdString();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. "pltime:12.5" passes and leaves "12.5" to parse.
    if (text.rfind(linkScheme, 0) != 0) return false;
    // Only finite decimal text: "pltime:abc", "pltime:nan" and "pltime:inf" are no times.
    const std::optional<double> seconds = DecimalText::parseStrict(text.substr(linkScheme.size()));
    if (!seconds || !std::isfinite(*seconds)) return false;
    if (onSeek_) onSeek_(*seconds);
    return true;
}

// Covers whatever `makeText` draws from. An input added there must be combined here too, or
// `update` would take the changed text for the old one. Of the seek action only its presence
// counts, since that decides between links and plain stamps.
std::uint64_t TranscriptTextView::fingerprint(
    const std::vector<TranscriptText::Paragraph>& paragraphs, bool showsTimes, bool seekable) {
    Hasher h;
    h.combine(static_cast<std::uint64_t>(paragraphs.size()));
    for (const TranscriptText::Paragraph& paragraph : paragraphs) {
        h.combine(paragraph.start);
        h.combine(paragraph.end);
        h.combine(std::string_view(paragraph.text));
    }
    h.combine(showsTimes);
    h.combine(seekable);
    // 0 is what the view holds before its first text.
    return h.finalize() == 0 ? 1 : h.finalize();
}

void TranscriptTextView::update(std::vector<TranscriptText::Paragraph> paragraphs, bool showsTimes,
                                Seek onSeek) {
    // Read before the move on the next line, after which `onSeek` no longer tells whether it held
    // an action.
    const bool seekable = static_cast<bool>(onSeek);
    // Stored ahead of the early return, so links in unchanged text call the newest action.
    onSeek_ = std::move(onSeek);
    const std::uint64_t print = fingerprint(paragraphs, showsTimes, seekable);
    // `shown_` starts at 0, which no fingerprint returns, so the first call builds the text even
    // for an empty list.
    if (print == shown_) return;
    shown_ = print;
    ++rebuilds_;
    makeText(*browser_->document(), paragraphs, showsTimes, seekable);
}

void TranscriptTextView::makeText(QTextDocument& document,
                                  const std::vector<TranscriptText::Paragraph>& paragraphs,
                                  bool showsTimes, bool seekable) {
    // One choice for the whole text, taken from the last paragraph's end, so that all stamps share
    // a form and a column. An end of 3599.9 gives the 58 wide column, 3600 the 74 wide one.
    const bool hours = !paragraphs.empty() && paragraphs.back().end >= 3600;
    const double indent = hours ? hoursIndent : minutesIndent;

    QTextBlockFormat block;
    block.setBottomMargin(paragraphSpacing);
    block.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    if (showsTimes) {
        // The first line starts at the edge, the wrapped ones under the text.
        block.setLeftMargin(indent);
        block.setTextIndent(-indent);
        // The tab stop uses the same indent as the margin, so the text after the stamp begins
        // where the wrapped lines do.
        block.setTabPositions({QTextOption::Tab(indent, QTextOption::LeftTab)});
    }
    QTextCharFormat body;
    body.setFont(makeInterfaceFont(bodySize));
    body.setForeground(transcriptBright());
    QTextCharFormat stamp;
    stamp.setFont(makeFixedDigitsFont(stampSize, QFont::Medium));
    stamp.setForeground(seekable ? stampCyan() : stampGrey());
    stamp.setFontUnderline(false);

    document.clear();
    QTextCursor cursor(&document);
    // Groups the insertions into one edit, so the document reports a single change at the end and
    // not one per paragraph.
    cursor.beginEditBlock();
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const TranscriptText::Paragraph& paragraph = paragraphs[i];
        // A cleared document still has one empty block. The first paragraph takes that one over;
        // inserting a block for it would leave a blank line on top.
        if (i == 0)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block, body);
        if (showsTimes) {
            // A copy for each paragraph, since the anchor differs; `stamp` itself stays without a
            // link.
            QTextCharFormat time = stamp;
            if (seekable) {
                time.setAnchor(true);
                // The link carries the exact start, independent of how the visible stamp writes
                // it.
                time.setAnchorHref(makeLink(paragraph.start));
            }
            cursor.insertText(QString::fromStdString(TranscriptText::makeStamp(hours, paragraph.start)),
                              time);
            // The tab has the body format, so the clickable anchor ends with the stamp.
            cursor.insertText(QStringLiteral("\t"), body);
        }
        cursor.insertText(QString::fromStdString(paragraph.text), body);
    }
    cursor.endEditBlock();
}

// --- Finder ------------------------------------------------------------------------------------

void TranscriptFinder::show() {
    // The QPointer turns null when the view is destroyed, so the finder may outlive it and then
    // does nothing.
    if (!textView) return;
    textView->showFindBar();
}

}  // namespace pelmora
