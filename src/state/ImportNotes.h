#pragma once
// What an import left behind, told to the user (a model's picture that was not in its folder).
// The import says it from whatever thread copies the files; receivers on the main thread hear
// it there.

#include <string>

#include <QObject>
#include <QString>

namespace pelmora {

class ImportNotes : public QObject {
    Q_OBJECT

public:
    // The one instance, kept for the process.
    static ImportNotes& shared();
    void post(const std::string& note);

signals:
    void noted(const QString& note);
};

}  // namespace pelmora
