#pragma once
// The montage's right-hand panel while clips are inspected: a header naming the clip (or the
// clips changed together), the tab bar of its kind, and the chosen tab's editor in a scrolling
// body. The chosen tab and the anchor to scroll to live in the editor (`clipInspectorTab`,
// `inspectorAnchor`); the panel corrects the tab when a clip that does not offer it comes in,
// and draws nothing at all while no clip is inspected.
//
// The tab's editor is made once for a (tab, clip, kind of content) and refreshed in place on
// every later change of the project, the selection or the playhead.

#include <cstddef>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "editor/LayerEditing.h"
#include "model/Clip.h"

class QScrollArea;

namespace pelmora {

class ProjectEditor;
class InspectorEditor;
class InspectorTabs;
struct InspectorEditorMaker;

// The header row: the content's symbol in cyan, the title, and the subtitle at the far end.
class InspectorHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr double padding = 14;

    explicit InspectorHeader(QWidget* parent = nullptr);
    void setContent(std::string symbol, QString title, QString subtitle, bool timecode);
    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    QString title_;
    QString subtitle_;
    bool timecode_ = false;
};

class ClipInspector : public QWidget {
    Q_OBJECT

public:
    static constexpr int bodyPadding = 14;
    static constexpr int tabInset = 12;
    // The scroll to an anchor: a spring of response 0.5 s without overshoot.
    static constexpr int anchorScrollMs = 500;

    explicit ClipInspector(ProjectEditor& editor, QWidget* parent = nullptr);

    // Makes the montage's clip slot show this panel, with the base, text, block, caption,
    // animation and audio editors installed (editors installed before are kept).
    static void install();

    // A fraction as a whole percentage: 0.5 reads "50 %".
    static std::string formatPercent(double fraction);
    // Seconds with one decimal: "5.0 s".
    static std::string formatSeconds(double seconds);

    // The header's title and subtitle for the clip shown: "2 videos" over "Changed together"
    // for several clips, else the layer's name and the clip's length as a timecode.
    struct HeaderText {
        QString title;
        QString subtitle;
        bool timecode = false;
    };
    static HeaderText makeHeaderText(const ProjectEditor& editor, const Clip& clip);

    InspectorHeader* header() const { return header_; }
    InspectorTabs* tabBar() const { return tabs_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The chosen tab's editor; null while no clip is shown.
    InspectorEditor* currentEditor() const { return current_; }
    // How many tab editors this panel has made (the rest were refreshed in place).
    std::size_t editorsMade() const { return made_; }

private:
    struct EditorKey {
        const InspectorEditorMaker* maker = nullptr;
        Uuid clipID;
        std::size_t kind = 0;
        bool operator==(const EditorKey&) const = default;
    };

    void follow();
    void showEditor(const Clip& clip);
    void dropEditor();
    void followAnchor();
    void scrollTo(QPointer<QWidget> section);

    ProjectEditor& editor_;
    LayerEditing editing_;
    QWidget* content_;
    InspectorHeader* header_;
    InspectorTabs* tabs_;
    QScrollArea* scroll_;
    QWidget* body_;
    InspectorEditor* current_ = nullptr;
    std::optional<EditorKey> key_;
    std::optional<Uuid> shownID_;
    std::size_t made_ = 0;
};

}  // namespace pelmora
