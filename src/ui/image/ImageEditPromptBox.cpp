/*
 * Builds the prompt box once for a fixed mode and keeps the field's height and the send button in
 * step with the text. A typed edit resizes the field, updates the button and then reports the text
 * through promptChanged; setPrompt brings text in the other way and reports nothing. The send
 * button passes no text to submit, so the owner has to keep what promptChanged last gave it.
 */
#include "ui/image/ImageEditPromptBox.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include "cloud/AIModels.h"
#include "cloud/GenerationCenter.h"
#include "platform/ui/InterfaceFonts.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

constexpr int boxPadding = 12;
constexpr double boxRadius = 12;
constexpr int fieldPadding = 10;
// fitField clamps its line count to these two, so an empty field still stands two lines high.
constexpr int fieldFewestLines = 2;
constexpr int fieldMostLines = 5;

// The text field on its faint rounded box.
class PromptField : public QPlainTextEdit {
public:
    explicit PromptField(QWidget* parent) : QPlainTextEdit(parent) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Five lines show at most; a longer text scrolls with the wheel.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setViewportMargins(fieldPadding, fieldPadding, fieldPadding, fieldPadding);
        setFont(Theme::body());
        QPalette palette = this->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, Theme::textPrimary());
        palette.setColor(QPalette::PlaceholderText, Theme::textTertiary());
        setPalette(palette);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner block destroys this painter before the base class paints the text: a
            // second painter can't open on the viewport while the first is active.
            QPainter p(viewport());
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(viewport()->rect()).adjusted(-fieldPadding, -fieldPadding,
                                                                     fieldPadding, fieldPadding),
                                 9, 9);
            p.fillPath(shape, whiteAt(0.06));
        }
        QPlainTextEdit::paintEvent(event);
    }
};

// Prices a clip of the model's first listed duration, or of 5 seconds when it lists none. usd
// counts as a rate per second: at 0.10 with durations 4 and 8 the label shows the cost of 0.40.
// The floor of one second keeps a duration of 0 from showing a zero cost.
QString modelLabel(const AIModel& model, const GenerationCenter& prices) {
    const int seconds = model.durations.empty() ? 5 : model.durations.front();
    return QString::fromStdString(model.name + " · " +
                                  prices.formatCost(model.usd * std::max(seconds, 1)));
}

}  // namespace

QString ImageEditPromptBox::titleFor(const std::string& mode) {
    if (mode == "video") return QStringLiteral("Describe the motion");
    if (mode == "background") return QStringLiteral("Describe the new scene");
    return QStringLiteral("Describe the change");
}

QString ImageEditPromptBox::placeholderFor(const std::string& mode) {
    if (mode == "video") return QStringLiteral("e.g. the camera slowly pushes in, hair moves in the wind");
    if (mode == "background") return QStringLiteral("e.g. on a beach at sunset");
    return QStringLiteral("e.g. make the sky purple and starry");
}

std::string ImageEditPromptBox::trimPrompt(const std::string& prompt) {
    return QString::fromStdString(prompt).trimmed().toStdString();
}

// Judged on the trimmed text, so a prompt of spaces and line breaks keeps the button off, except
// for video, which may go out with no text.
bool ImageEditPromptBox::canSend(const std::string& mode, const std::string& prompt) {
    return mode == "video" || !trimPrompt(prompt).empty();
}

ImageEditPromptBox::ImageEditPromptBox(const std::string& mode, const std::string& prompt,
                                       const std::string& videoModel,
                                       const GenerationCenter& prices, Callbacks callbacks,
                                       QWidget* parent)
    : QWidget(parent), mode_(mode), callbacks_(std::move(callbacks)) {
    setObjectName("imageEditPromptBox");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(boxPadding, boxPadding, boxPadding, boxPadding);
    column->setSpacing(8);
    title_ = makeLabel(titleFor(mode_), Theme::bodyMedium(), Theme::textPrimary(), this);
    column->addWidget(title_);

    field_ = new PromptField(this);
    field_->setObjectName("promptField");
    field_->setPlaceholderText(placeholderFor(mode_));
    // The text goes in before textChanged is connected: the handler calls follow, which uses
    // send_, and send_ isn't created until near the end of the constructor.
    field_->setPlainText(QString::fromStdString(prompt));
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        fitField();
        follow();
        if (callbacks_.promptChanged) callbacks_.promptChanged(field_->toPlainText().toStdString());
    });
    column->addWidget(field_);

    if (mode_ == "video") {
        auto* row = new QHBoxLayout;
        row->addWidget(makeLabel(QStringLiteral("Model"), Theme::body(), Theme::textSecondary(), this));
        models_ = new QComboBox(this);
        models_->setObjectName("videoModelPicker");
        for (const AIModel& model : AIModel::videos())
            models_->addItem(modelLabel(model, prices), QString::fromStdString(model.id));
        const int chosen = models_->findData(QString::fromStdString(videoModel));
        // Chosen before the signal is connected, so showing the owner's model isn't reported back
        // as a change.
        if (chosen >= 0) models_->setCurrentIndex(chosen);
        connect(models_, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index >= 0 && callbacks_.modelChanged)
                callbacks_.modelChanged(models_->itemData(index).toString().toStdString());
        });
        row->addWidget(models_, 1);
        column->addLayout(row);
    }

    send_ = new PrimaryButton(mode_ == "video" ? QStringLiteral("Animate") : QStringLiteral("Generate"),
                              this);
    send_->setObjectName("promptSend");
    connect(send_, &QAbstractButton::clicked, this, [this] {
        if (callbacks_.submit) callbacks_.submit();
    });
    column->addWidget(send_);
    fitField();
    follow();
}

void ImageEditPromptBox::setPrompt(const std::string& prompt) {
    // setPlainText resets the cursor and the undo history, so text the field already holds, such
    // as an owner echoing promptChanged, must stop here.
    if (field_->toPlainText().toStdString() == prompt) return;
    // Blocked so that promptChanged doesn't fire for text the owner sent; the handler's other two
    // steps then have to be called here.
    const QSignalBlocker quiet(field_);
    field_->setPlainText(QString::fromStdString(prompt));
    fitField();
    follow();
}

void ImageEditPromptBox::follow() {
    send_->setEnabled(canSend(mode_, field_->toPlainText().toStdString()));
}

void ImageEditPromptBox::fitField() {
    const QFontMetricsF metrics(field_->font());
    int lines = 0;
    // Counts wrapped lines, not only paragraphs: one paragraph wrapped over two lines and an empty
    // one make 3. A block not laid out yet counts as one line.
    for (QTextBlock block = field_->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, fieldFewestLines, fieldMostLines);
    // With 3 lines at a spacing of 16.5 and a document margin of 4 this gives 50 + 20 + 8 = 78.
    const int height = int(std::ceil(lines * metrics.lineSpacing())) + 2 * fieldPadding +
                       2 * int(field_->document()->documentMargin());
    field_->setFixedHeight(height);
}

void ImageEditPromptBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), boxRadius, boxRadius);
    p.fillPath(shape, withAlpha(Theme::violet(), 0.10));
}

}  // namespace pelmora
