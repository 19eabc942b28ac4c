// The fuzz targets' saved corpus replayed, and a few thousand mutations of small files: only
// PSDError may come out, quickly and within bounded memory.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "../../fuzz/PSDFuzzInputs.h"
#include "psd/PSDBuilder.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Without PELMORA_SOURCE_DIR the path is relative, so the corpus is found only when the tests run
// from the source root.
fs::path corpusFolder(const char* target) {
    const char* source = std::getenv("PELMORA_SOURCE_DIR");
    return fs::path(source ? source : ".") / "fuzz" / "corpus" / target;
}

// On Linux ru_maxrss is in KiB and is the high-water mark of the whole process. It never falls, so
// the difference of two readings shows only growth beyond the earlier peak.
long peakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Each input runs once, in whatever order the directory gives. An exception that escapes `run`
// fails the calling test, since GoogleTest catches it.
void replay(const char* target, void (*run)(const std::uint8_t*, std::size_t)) {
    const fs::path folder = corpusFolder(target);
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    const long before = peakKilobytes();
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const PSDBytes bytes(std::istreambuf_iterator<char>(in), {});
        const auto start = std::chrono::steady_clock::now();
        run(bytes.data(), bytes.size());
        const auto took = std::chrono::steady_clock::now() - start;
        // The time is checked after `run` returns, so a slow input is reported by its path but not
        // interrupted.
        EXPECT_LT(took, std::chrono::seconds(1)) << entry.path();
        ++count;
    }
    // Keeps a nearly empty folder from passing: at least 11 inputs must have been replayed.
    EXPECT_GT(count, 10);
    // 1 << 20 KiB is 1 GiB.
    EXPECT_LT(peakKilobytes() - before, 1L << 20) << "more than a GiB at once";
}

TEST(PSDFuzzCorpus, ParseInputsOnlyFailWithPSDError) {
    replay("psd_parse", fuzz::parsePSD);
}

TEST(PSDFuzzCorpus, DescriptorInputsOnlyFailWithPSDError) {
    replay("psd_descriptor", fuzz::parseDescriptor);
}

TEST(PSDFuzzCorpus, CompositeInputsDecodeOrNot) {
    replay("psd_composite", fuzz::decodeComposite);
}

// A file using most of what the reader reads: groups, masks, PackBits, blocks, descriptors.
PSDBytes richFile(bool psb) {
    TestDocument d;
    d.version = psb ? 2 : 1;
    d.width = 12, d.height = 10;
    d.resources = {{1037, BigEndian{}.u32(90).bytes}};
    TestLayer divider;
    // Layers are listed bottom to top: the section 3 divider opens the group that `folder`, with
    // section 1, closes. The divider gives no record of its own, so four layers are read as three.
    divider.blocks = {sectionBlock(3)};
    std::vector<std::array<std::uint8_t, 4>> pixels;
    for (int i = 0; i < 30; ++i) pixels.push_back({std::uint8_t(i), std::uint8_t(i * 3), 7, std::uint8_t(200 + i)});
    TestLayer a = pixelLayer("A", 1, 1, 6, 5, pixels, true, psb);
    a.maskData = maskData(0, 0, 2, 3, 255, 0);
    // Six mask bytes for the 3 × 2 rectangle set in maskData above.
    a.channels.push_back(rleChannel(-2, {1, 2, 3, 4, 5, 6}, 3, 2, psb));
    a.blocks = {{"luni", BigEndian{}.u32(2).u16('A').u16('b').bytes}, {"iOpa", {77}}};
    TestLayer b = pixelLayer("B", -2, 3, 3, 2, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9}, {0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}});
    b.blocks = {{"vibA", BigEndian{}.u32(16).u32(1).u16(0).u32(0).text("null").u32(1).u32(8).text("vibrance").text("long").u32(20).bytes},
                {"curv", BigEndian{}.u8(0).u16(1).u32(1).u16(2).u16(0).u16(0).u16(255).u16(255).bytes}};
    TestLayer folder;
    folder.name = "Group";
    folder.blocks = {sectionBlock(1)};
    d.layers = {divider, a, b, folder};
    return build(d);
}

TEST(PSDFuzzCorpus, MutatedFilesOnlyFailWithPSDError) {
    // The fixed seed, used without library distributions, repeats the same edits on each run, so a
    // failure can be reproduced.
    std::mt19937 random(58);
    for (const bool psb : {false, true}) {
        const PSDBytes original = richFile(psb);
        // If the unedited file did not parse, the mutations would reach little of the reader.
        ASSERT_EQ(PSDReader::parse(original).layers.size(), 3u);
        for (int round = 0; round < 2500; ++round) {
            PSDBytes bytes = original;
            const int edits = 1 + static_cast<int>(random() % 4);
            // Case 2 can cut the file to nothing; without the empty check the next `random() %
            // bytes.size()` would divide by zero.
            for (int e = 0; e < edits && !bytes.empty(); ++e) {
                const std::size_t at = random() % bytes.size();
                switch (random() % 5) {
                case 0: bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
                case 1: bytes[at] = static_cast<std::uint8_t>(random()); break;
                case 2: bytes.resize(at); break;
                case 3: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random())); break;
                default: {
                    // A 32-bit field set to an extreme.
                    const std::uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 30001, 0xFFFF};
                    const std::uint32_t v = extremes[random() % 7];
                    // Written high byte first, as the format stores numbers: 0x7FFFFFFF becomes 7F
                    // FF FF FF. A field that starts in the last three bytes is written only up to
                    // the end.
                    for (int i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
                }
                }
            }
            fuzz::parsePSD(bytes.data(), bytes.size());
        }
    }
}

}  // namespace
}  // namespace pelmora
