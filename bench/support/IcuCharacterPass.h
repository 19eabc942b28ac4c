#pragma once

// The peer of the text benchmarks: one pass of ICU's character breaks over a UTF-8 text.

#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pelmora::bench {

inline void runIcuCharacterPass(benchmark::State& state, const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    for (auto _ : state) {
        UText utext = UTEXT_INITIALIZER;
        utext_openUTF8(&utext, text.data(), static_cast<int64_t>(text.size()), &status);
        iterator->setText(&utext, status);
        std::size_t count = 0;
        for (int32_t at = iterator->first(); at != icu::BreakIterator::DONE; at = iterator->next())
            ++count;
        utext_close(&utext);
        benchmark::DoNotOptimize(count);
    }
}

}  // namespace pelmora::bench
