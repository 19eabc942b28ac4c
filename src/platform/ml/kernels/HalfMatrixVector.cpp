// bfloat16 weights widened to float32 lanes (a shift: bfloat16 is a float32's upper half) and
// multiplied with the vector, four rows at once so that each load of the vector serves four.
#undef HWY_TARGET_INCLUDE
// Multiplies rows of bfloat16 weights with a float vector, in a version for each instruction set.
// foreach_target.h includes the file named here again for each target, and halfMatrixVectorRows,
// compiled once, dispatches to the one that suits the processor. Each row is the sum of a vector
// part over whole lanes and of rowTail over the columns left.
#define HWY_TARGET_INCLUDE "platform/ml/kernels/HalfMatrixVector.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/ml/kernels/HalfMatrixVector.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DU32 = hn::RebindToUnsigned<DF>;
using DU16 = hn::Rebind<std::uint16_t, DF>;

// Lanes of weights from `w` as floats.
HWY_INLINE hn::Vec<DF> widened(const std::uint16_t* w) {
    const DF df;
    const DU32 du32;
    const DU16 du16;
    // Zero-extended and shifted, the weight's 16 bits become the float's upper half and the lower
    // half is 0, so the conversion is exact: 0x3FC0 becomes 0x3FC00000, which is 1.5.
    return hn::BitCast(df, hn::ShiftLeft<16>(hn::PromoteTo(du32, hn::LoadU(du16, w))));
}

// The scalar form of the same widening, for columns too few to fill a vector; a vector load there
// would read past the row. Gives 0 when `from` equals `columns`.
float rowTail(const std::uint16_t* w, const float* x, std::size_t from, std::size_t columns) {
    float sum = 0;
    for (std::size_t c = from; c < columns; ++c) {
        const std::uint32_t bits = std::uint32_t(w[c]) << 16;
        float value;
        __builtin_memcpy(&value, &bits, 4);
        sum += value * x[c];
    }
    return sum;
}

void HalfMatrixVectorRows(const std::uint16_t* w, const float* x, float* y, std::size_t columns,
                          std::size_t begin, std::size_t end) {
    const DF df;
    const std::size_t lanes = hn::Lanes(df);
    // With 10 columns and 4 lanes this is 8, and rowTail adds columns 8 and 9.
    const std::size_t whole = columns - columns % lanes;
    std::size_t r = begin;
    for (; r + 4 <= end; r += 4) {
        const std::uint16_t* w0 = w + r * columns;
        const std::uint16_t* w1 = w0 + columns;
        const std::uint16_t* w2 = w1 + columns;
        const std::uint16_t* w3 = w2 + columns;
        auto s0 = hn::Zero(df), s1 = hn::Zero(df), s2 = hn::Zero(df), s3 = hn::Zero(df);
        for (std::size_t c = 0; c < whole; c += lanes) {
            const auto v = hn::LoadU(df, x + c);
            s0 = hn::MulAdd(widened(w0 + c), v, s0);
            s1 = hn::MulAdd(widened(w1 + c), v, s1);
            s2 = hn::MulAdd(widened(w2 + c), v, s2);
            s3 = hn::MulAdd(widened(w3 + c), v, s3);
        }
        y[r] = hn::GetLane(hn::SumOfLanes(df, s0)) + rowTail(w0, x, whole, columns);
        y[r + 1] = hn::GetLane(hn::SumOfLanes(df, s1)) + rowTail(w1, x, whole, columns);
        y[r + 2] = hn::GetLane(hn::SumOfLanes(df, s2)) + rowTail(w2, x, whole, columns);
        y[r + 3] = hn::GetLane(hn::SumOfLanes(df, s3)) + rowTail(w3, x, whole, columns);
    }
    // The rows left after the groups of four: for [0, 6) these are 4 and 5. The steps per row are
    // the same as above, so grouping doesn't change what is summed or in which order.
    for (; r < end; ++r) {
        const std::uint16_t* row = w + r * columns;
        auto s = hn::Zero(df);
        for (std::size_t c = 0; c < whole; c += lanes) s = hn::MulAdd(widened(row + c), hn::LoadU(df, x + c), s);
        y[r] = hn::GetLane(hn::SumOfLanes(df, s)) + rowTail(row, x, whole, columns);
    }
}

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(HalfMatrixVectorRows);

void halfMatrixVectorRows(const std::uint16_t* w, const float* x, float* y, std::size_t columns,
                          std::size_t begin, std::size_t end) {
    // `w` and `y` point to the start of the whole matrix and result, not to row `begin`. An empty
    // range writes nothing.
    HWY_DYNAMIC_DISPATCH(HalfMatrixVectorRows)(w, x, y, columns, begin, end);
}

}  // namespace pelmora::kernels
#endif  // HWY_ONCE
