#pragma once
// The "Storage" pane: everything lives in the local library; how many items it holds (live)
// and how many bytes they take (added up from the recorded sizes each time the pane appears),
// the library's folder, and "Show in File Manager".

#include <cstdint>
#include <string>

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace pelmora {

class AppModel;
class MediaLibrary;

class StorageSettings : public QWidget {
    Q_OBJECT

public:
    explicit StorageSettings(AppModel& app, QWidget* parent = nullptr);

    // "3 items · 1.5 MB".
    static std::string summaryText(std::size_t count, std::int64_t bytes);
    // The recorded sizes of every asset, hidden ones included.
    static std::int64_t totalSize(const MediaLibrary& library);

    std::int64_t size() const { return size_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* pathLabel() const { return path_; }
    QAbstractButton* revealButton() const { return reveal_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSummary();

    MediaLibrary& library_;
    std::int64_t size_ = 0;
    QLabel* summary_;
    QLabel* path_;
    QAbstractButton* reveal_;
};

}  // namespace pelmora
