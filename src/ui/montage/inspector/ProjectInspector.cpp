/*
 * Builds the project column once, in the constructor, and afterwards only rewrites its texts, lit
 * chips and visible rows. Controls hand their change to the editor; its settled signal then
 * reaches follow, which reads the project again through refresh. So what the column shows comes
 * from the project, apart from a name still being typed and the last picked fill colour. The chip
 * vectors and the stat labels are addressed by position, which ties the order they are built in to
 * the order refresh uses. Every refresh and every resize ends in fitRows, which closes up the rows
 * when the panel is short.
 */
#include "ui/montage/inspector/ProjectInspector.h"

#include <cmath>

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "model/Timecode.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "state/ProjectStore.h"
#include "templates/Formats.h"
#include "ui/kit/ActionMenu.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

// The order is shared with refresh, which writes the values by index: a title moved here needs its
// value moved there.
constexpr const char* statTitles[] = {"Length", "Clips", "Tracks", "Pages"};

// The format's menu button: its label, a flexible space and the up-down chevron, on a faint
// rounded field.
class InspectorFormatButton : public QAbstractButton {
public:
    explicit InspectorFormatButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("projectFormatButton"));
        setFixedHeight(32);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {200, 32}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        p.setPen(Qt::NoPen);
        p.setBrush(whiteAt(0.06));
        p.drawRoundedRect(box, 8, 8);
        p.setPen(Theme::textPrimary());
        p.setFont(makeFixedDigitsFont(13, QFont::Medium));
        // The 28 on the right keeps the text off the chevron. On a button 200 wide the text spans
        // 10 to 172 and the chevron 180 to 190, so a long label is elided 8 before it.
        const QRectF textBox = box.adjusted(10, 0, -28, 0);
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
        drawSymbol(p, "chevron.up.chevron.down",
                   QRectF(box.right() - 10 - 10, box.center().y() - 6, 10, 12), Theme::textSecondary());
    }
};

// The header's film stack in the accent colour.
class InspectorSymbol : public QWidget {
public:
    explicit InspectorSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawSymbol(p, "film.stack", QRectF(rect()), Theme::accent());
    }
};

// The stats block's faint rounded backing.
class InspectorStatsBlock : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(whiteAt(0.035));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

QLabel* makeSectionLabel(const QString& title, QWidget* parent) {
    return makeLabel(title.toUpper(), makeInterfaceFont(11, QFont::DemiBold), Theme::textTertiary(),
                     parent);
}

// The control arrives as a child of the content widget and changes hands here: the section owns it
// from now on, together with its label.
QWidget* makeSection(const QString& title, QWidget* control, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(makeSectionLabel(title, section));
    control->setParent(section);
    column->addWidget(control);
    return section;
}

// Plain digits with no group separators: 1200 stays "1200" in any locale.
QString numberText(std::size_t n) { return QString::number(qulonglong(n)); }

}  // namespace

QWidget* ProjectInspector::make(ProjectEditor& editor, QWidget* parent) {
    return new ProjectInspector(editor, parent);
}

// Sizes are rounded to the nearest whole pixel for display only: a width of 1079.6 reads 1080, and
// the format itself is untouched.
QString ProjectInspector::formatLabel(const CanvasFormat& format) {
    return QString::fromStdString(format.getRatioLabel()) + QStringLiteral(" · ") +
           QString::number(qlonglong(std::llround(format.size.width))) + QStringLiteral(" × ") +
           QString::number(qlonglong(std::llround(format.size.height)));
}

// Counted at the timeline's own rate, so the same duration can read differently after a frame rate
// change.
QString ProjectInspector::lengthText(const Project& project) {
    return QString::fromStdString(
        formatTimecodeFrames(project.timeline.computeDuration(), project.timeline.fps));
}

// Gives the time of day alone, in local time and the system's short style, so a save from an
// earlier day shows no date. An empty result is what makes refresh hide the label.
QString ProjectInspector::savedText() const {
    const std::optional<Date> saved = editor_.getLastSaved();
    if (!saved) return {};
    // Seconds become whole milliseconds by rounding: 1.2346 s gives 1235 ms.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(
        qint64(std::llround(saved->secondsSince1970 * 1000)), Qt::LocalTime);
    return QStringLiteral("Saved ") + QLocale::system().toString(when.time(), QLocale::ShortFormat);
}

