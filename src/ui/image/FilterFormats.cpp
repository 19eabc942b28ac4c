/*
 * Picks the number format from the slider's upper end, not from the value, so the precision stays
 * the same while the slider moves.
 */
#include "ui/image/FilterFormats.h"

#include "ui/kit/ValueFormats.h"

namespace pelmora {

std::string formatFilterAmount(double value, double upper) {
    if (upper <= 1) return ValueFormats::twoDecimals(value);
    if (upper <= 12) return ValueFormats::oneDecimal(value);
    return ValueFormats::wholeTruncated(value);
}

std::string formatFilterRadius(double value, double upper) {
    if (upper <= 2) return ValueFormats::twoDecimals(value);
    // With an upper end of 3, a value of 2.9 reads 2.
    return ValueFormats::wholeTruncated(value);
}

}  // namespace pelmora
