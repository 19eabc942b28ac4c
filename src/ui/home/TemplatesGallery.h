#pragma once
// The templates of the home screen. `TemplatesGallery` is the Templates section: a title, a
// subtitle and the mode switch over a grid of cards: the trend templates (built-in, then the
// user's own) in the montage mode, the design templates in any other. `DesignTemplatesRow`
// and `TrendRow` show the same cards in a horizontal strip faded at its trailing edge, with
// "See all", which selects the Templates section.

#include <vector>

#include <QWidget>

class QLabel;
class QScrollArea;

namespace pelmora {

class AppModel;
class DesignTemplateCard;
class HomeSectionView;
class ModeSwitch;
class TemplateCard;
class TemplateStore;

class TemplatesGallery : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* trendTitle = "Trending templates";
    static constexpr const char* trendSubtitle =
        "Pick a template and give it your videos: the cuts, text and transitions are already "
        "there.";
    static constexpr const char* designTitle = "Design templates";
    static constexpr const char* designSubtitle = "Start from a finished design and make it yours.";
    // The grid's columns: as many of the least width as fit, growing up to the most.
    struct ColumnRange {
        int min;
        int max;
    };
    static constexpr ColumnRange trendColumn{250, 320};
    static constexpr ColumnRange designColumn{170, 220};

    TemplatesGallery(AppModel& app, TemplateStore& store, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    ModeSwitch* modeSwitch() const { return modeSwitch_; }
    // The cards shown, in their order (one of the two lists is empty).
    const std::vector<TemplateCard*>& trendCards() const { return trendCards_; }
    const std::vector<DesignTemplateCard*>& designCards() const { return designCards_; }

private:
    void showCards();

    AppModel& app_;
    TemplateStore& store_;
    QLabel* title_;
    QLabel* subtitle_;
    ModeSwitch* modeSwitch_;
    QWidget* grid_;
    std::vector<TemplateCard*> trendCards_;
    std::vector<DesignTemplateCard*> designCards_;
};

// A home row of cards: the section with "See all" over a strip that scrolls sideways.
class TemplatesRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardSpacing = 18;
    static constexpr double fadeWidth = 60;

    HomeSectionView* section() const { return section_; }
    QScrollArea* strip() const { return strip_; }

protected:
    TemplatesRow(AppModel& app, const QString& title, QWidget* parent);
    // The strip's row, emptied for new cards.
    QWidget* clearCards();
    void addCard(QWidget* card, int width);

    AppModel& app_;

private:
    HomeSectionView* section_;
    QScrollArea* strip_;
    QWidget* cards_;
    int tallestCard_ = 0;
};

class DesignTemplatesRow : public TemplatesRow {
    Q_OBJECT

public:
    static constexpr int cardWidth = 170;
    explicit DesignTemplatesRow(AppModel& app, QWidget* parent = nullptr);
    const std::vector<DesignTemplateCard*>& cards() const { return cardList_; }

private:
    std::vector<DesignTemplateCard*> cardList_;
};

class TrendRow : public TemplatesRow {
    Q_OBJECT

public:
    static constexpr int cardWidth = 260;
    TrendRow(AppModel& app, TemplateStore& store, QWidget* parent = nullptr);
    const std::vector<TemplateCard*>& cards() const { return cardList_; }

private:
    void showCards();

    TemplateStore& store_;
    std::vector<TemplateCard*> cardList_;
};

}  // namespace pelmora