// Each widget pointer is assigned here before the closing refresh, which uses nearly all of them
// and checks none for null. A new row that refresh writes to must therefore be created above that
// call.
ProjectInspector::ProjectInspector(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("projectInspector"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = scroll_ = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so the wrapping labels break at the panel's edge;
    // fitRows measures with that same width.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* content = new QWidget(scroll);
    auto* column = column_ = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(18);

    // Header.
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(new InspectorSymbol(content));
    header->addWidget(makeLabel(QStringLiteral("Project"), makeInterfaceFont(13, QFont::DemiBold),
                                Theme::textPrimary(), content));
    header->addStretch(1);
    saved_ = makeLabel({}, Theme::caption(), Theme::textTertiary(), content);
    saved_->setObjectName(QStringLiteral("projectSaved"));
    header->addWidget(saved_);
    column->addLayout(header);

    // Name.
    name_ = new QLineEdit(content);
    name_->setObjectName(QStringLiteral("projectName"));
    name_->setFont(makeInterfaceFont(13, QFont::Normal));
    name_->setFixedHeight(32);
    name_->setFrame(false);
    // The theme colour goes in as #RRGGBB, the form name() returns, so an alpha it may carry has
    // no effect in this field.
    name_->setStyleSheet(QStringLiteral(
        "QLineEdit { background: rgba(0, 0, 0, 64); border: 1px solid rgba(255, 255, 255, 38);"
        " border-radius: 8px; padding: 0 10px; color: %1; }")
                             .arg(Theme::textPrimary().name()));
    // Only Return renames: leaving the field keeps the typed text and the project's name.
    connect(name_, &QLineEdit::returnPressed, this, [this] {
        editor_.renameProject(name_->text().toStdString());
    });
    column->addWidget(makeSection(QStringLiteral("Name"), name_, content));

    // Format.
    format_ = new InspectorFormatButton(content);
    connect(format_, &QAbstractButton::clicked, this, [this] {
        // Built anew for each click and deleted when it closes. Without that attribute, each click
        // would leave another menu alive as a child of the inspector, since popup returns at once
        // and nothing else frees it.
        QMenu* menu = buildFormatMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(format_->mapToGlobal(QPoint(0, format_->height())));
    });
    column->addWidget(makeSection(QStringLiteral("Format"), format_, content));

    // Frame rate.
    auto* rates = new QWidget(content);
    auto* rateRow = new QHBoxLayout(rates);
    rateRow->setContentsMargins(0, 0, 0, 0);
    rateRow->setSpacing(6);
    // Chips are stored in the order of frameRates, because refresh pairs chip and rate by index.
    // Each callback holds its own copy of the rate.
    for (const int rate : frameRates) {
        auto* chip = new Chip(QString::number(rate) + QStringLiteral(" fps"), false,
                              [this, rate] { editor_.setFrameRate("Frame rate", rate); }, rates);
        rateRow->addWidget(chip);
        rateChips_.push_back(chip);
    }
    rateRow->addStretch(1);
    column->addWidget(makeSection(QStringLiteral("Frame rate"), rates, content));

    // Canvas.
    auto* canvas = new QWidget(content);
    auto* canvasColumn = new QVBoxLayout(canvas);
    canvasColumn->setContentsMargins(0, 0, 0, 0);
    canvasColumn->setSpacing(8);
    auto* fillRow = new QHBoxLayout();
    fillRow->setSpacing(6);
    // Black, Color, Blur: refresh lights these chips as 0, 1 and 2, so the order must not change
    // on its own. The Color action reads the stored colour when clicked, not when built, and so
    // applies the latest pick.
    const std::pair<QString, std::function<void()>> fills[] = {
        {QStringLiteral("Black"), [this] { editor_.editCanvasFill("Canvas", CanvasFill::black()); }},
        {QStringLiteral("Color"),
         [this] { editor_.editCanvasFill("Canvas", CanvasFill::color(fillColor_)); }},
        {QStringLiteral("Blur"), [this] { editor_.editCanvasFill("Canvas", CanvasFill::blur()); }},
    };
    for (const auto& [title, action] : fills) {
        auto* chip = new Chip(title, false, action, canvas);
        fillRow->addWidget(chip);
        fillChips_.push_back(chip);
    }
    fillRow->addStretch(1);
    canvasColumn->addLayout(fillRow);
    fillLine_ = makeLabel({}, Theme::caption(), Theme::textSecondary(), canvas);
    fillLine_->setWordWrap(true);
    canvasColumn->addWidget(fillLine_);
    // This row and the line above it take turns: refresh shows the well for a colour fill and the
    // line for the other fills.
    wellRow_ = new QWidget(canvas);
    auto* wellLine = new QHBoxLayout(wellRow_);
    wellLine->setContentsMargins(0, 0, 0, 0);
    wellLine->setSpacing(8);
    well_ = new ColorWell(fillColor_, [this](RGBA color) { pickFillColor(color); }, false, wellRow_);
    wellLine->addWidget(well_);
    wellLine->addWidget(makeLabel(QStringLiteral("Behind clips that don't fill the frame"),
                                  Theme::caption(), Theme::textSecondary(), wellRow_),
                        1);
    canvasColumn->addWidget(wellRow_);
    column->addWidget(makeSection(QStringLiteral("Canvas"), canvas, content));

    // Stats.
    auto* block = new InspectorStatsBlock(content);
    block->setObjectName(QStringLiteral("projectStats"));
    auto* statsColumn = new QVBoxLayout(block);
    statsColumn->setContentsMargins(12, 12, 12, 12);
    statsColumn->setSpacing(8);
    // The 4 is the length of both stats_ and statTitles; a further stat needs all three changed,
    // and a value in refresh.
    for (int i = 0; i < 4; ++i) {
        auto* row = new QHBoxLayout();
        row->addWidget(makeLabel(QString::fromUtf8(statTitles[i]), Theme::body(),
                                 Theme::textSecondary(), block));
        row->addStretch(1);
        stats_[i] = makeLabel({}, makeFixedDigitsFont(12, QFont::DemiBold), Theme::textPrimary(), block);
        row->addWidget(stats_[i]);
        statsColumn->addLayout(row);
    }
    column->addWidget(block);

    // Reveal and tip.
    auto* revealRow = new QHBoxLayout();
    reveal_ = new QuietButton(QStringLiteral("Show in File Manager"), content);
    connect(reveal_, &QAbstractButton::clicked, this, [this] {
        // The file need not exist: the file manager answers as it does.
        Desktop::revealItemOrTell(ProjectStore::makeFileURL(editor_.getProject().id, ".json"),
                                  [this](const std::string& text) {
                                      editor_.getApp().showToast(text, Toast::Style::info);
                                  });
    });
    revealRow->addWidget(reveal_);
    revealRow->addStretch(1);
    column->addLayout(revealRow);
    auto* tipLabel = tip_ = makeLabel(QString::fromUtf8(tip), Theme::caption(), Theme::textTertiary(), content);
    tipLabel->setObjectName(QStringLiteral("projectTip"));
    tipLabel->setWordWrap(true);
    column->addWidget(tipLabel);
    column->addStretch(1);

    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which switches the content's background filling on; turned off
    // earlier, it would come back and cover the panel behind.
    content->setAutoFillBackground(false);
    outer->addWidget(scroll);

    // The field starts with the project's name; later names follow it.
    shownName_ = editor_.getProject().name;
    name_->setText(QString::fromStdString(shownName_));
    connect(&editor_, &ProjectEditor::settled, this, &ProjectInspector::follow);
    // The first state has no signal of its own, so it is filled in by hand.
    refresh();
}

// The name field is rewritten only when the project's name differs from the one last shown. Say
// the project is "Trip" and "Trip 2" is typed without Return: a click on another frame rate brings
// this call, the name is still "Trip", and the typed text survives. Setting the field on each call
// would wipe it.
void ProjectInspector::follow(EditorField field) {
    if (field != EditorField::project && field != EditorField::lastSaved) return;
    const std::string& name = editor_.getProject().name;
    if (name != shownName_) {
        shownName_ = name;
        name_->setText(QString::fromStdString(name));
    }
    refresh();
}

int ProjectInspector::rowSpacing() const { return column_->spacing(); }

// Width matters as much as height here, since a narrower panel wraps labels onto more lines.
void ProjectInspector::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitRows();
}

