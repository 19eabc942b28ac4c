/*
 * Writes small safetensors files byte by byte into a scratch folder and opens them with
 * SafeTensorsFile. One test reads four stored types back as floats; the other damages one thing at
 * a time and looks for the matching words in the ModelError. Both go through writeFile, which can
 * also store a header length that isn't the real one.
 */
#include "platform/ml/SafeTensors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/ScratchFolder.h"

namespace pelmora::ml {
namespace {

using pelmora::testing::ScratchFolder;

// A safetensors file: the 8-byte length, the header text, then the data bytes.
std::filesystem::path writeFile(ScratchFolder& folder, const std::string& header,
                                const std::string& data, std::optional<std::uint64_t> length = {}) {
    // The length is written lowest byte first by shifting, whatever the machine's byte order: a
    // header of 300 bytes starts 2c 01 and six zeros. A given length replaces the true one, to
    // make a file that lies about its header.
    std::string bytes(8, '\0');
    const std::uint64_t n = length.value_or(header.size());
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    bytes += header + data;
    return folder.write("model.safetensors", bytes);
}

// Copies the floats as they lie in memory, which matches the file's F32 layout on a little-endian
// machine.
std::string floats(std::initializer_list<float> values) {
    std::string out(values.size() * 4, '\0');
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

TEST(SafeTensors, ReadsEveryStoredTypeAsFloats) {
    ScratchFolder folder;
    // 1.5 and -2 as F16 (0x3e00, 0xc000) and BF16 (0x3fc0, 0xc000), 7 and -1 as I64,
    // little-endian.
    const std::string data = floats({1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) +
                             std::string("\x00\x3e\x00\xc0", 4) + std::string("\xc0\x3f\x00\xc0", 4) +
                             std::string("\x07\0\0\0\0\0\0\0", 8) + std::string(8, '\xff');
    // Offsets count from the start of the data, not of the file: six F32 take 24 bytes, two F16
    // and two BF16 take 4 each, two I64 take 16, ending at 48.
    const std::string header =
        R"({"__metadata__":{"format":"pt"},"w":{"dtype":"F32","shape":[2,3],"data_offsets":[0,24]},)"
        R"("h":{"dtype":"F16","shape":[2],"data_offsets":[24,28]},)"
        R"("b":{"dtype":"BF16","shape":[2],"data_offsets":[28,32]},)"
        R"("n":{"dtype":"I64","shape":[2],"data_offsets":[32,48]}})";
    const SafeTensorsFile file(writeFile(folder, header, data));
    // The names come back sorted, not in header order, and __metadata__ isn't among them.
    EXPECT_EQ(file.names(), (std::vector<std::string>{"b", "h", "n", "w"}));
    EXPECT_EQ(file.metadata().at("format"), "pt");
    EXPECT_EQ(file.tensor("w").shape, (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(SafeTensorsFile::toFloats(file.tensor("w")),
              (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(SafeTensorsFile::toFloats(file.tensor("h")), (std::vector<float>{1.5f, -2.0f}));
    EXPECT_EQ(SafeTensorsFile::toFloats(file.tensor("b")), (std::vector<float>{1.5f, -2.0f}));
    EXPECT_EQ(SafeTensorsFile::toFloats(file.tensor("n")), (std::vector<float>{7.0f, -1.0f}));
    EXPECT_THROW(file.tensor("missing"), ModelError);
}

// Every way a file can be cut short or damaged gives a ModelError whose message says so.
TEST(SafeTensors, DamagedFilesFailClearly) {
    // Two F32 values make 8 bytes, which agrees with the offsets, so cases using this header fail
    // only through their data or length.
    const std::string good = R"({"w":{"dtype":"F32","shape":[2],"data_offsets":[0,8]}})";
    struct Case {
        const char* what;
        std::string header;
        std::string data;
        std::optional<std::uint64_t> length;
        const char* message;
    };
    // Each entry breaks one rule and keeps the rest plausible. One F64 is 8 bytes, so only its
    // type is wrong. The largest length plus 8 would wrap round to 7, and 4294967296 squared wraps
    // to 0 in 64 bits, so neither may slip through by overflow.
    const std::vector<Case> cases = {
        {"data cut short", good, floats({1.0f}), {}, "past the end"},
        {"header length past the end", good, floats({1.0f, 2.0f}), 1u << 20, "truncated"},
        {"huge header length", good, "", ~std::uint64_t(0), "truncated"},
        {"header not JSON", "{not json", floats({1.0f, 2.0f}), {}, "damaged header"},
        {"header an array", "[1,2]", "", {}, "damaged header"},
        {"nested too deep", std::string(200, '[') + std::string(200, ']'), "", {}, "damaged header"},
        {"size against shape", R"({"w":{"dtype":"F32","shape":[3],"data_offsets":[0,8]}})",
         floats({1.0f, 2.0f}), {}, "doesn't match"},
        {"offsets backwards", R"({"w":{"dtype":"F32","shape":[0],"data_offsets":[8,0]}})",
         floats({1.0f, 2.0f}), {}, "past the end"},
        {"unknown type", R"({"w":{"dtype":"F64","shape":[1],"data_offsets":[0,8]}})",
         floats({1.0f, 2.0f}), {}, "not a supported type"},
        {"negative dimension", R"({"w":{"dtype":"F32","shape":[-2],"data_offsets":[0,8]}})",
         floats({1.0f, 2.0f}), {}, "damaged entry"},
        {"overflowing shape",
         R"({"w":{"dtype":"F32","shape":[4294967296,4294967296],"data_offsets":[0,8]}})",
         floats({1.0f, 2.0f}), {}, "too large"},
        {"missing offsets", R"({"w":{"dtype":"F32","shape":[2]}})", floats({1.0f, 2.0f}), {},
         "damaged entry"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        try {
            // The constructor itself must throw; damage noticed only when a tensor is read would
            // reach the failure below.
            SafeTensorsFile file(writeFile(folder, c.header, c.data, c.length));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ModelError& error) {
            // Matching part of the message shows that the file was refused for the intended
            // reason, not by some other check.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.what << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find("model.safetensors"), std::string::npos);
        }
    }
    ScratchFolder folder;
    // Four bytes are too few even for the length field.
    EXPECT_THROW(SafeTensorsFile(folder.write("model.safetensors", "1234")), ModelError);
    EXPECT_THROW(SafeTensorsFile(folder.path() / "absent.safetensors"), ModelError);
}

}  // namespace
}  // namespace pelmora::ml
