#pragma once
// A section of the home screen: a title, an optional subtitle and an optional plain action at
// the trailing end of the title line (the template rows' "See all"), above any content view.

#include <functional>
#include <optional>

#include <QFont>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace pelmora {

// The large title of a home screen section (the templates gallery, the factory): 34 points,
// semibold, in a serif face.
QFont makeHomeTitleFont();

class HomeSectionView : public QWidget {
    Q_OBJECT

public:
    struct Action {
        QString label;
        std::function<void()> run;
    };

    HomeSectionView(const QString& title, std::optional<QString> subtitle,
                    std::optional<Action> action, QWidget* content, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QAbstractButton* actionButton() const { return action_; }
    QWidget* content() const { return content_; }

private:
    QLabel* title_;
    QLabel* subtitle_ = nullptr;
    QAbstractButton* action_ = nullptr;
    QWidget* content_;
};

}  // namespace pelmora