// Takes the widest spacing from 18 down to 10 at which the column fits. Eight rows have seven gaps
// between them, so each point less frees 7 and the whole way frees 56. If even 10 is too much, the
// column stays at 10 and scrolls.
void ProjectInspector::fitRows() {
    // A short window would otherwise cut the last rows (the tip) at the panel's edge, where the
    // hidden scroll indicator gives no hint of more.
    const QSize seen = scroll_->viewport()->size();
    // A viewport with no area gives nothing to fit to; the resize that gives it one calls this
    // again.
    if (seen.width() <= 0 || seen.height() <= 0) return;
    // Starts from the full 18 each time, not from the current value, so the rows open up again
    // when the panel grows.
    int spacing = 18;
    for (; spacing > 10; --spacing) {
        // Set before measuring, because the layout's totals include its current spacing.
        column_->setSpacing(spacing);
        // Wrapped labels make the height depend on the width; the plain size hint would measure
        // them at a width they don't have.
        const int needed = column_->hasHeightForWidth() ? column_->totalHeightForWidth(seen.width())
                                                        : column_->totalSizeHint().height();
        if (needed <= seen.height()) break;
    }
    // Needed when the loop runs out: 11 was the last value tried, and 10 is applied only here.
    column_->setSpacing(spacing);
}

