/*
 * Lays out the transcript sheet and keeps its widgets in step with a TranscriptSheetModel, which
 * holds the state. Controls call the model; its changed signal, like the app's editorChanged,
 * leads to refresh, which reads the model again and sets the widgets from it. The model is started
 * when the sheet is shown and told to disappear when the sheet is destroyed. The small classes at
 * the top are the sheet's own painted labels, buttons and panel.
 */
#include "ui/montage/TranscriptSheet.h"

#include <cmath>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "sound/TranscriberLocales.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

using Scope = TranscriptSheetModel::Scope;
using SaveFormat = TranscriptSheetModel::SaveFormat;

// The view may lack a terminating zero, so its length is given explicitly.
QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The heading: the quote symbol and "Transcript".
class TranscriptHeading : public QWidget {
public:
    explicit TranscriptHeading(QWidget* parent) : QWidget(parent) {
        // The font must be set before the size is measured, because the widget's fixed size comes
        // from its metrics. A text 90.3 wide gives ceil(18 + 6 + 90.3) + 2 = 117.
        font_ = makeInterfaceFont(18, QFont::DemiBold);
        setAccessibleName("Transcript");
        const QFontMetricsF m(font_);
        setFixedSize(static_cast<int>(std::ceil(symbolSide + 6 + m.horizontalAdvance("Transcript"))) + 2,
                     static_cast<int>(std::ceil(m.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawSymbol(p, "text.quote", QRectF(0, (height() - symbolSide) / 2, symbolSide, symbolSide),
                   Theme::textPrimary());
        p.setFont(font_);
        p.setPen(Theme::textPrimary());
        p.drawText(QRectF(symbolSide + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                   "Transcript");
    }

private:
    static constexpr double symbolSide = 18;
    QFont font_;
};

// One line of text shortened in the middle when it is too long.
class MiddleElidedLabel : public QLabel {
public:
    explicit MiddleElidedLabel(QWidget* parent) : QLabel(parent) {
        setFont(Theme::body());
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, Theme::textSecondary());
        setPalette(palette);
        // With the Ignored policy a long title asks for no width of its own, so it cannot push the
        // language picker and the close button out of the fixed-size sheet. It takes what is left
        // over, down to 40 pixels.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(40);
    }

protected:
    // Replaces QLabel's painting, which would cut off a long text instead of shortening it. The
    // text is elided at each paint, so text() still returns the full title.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideMiddle, width()));
    }
};

// A plain symbol button of the header and toolbar.
class SheetSymbolButton : public QAbstractButton {
public:
    SheetSymbolButton(std::string symbol, const QString& help, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)) {
        // The button shows no text, so the help string serves as its accessible name too.
        setToolTip(help);
        setAccessibleName(help);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(26, 26);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isEnabled() && underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(whiteAt(0.08));
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        const QColor colour = isEnabled() ? Theme::textSecondary() : withAlpha(Theme::textSecondary(), 0.35);
        // Insetting the 26-pixel square by 5 on each side leaves 16 by 16 for the symbol.
        drawSymbol(p, symbol_, QRectF(rect()).adjusted(5, 5, -5, -5), colour);
    }

private:
    std::string symbol_;
};

// A footer button: a symbol and a title on a faint capsule, or on the light gradient for the
// main action; dimmed while disabled.
class FooterButton : public QAbstractButton {
public:
    FooterButton(const QString& title, std::string symbol, bool primary, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)), primary_(primary) {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(Theme::bodyMedium());
        // The width is the text, 14 of padding at either end, a 14-pixel symbol and a gap of 6. A
        // text 80 wide gives 80 + 28 + 14 + 6 = 128. These numbers must match the ones in
        // paintEvent.
        return {static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 2 * 14 + 14 + 6, 30};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The opacity applies to everything painted after it, so fill, symbol and text dim
        // together.
        p.setOpacity(isEnabled() ? 1.0 : 0.4);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Half the height as radius turns the rectangle into a capsule: at height 30 the box is 29
        // high and the radius 14.5.
        const double radius = box.height() / 2;
        QColor ink = Theme::textPrimary();
        if (primary_) {
            QLinearGradient fill(box.topLeft(), box.bottomLeft());
            fill.setColorAt(0, Qt::white);
            fill.setColorAt(1, QColor::fromRgbF(0.8f, 0.88f, 1.0f));
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(box, radius, radius);
            // Dark ink replaces the light theme colour because the main button's gradient is
            // nearly white.
            ink = QColor::fromRgbF(0.016f, 0.024f, 0.067f);
        } else {
            p.setPen(QPen(Theme::strokeStrong(), 1));
            p.setBrush(whiteAt(isDown() ? 0.12 : 0.07));
            p.drawRoundedRect(box, radius, radius);
        }
        const QFontMetricsF m(Theme::bodyMedium());
        const double textWidth = m.horizontalAdvance(text());
        // Symbol, gap and text are centred as one group. For a text 80 wide in a button 128 wide
        // the group is 100, so it starts at 14, and the text 20 further on, at 34. The 2 extra
        // pixels in the text's box leave room for rounding.
        const double left = (width() - (14 + 6 + textWidth)) / 2;
        drawSymbol(p, symbol_, QRectF(left, (height() - 14) / 2.0, 14, 14), ink);
        p.setFont(Theme::bodyMedium());
        p.setPen(ink);
        p.drawText(QRectF(left + 20, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text());
    }

private:
    std::string symbol_;
    bool primary_;
};

// The panel behind the text: a rounded rectangle of faint white with a hairline border.
class TranscriptPanel : public QWidget {
public:
    explicit TranscriptPanel(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-pixel border on the outermost pixels, so it is not
        // cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = makeSquircle(box, 12);
        p.fillPath(shape, whiteAt(0.04));
        p.setPen(QPen(whiteAt(0.09), 1));
        p.drawPath(shape);
    }
};

}  // namespace

