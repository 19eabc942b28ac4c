/*
 * Defines the records' coding for the model's JSON, member by member.
 */
#include "sound/Transcript.h"

#include "model/Json.h"

namespace pelmora {

PELMORA_DEFINE_RECORD(TranscriptWord, text, start, end)
PELMORA_DEFINE_RECORD(Sentence, id, text, start, end, words)
PELMORA_DEFINE_RECORD(Transcript, locale, words, duration)

}  // namespace pelmora
