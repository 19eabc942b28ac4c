#include "state/ImportNotes.h"

namespace pelmora {

ImportNotes& ImportNotes::shared() {
    static ImportNotes* const notes = new ImportNotes;  // lives with the process
    return *notes;
}

void ImportNotes::post(const std::string& note) {
    emit noted(QString::fromStdString(note));
}

}  // namespace pelmora