// Builds the widgets once, then wires them, and calls refresh last because refresh touches nearly
// all of them. Texts, visibility and enabled states that depend on the model are left to refresh,
// so the constructor sets only what stays fixed. The text view and the scope chips are not made
// here: refreshPanel and refreshScopes create them when needed.
TranscriptSheet::TranscriptSheet(AppModel& app, const TranscriptRequest& request, QWidget* parent,
                                 TranscriptHearing hearing)
    : QWidget(parent), model_(TranscriptSheetModel::make(app, request, std::move(hearing))) {
    setObjectName("transcriptSheetContent");
    setFixedSize(sheetWidth, sheetHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new TranscriptHeading(this));
    title_ = new MiddleElidedLabel(this);
    header->addWidget(title_, 1);
    language_ = new QComboBox(this);
    language_->setObjectName("languagePicker");
    language_->setToolTip("The language spoken in the recording");
    language_->setFont(Theme::caption());
    language_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The identifier travels as item data: the picker's handler sends it to the model, and refresh
    // finds the current language by it. The visible name is for display only.
    for (const TranscriberLocale& locale : commonTranscriptionLocales)
        language_->addItem(qText(locale.name), qText(locale.identifier));
    header->addWidget(language_);
    close_ = new SheetSymbolButton("xmark", "Close", this);
    header->addWidget(close_);
    column->addLayout(header);

    // Scope picker.
    scopeRow_ = new QWidget(this);
    scopeRow_->setObjectName("scopePicker");
    scopeRow_->setToolTip(
        "Timeline: what's said in your edit, in order. Captions: what your captions say now. "
        "Whole file: all of the selected clip's recording.");
    auto* scopes = new QHBoxLayout(scopeRow_);
    scopes->setContentsMargins(0, 0, 0, 0);
    scopes->setSpacing(6);
    // This stretch stays the last item of the row; refreshScopes inserts the chips ahead of it,
    // which keeps them to the left.
    scopes->addStretch();
    column->addWidget(scopeRow_);

    // Toolbar.
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(10);
    statistics_ = makeLabel({}, makeFixedDigitsFont(12.5, QFont::Normal), Theme::textSecondary(), this);
    statistics_->setObjectName("transcriptStatistics");
    toolbar->addWidget(statistics_);
    toolbar->addStretch();
    times_ = new CheckBox("Times", this);
    times_->setFont(Theme::body());
    times_->setToolTip("Show when each paragraph is said. Copy and Save follow this.");
    toolbar->addWidget(times_);
    find_ = new SheetSymbolButton("magnifyingglass", "Find in the text (Ctrl+F)", this);
    toolbar->addWidget(find_);
    column->addLayout(toolbar);

    // Panel.
    panel_ = new TranscriptPanel(this);
    panel_->setMinimumHeight(panelMinimumHeight);
    panelStack_ = new QStackedLayout(panel_);
    statusRow_ = new QWidget(panel_);
    auto* statusLine = new QHBoxLayout(statusRow_);
    statusLine->setSpacing(8);
    statusLine->addStretch();
    statusLine->addWidget(new Spinner(16, statusRow_));
    status_ = makeLabel({}, Theme::body(), Theme::textSecondary(), statusRow_);
    statusLine->addWidget(status_);
    statusLine->addStretch();
    error_ = makeLabel({}, Theme::body(), Theme::red(), panel_);
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    error_->setContentsMargins(24, 24, 24, 24);
    textSlot_ = new QWidget(panel_);
    auto* slot = new QVBoxLayout(textSlot_);
    // The one-pixel margin leaves the panel's border uncovered by the text view.
    slot->setContentsMargins(1, 1, 1, 1);
    empty_ = makeLabel({}, Theme::body(), Theme::textSecondary(), panel_);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    // The four pages share one stack, so exactly one shows at a time, chosen in refreshPanel. The
    // casts give the list a single element type, since two of the pages are labels.
    for (QWidget* page : {statusRow_, static_cast<QWidget*>(error_), textSlot_,
                          static_cast<QWidget*>(empty_)})
        panelStack_->addWidget(page);
    column->addWidget(panel_, 1);

    hint_ = makeLabel(seekHint, Theme::caption(), Theme::textTertiary(), this);
    column->addWidget(hint_);
    readOnly_ = makeLabel(readOnlyHint, Theme::caption(), Theme::textTertiary(), this);
    readOnly_->setObjectName("transcriptReadOnlyHint");
    readOnly_->setWordWrap(true);
    column->addWidget(readOnly_);

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    addCaptions_ = new FooterButton("Add captions", "captions.bubble", false, this);
    addCaptions_->setToolTip("Captions on the timeline from this speech, one phrase at a time");
    footer->addWidget(addCaptions_);
    footer->addStretch();
    save_ = new FooterButton("Save as", "square.and.arrow.down", false, this);
    saveMenu_ = new QMenu(save_);
    saveMenu_->setObjectName("transcriptSaveMenu");
    for (SaveFormat format : {SaveFormat::text, SaveFormat::srt, SaveFormat::vtt, SaveFormat::json}) {
        QAction* row = saveMenu_->addAction(qText(TranscriptSheetModel::label(format)));
        // The format is captured by value because the loop variable is gone by the time the menu
        // is used. window() is asked for at the click, when the sheet sits in its final window.
        connect(row, &QAction::triggered, this, [this, format] { model_->save(format, window()); });
    }
    footer->addWidget(save_);
    copy_ = new FooterButton("Copy the text", "doc.on.doc", true, this);
    copy_->setToolTip(
        "The whole text on the clipboard (Ctrl+Shift+C). Select a part and press Ctrl+C for only "
        "that.");
    footer->addWidget(copy_);
    column->addLayout(footer);

    // Controls.
    connect(language_, &QComboBox::activated, this, [this](int index) {
        model_->chooseLanguage(language_->itemData(index).toString().toStdString());
    });
    connect(close_, &QAbstractButton::clicked, this, [this] { model_->close(); });
    connect(times_, &QCheckBox::toggled, this, [this](bool on) { model_->setShowsTimes(on); });
    connect(find_, &QAbstractButton::clicked, this, [this] { finder_.show(); });
    connect(addCaptions_, &QAbstractButton::clicked, this, [this] { model_->addCaptions(); });
    // popup returns at once, unlike exec. The menu opens at the button's lower left corner.
    connect(save_, &QAbstractButton::clicked, this,
            [this] { saveMenu_->popup(save_->mapToGlobal(QPoint(0, save_->height()))); });
    connect(copy_, &QAbstractButton::clicked, this, [this] { model_->copyText(); });
    auto shortcut = [this](QKeySequence keys, std::function<void()> run) {
        auto* s = new QShortcut(keys, this);
        // The keys work while the focus is in the sheet or one of its children, so they do not
        // take the same combinations from the rest of the window.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, std::move(run));
    };
    shortcut(QKeySequence::Find, [this] {
        // A shortcut bypasses the button, so its enabled state has to be checked by hand; the same
        // goes for copying below.
        if (find_->isEnabled()) finder_.show();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] {
        if (copy_->isEnabled()) model_->copyText();
    });
    shortcut(QKeySequence(Qt::Key_Escape), [this] { model_->close(); });

    connect(model_.get(), &TranscriptSheetModel::changed, this, &TranscriptSheet::refresh);
    // The wording of the read-only hint depends on whether the model has an editor, so a change of
    // editor needs a refresh even if the model itself reports nothing.
    connect(&app, &AppModel::editorChanged, this, &TranscriptSheet::refresh);
    refresh();
}

