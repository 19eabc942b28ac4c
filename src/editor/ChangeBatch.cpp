#include "editor/ChangeBatch.h"

namespace pelmora {
namespace {

// Main thread only, like the editors that read it.
int openRuns = 0;

}  // namespace

ChangeBatch::ChangeBatch() {
    ++openRuns;
}

ChangeBatch::~ChangeBatch() {
    --openRuns;
}

bool ChangeBatch::isOpen() {
    return openRuns > 0;
}

}  // namespace pelmora
