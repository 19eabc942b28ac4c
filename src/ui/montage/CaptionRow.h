#pragma once
// One caption of the captions panel's list: its number in the whole list, its text in a field
// that grows with it, and its start time while the pointer is over it or it is selected. The
// field follows the caption while it has no focus; typed text stays until Return or the focus
// leaves, which commit it through the editor ("Edit caption"). A click, the field's focus or
// "Go to caption" pauses the player 0.02 s after the caption's start and selects it alone.

#include <string>

#include <QWidget>

#include "model/Clip.h"

class QLabel;

namespace pelmora {

class GrowingTextField;
class ProjectEditor;

class CaptionRow : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* goToTitle = "Go to caption";
    static constexpr const char* mergeTitle = "Merge with next";
    static constexpr const char* deleteTitle = "Delete caption";
    static constexpr double seekPastStart = 0.02;

    CaptionRow(ProjectEditor& editor, const Clip& clip, int number, QWidget* parent = nullptr);

    // The caption text of a clip: its words joined by spaces, else its layer's name.
    static std::string captionText(const Clip& clip);

    // The clip after an edit; the field takes its text unless it has the focus.
    void setClip(const Clip& clip);
    void setNumber(int number);
    void setCurrent(bool current);
    void setSelected(bool selected);

    const Clip& clip() const { return clip_; }
    int number() const { return number_; }
    bool isCurrent() const { return current_; }
    bool isSelected() const { return selected_; }
    bool isHovering() const { return hovering_; }
    bool hasFieldFocus() const;
    // The caption text as last set (what the search reads).
    const std::string& shownText() const { return text_; }

    GrowingTextField* field() const { return field_; }
    QLabel* numberLabel() const { return numberLabel_; }
    QLabel* timeLabel() const { return time_; }

    void goTo();
    // Commits the field's text: trimmed; nothing when it equals the caption's text.
    void commit();
    void mergeWithNext();
    void deleteCaption();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void restyle();
    void showTime();

    ProjectEditor& editor_;
    Clip clip_;
    std::string text_;
    int number_;
    bool current_ = false;
    bool selected_ = false;
    bool hovering_ = false;
    QLabel* numberLabel_;
    GrowingTextField* field_;
    QLabel* time_;
};

}  // namespace pelmora