// Can be called at any time, since it derives everything from the project and adds nothing up
// between calls. It leaves the name field alone; that is follow's part.
void ProjectInspector::refresh() {
    const Project& project = editor_.getProject();
    const QString saved = savedText();
    saved_->setText(saved);
    saved_->setVisible(!saved.isEmpty());
    format_->setText(formatLabel(project.format));
    format_->update();
    const Timeline& timeline = project.timeline;
    // A rate outside the list, such as 50, lights no chip.
    for (std::size_t i = 0; i < rateChips_.size(); ++i)
        rateChips_[i]->setSelected(frameRates[i] == timeline.fps);
    // A timeline with no canvas fill of its own counts as black.
    const CanvasFill fill = timeline.canvas.value_or(CanvasFill::black());
    const auto* color = std::get_if<CanvasFill::Color>(&fill.value);
    const bool blur = std::holds_alternative<CanvasFill::Blur>(fill.value);
    // Black is whatever is neither a colour nor a blur, so one chip is lit in every case.
    fillChips_[0]->setSelected(!color && !blur);
    fillChips_[1]->setSelected(color != nullptr);
    fillChips_[2]->setSelected(blur);
    // With another fill the well keeps its colour; it is hidden then anyway.
    if (color) well_->setColor(color->payload);
    wellRow_->setVisible(color != nullptr);
    fillLine_->setVisible(color == nullptr);
    fillLine_->setText(blur ? QStringLiteral("A blurred copy of each clip fills the empty space.")
                            : QStringLiteral("Shows behind clips that don't fill the frame."));
    // Clips of all tracks together: tracks with 3 and 2 clips give 5.
    std::size_t clips = 0;
    for (const Track& track : timeline.tracks) clips += track.clips.size();
    stats_[0]->setText(lengthText(project));
    stats_[1]->setText(numberText(clips));
    stats_[2]->setText(numberText(timeline.tracks.size()));
    stats_[3]->setText(numberText(project.designs.size()));
    // Comes last, because swapping the well for the line or hiding the saved label can change the
    // height the rows need.
    fitRows();
}

// The caller shows the menu and decides when it is deleted. The actions are tied to the inspector,
// not to the menu's parent, so they do nothing once the inspector is gone.
QMenu* ProjectInspector::buildFormatMenu(QWidget* parent) {
    auto* menu = new ActionMenu(parent);
    for (const FormatItem& item : FormatItem::all()) {
        // Copied so that each action keeps its own format after the loop's reference has ended.
        const CanvasFormat format = item.format;
        // Applied even when it equals the current format.
        menu->addAction(QString::fromStdString(format.name + " · " + format.getRatioLabel()), this,
                        [this, format] { editor_.resizeProject(format); });
    }
    return menu;
}

void ProjectInspector::pickFillColor(RGBA color) {
    // Kept so that the Color chip can bring this colour back after a switch to Black or Blur.
    fillColor_ = color;
    editor_.editCanvasFill("Canvas", CanvasFill::color(color));
}

}  // namespace pelmora