TranscriptSheet::~TranscriptSheet() {
    // The model is held by a shared pointer and may outlive the sheet, so it is told explicitly
    // that its view is going away.
    model_->disappear();
}

void TranscriptSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Starting waits for the first show, so building a sheet does not start the model. Qt can send
    // more than one show event, and each of them calls start().
    model_->start();
}

void TranscriptSheet::paintEvent(QPaintEvent*) {
    // A hairline edge sets the sheet apart from the window behind it.
    QPainter p(this);
    p.fillRect(rect(), Theme::background());
    p.setPen(QPen(Theme::strokeStrong(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// Rebuilds the chips only when the offered scopes differ from those shown; otherwise it just moves
// the selection. segments_ and shownScopes_ run in parallel, so index i means the same scope in
// both and they must change together.
void TranscriptSheet::refreshScopes() {
    const std::vector<Scope> offered = model_->scopes();
    if (!shownScopesSet_ || offered != shownScopes_) {
        shownScopes_ = offered;
        shownScopesSet_ = true;
        // A chip's own click calls chooseScope, and a refresh that follows may remove that very
        // chip, so deletion waits for the event loop.
        for (Chip* chip : segments_) chip->deleteLater();
        segments_.clear();
        auto* row = static_cast<QHBoxLayout*>(scopeRow_->layout());
        // Counting up from 0 puts the new chips in the offered order, ahead of the trailing
        // stretch and of old chips that still await deletion.
        int at = 0;
        for (Scope scope : offered) {
            auto* chip = new Chip(qText(TranscriptSheetModel::label(scope)), false,
                                  [this, scope] { model_->chooseScope(scope); }, scopeRow_);
            row->insertWidget(at++, chip);
            segments_.push_back(chip);
        }
    }
    for (std::size_t i = 0; i < segments_.size(); ++i)
        segments_[i]->setSelected(shownScopes_[i] == model_->scope());
    // A single scope leaves nothing to choose, so the row shows from two upwards.
    scopeRow_->setVisible(offered.size() >= 2);
}

// Picks the page by priority: a status first, then an error, then the paragraphs, and the empty
// message when there is none of these. With both a status and an error set, the status shows.
void TranscriptSheet::refreshPanel() {
    const TranscriptSheetModel& m = *model_;
    QWidget* page = empty_;
    if (m.status()) {
        status_->setText(QString::fromStdString(*m.status()));
        page = statusRow_;
    } else if (m.error()) {
        error_->setText(QString::fromStdString(*m.error()));
        page = error_;
    } else if (!m.paragraphs().empty()) {
        page = textSlot_;
    } else {
        empty_->setText(QString::fromStdString(TranscriptSheetModel::makeEmptyMessage(
            m.language(), m.scope() == Scope::captions)));
    }
    if (page == textSlot_) {
        // The text view is made the first time there is text to show and reused for later updates.
        // The finder has to be pointed at it, as it works on whichever view it was last given.
        if (!text_) {
            text_ = new TranscriptTextView(textSlot_);
            textSlot_->layout()->addWidget(text_);
            finder_.textView = text_;
        }
        // Stays empty when the model cannot seek, which tells the view that there is no seek to
        // offer.
        TranscriptTextView::Seek seek;
        if (m.canSeek()) {
            // The view keeps this callback, so it holds the model weakly: it does not prolong the
            // model's life, and a call after the model has gone does nothing.
            std::weak_ptr<TranscriptSheetModel> model = model_;
            seek = [model](double seconds) {
                if (const auto self = model.lock()) self->seek(seconds);
            };
        }
        text_->update(m.paragraphs(), m.showsTimes(), std::move(seek));
    } else if (text_) {
        // The text goes while the panel shows something else.
        text_->deleteLater();
        // Deletion is deferred, so both pointers are cleared right away. The next text then gets a
        // new view, and the finder keeps no pointer to the old one.
        text_ = nullptr;
        finder_.textView = nullptr;
    }
    panelStack_->setCurrentWidget(page);
}

// Sets the widgets from the model's present state and can run at any time after construction. It
// must not trigger the controls' own handlers, or showing a state would count as a change by the
// user.
void TranscriptSheet::refresh() {
    const TranscriptSheetModel& m = *model_;
    title_->setText(QString::fromStdString(m.title()));
    title_->update();

    const bool captions = m.scope() == Scope::captions;
    language_->setVisible(!captions);
    language_->setEnabled(m.ready());
    const QString wanted = QString::fromStdString(m.language());
    int index = language_->findData(wanted);
    // The added entry stays in the picker, so findData finds it next time and it is not added
    // twice. An empty language adds nothing and leaves index at -1, which shows no selection.
    if (index < 0 && !wanted.isEmpty()) {
        // A language outside the table (from the settings or the detection) is shown by name.
        language_->addItem(QString::fromStdString(Transcriber::describeLocale(m.language())), wanted);
        index = language_->count() - 1;
    }
    language_->setCurrentIndex(index);

    refreshScopes();

    // A transcript may still be there while a new status is showing; its figures are hidden until
    // the status clears.
    const bool stats = m.transcript() && !m.status();
    statistics_->setVisible(stats);
    if (stats)
        statistics_->setText(
            QString::fromStdString(TranscriptSheetModel::makeStatistics(*m.transcript(), !captions)));
    {
        // setChecked emits toggled, which would call setShowsTimes from inside the refresh. The
        // blocker lasts to the end of this small scope only.
        const QSignalBlocker quiet(times_);
        times_->setChecked(m.showsTimes());
    }
    find_->setEnabled(m.transcript().has_value());

    refreshPanel();

    // The hint needs all three: a model that can seek, visible times and some text.
    hint_->setVisible(m.canSeek() && m.showsTimes() && !m.paragraphs().empty());
    readOnly_->setText(m.editor() ? readOnlyHint : readOnlyFileHint);
    readOnly_->setVisible(!m.paragraphs().empty());
    addCaptions_->setVisible(m.offersCaptions());
    // Save and copy depend on paragraphs rather than on the transcript. The copy shortcut reads
    // this same enabled state, so it follows along.
    save_->setEnabled(!m.paragraphs().empty());
    copy_->setEnabled(!m.paragraphs().empty());
}

}  // namespace pelmora
