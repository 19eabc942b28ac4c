#pragma once
// The "AI" pane: the default image and video models and the agent's language model, sharing AI
// stickers, the user's own fal and Anthropic keys, and, with an own fal key, the month's spending
// beside the budget stepper; then the on-device speech, writing, translation and subject
// models (SpeechModelCard, WritingModelCard, TranslationModelCard, SubjectModelCard). Every
// control writes its setting as it changes; prices are asked of the generation centre again
// whenever the route may have changed.

#include <string>

#include <QWidget>

#include "cloud/AIModels.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace pelmora {

class AppModel;
class AppSettings;
class GenerationCenter;
class SpeechModelCard;
class TranslationModelCard;
class WritingModelCard;
class SubjectModelCard;

class AISettings : public QWidget {
    Q_OBJECT

public:
    static constexpr double budgetLower = 5;
    static constexpr double budgetUpper = 500;
    static constexpr double budgetStep = 5;

    explicit AISettings(AppModel& app, QWidget* parent = nullptr);

    // The price of one typical generation: the model's price; for voices per character (a
    // thousandth); for videos times the first duration (5 s without one, at least 1 s).
    static double typicalPrice(const AIModel& model);
    // "Spent this month: $1.50" and "Alert at $25", whatever the user's locale.
    static std::string spentText(double usd);
    static std::string budgetText(double usd);

    QComboBox* imagePicker() const { return images_; }
    QComboBox* videoPicker() const { return videos_; }
    QComboBox* agentPicker() const { return agent_; }
    QCheckBox* shareToggle() const { return share_; }
    QLineEdit* falField() const { return fal_; }
    QLineEdit* anthropicField() const { return anthropic_; }
    QWidget* budgetRow() const { return budgetRow_; }
    QLabel* spentLabel() const { return spent_; }
    QLabel* budgetLabel() const { return budget_; }
    QAbstractButton* budgetDown() const { return down_; }
    QAbstractButton* budgetUp() const { return up_; }
    SpeechModelCard* speechModelCard() const { return speech_; }
    WritingModelCard* writingModelCard() const { return writing_; }
    TranslationModelCard* translationModelCard() const { return translation_; }
    SubjectModelCard* subjectModelCard() const { return subject_; }

private:
    void showPrices();
    void showSettings();
    void stepBudget(int direction);

    AppSettings& settings_;
    GenerationCenter& generator_;
    QComboBox* images_;
    QComboBox* videos_;
    QComboBox* agent_;
    QCheckBox* share_;
    QLineEdit* fal_;
    QLineEdit* anthropic_;
    QWidget* budgetRow_;
    QLabel* spent_;
    QLabel* budget_;
    QAbstractButton* down_;
    QAbstractButton* up_;
    SpeechModelCard* speech_;
    WritingModelCard* writing_;
    TranslationModelCard* translation_;
    SubjectModelCard* subject_;
};

}  // namespace pelmora
