/*
 * Maps a tensor file, checks its header and hands out views into the mapping. The constructor does
 * all the checking: header length first, then the JSON, then each entry's type, shape and byte
 * range. The look-ups and toFloats rely on those checks and don't repeat them. Views hold pointers
 * into the mapping, so they must not be used after the file object is gone, while the floats from
 * toFloats are a separate copy.
 */
#include "platform/ml/SafeTensors.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "model/JsonDepth.h"

namespace pelmora::ml {

namespace {

// Larger headers than this are not written by any tool; a bigger length is a damaged file.
constexpr std::uint64_t kMaxHeader = 100u * 1024 * 1024;

// The default covers the two 16-bit types. A new type of another width needs its own case, or the
// size check in the constructor would use 2 bytes for it.
std::size_t elementSize(TensorType type) {
    switch (type) {
        case TensorType::f32: return 4;
        case TensorType::i64: return 8;
        default: return 2;
    }
}

// Widens a half float by moving its exponent from bias 15 to bias 127 and its mantissa up 13 bits:
// 0x3C00 has exponent 15, which becomes 127, giving 1.0.
float halfToFloat(std::uint16_t h) {
    const std::uint32_t sign = (h & 0x8000u) << 16;
    std::uint32_t exponent = (h >> 10) & 0x1f;
    std::uint32_t mantissa = h & 0x3ffu;
    std::uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {  // subnormal: normalise
            exponent = 127 - 15 + 1;
            // Shifts until the leading 1 reaches the implicit bit, lowering the exponent each
            // time. For 0x0001 that is ten shifts, from 113 to 103, which is 2 to the power -24.
            while ((mantissa & 0x400u) == 0) {
                mantissa <<= 1;
                --exponent;
            }
            mantissa &= 0x3ffu;
            bits = sign | (exponent << 23) | (mantissa << 13);
        }
    } else if (exponent == 31) {
        // Infinity keeps its zero mantissa and NaN its non-zero one.
        bits = sign | 0x7f800000u | (mantissa << 13);
    } else {
        bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
    }
    return std::bit_cast<float>(bits);
}

}  // namespace

// An empty shape is a scalar and counts 1; a zero dimension makes the count 0.
std::int64_t TensorView::elementCount() const {
    std::int64_t count = 1;
    for (const std::int64_t d : shape) count *= d;
    return count;
}

SafeTensorsFile::SafeTensorsFile(const std::filesystem::path& file) : path_(file) {
    const std::string name = file.filename().string();
    auto fail = [&](const std::string& what) -> void {
        throw ModelError("The model file " + name + " " + what);
    };
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(std::string("can't be opened: ") + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        fail("is not a readable file");
    }
    size_ = static_cast<std::size_t>(info.st_size);
    // The length field alone takes 8 bytes, and this check also keeps size_ - 8 below from
    // wrapping.
    if (size_ < 8) {
        ::close(fd);
        fail("is truncated (" + std::to_string(size_) + " bytes)");
    }
    void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) fail(std::string("can't be mapped: ") + std::strerror(errno));
    mapping_ = mapped;
    // A constructor that throws never gets its destructor run, so the mapping has to be released
    // in the catch below.
    try {
        const auto* base = static_cast<const std::byte*>(mapping_);
        std::uint64_t headerLength = 0;
        // Starts at the last byte because the length is little-endian: bytes 10 01 in hex followed
        // by zeros give 0x0110, or 272.
        for (int i = 7; i >= 0; --i) {
            headerLength = (headerLength << 8) | std::to_integer<std::uint64_t>(base[i]);
        }
        // Compared with size_ - 8 because headerLength + 8 could wrap for a huge damaged length.
        if (headerLength > kMaxHeader || headerLength > size_ - 8) {
            fail("is truncated or damaged: its header runs past the end of the file");
        }
        const std::string_view headerText(reinterpret_cast<const char*>(base + 8), headerLength);
        if (pelmora::json::exceedsDepth(headerText)) fail("has a damaged header");
        nlohmann::json header = nlohmann::json::parse(headerText, nullptr, false);
        if (header.is_discarded() || !header.is_object()) fail("has a damaged header");
        // The offsets in the header count from here. With a 272-byte header the data starts at
        // 280, so offset 16 is byte 296 of the file.
        const std::uint64_t dataStart = 8 + headerLength;
        const std::uint64_t dataSize = size_ - dataStart;
        for (auto& [key, entry] : header.items()) {
            if (key == "__metadata__") {
                if (!entry.is_object()) continue;
                for (auto& [metaKey, value] : entry.items()) {
                    if (value.is_string()) metadata_[metaKey] = value.get<std::string>();
                }
                continue;
            }
            const std::string tensorText = "has a damaged entry for " + key;
            if (!entry.is_object()) fail(tensorText);
            const auto dtype = entry.find("dtype");
            const auto shape = entry.find("shape");
            const auto offsets = entry.find("data_offsets");
            if (dtype == entry.end() || !dtype->is_string() || shape == entry.end() ||
                !shape->is_array() || offsets == entry.end() || !offsets->is_array() ||
                offsets->size() != 2) {
                fail(tensorText);
            }
            TensorView view;
            const std::string type = dtype->get<std::string>();
            if (type == "F32") view.type = TensorType::f32;
            else if (type == "F16") view.type = TensorType::f16;
            else if (type == "BF16") view.type = TensorType::bf16;
            else if (type == "I64") view.type = TensorType::i64;
            else fail("holds " + key + " as " + type + ", which is not a supported type");
            std::uint64_t count = 1;
            for (const auto& d : *shape) {
                if (!d.is_number_unsigned()) fail(tensorText);
                const std::uint64_t dim = d.get<std::uint64_t>();
                // Dividing first tests the product without overflowing: for 65536 by 65536 the
                // limit is 65535, so it fails. Capping the count at 32 bits also keeps count times
                // element size well within 64 bits below.
                if (dim != 0 && count > std::numeric_limits<std::uint32_t>::max() / dim) {
                    fail(tensorText + " (too large)");
                }
                count *= dim;
                view.shape.push_back(static_cast<std::int64_t>(dim));
            }
            // The parser stores non-negative whole numbers as unsigned, so this refuses negative
            // and fractional offsets.
            if (!(*offsets)[0].is_number_unsigned() || !(*offsets)[1].is_number_unsigned()) {
                fail(tensorText);
            }
            const std::uint64_t begin = (*offsets)[0].get<std::uint64_t>();
            const std::uint64_t end = (*offsets)[1].get<std::uint64_t>();
            // With begin known not to exceed end, the subtractions below can't wrap.
            if (begin > end || end > dataSize) {
                fail("is truncated or damaged: " + key + " lies past the end of the file");
            }
            // An F16 tensor of shape [2, 3] must span exactly 12 bytes. toFloats reads by element
            // count, so this match is what keeps it inside the span.
            if (end - begin != count * elementSize(view.type)) {
                fail("is damaged: the size of " + key + " doesn't match its shape");
            }
            view.bytes = std::span<const std::byte>(base + dataStart + begin, end - begin);
            tensors_.emplace(key, std::move(view));
        }
    } catch (...) {
        ::munmap(mapping_, size_);
        mapping_ = nullptr;
        throw;
    }
}

SafeTensorsFile::~SafeTensorsFile() {
    if (mapping_) ::munmap(mapping_, size_);
}

bool SafeTensorsFile::contains(const std::string& name) const { return tensors_.count(name) > 0; }

// The map isn't changed after construction, so the reference stays valid as long as the file
// object.
const TensorView& SafeTensorsFile::tensor(const std::string& name) const {
    const auto found = tensors_.find(name);
    if (found == tensors_.end()) {
        throw ModelError("The model file " + path_.filename().string() + " has no tensor " +
                         name + ": it is not a checkpoint of this kind");
    }
    return found->second;
}

// Names come out in sorted order, as the map holds them, not in the header's order.
std::vector<std::string> SafeTensorsFile::names() const {
    std::vector<std::string> out;
    out.reserve(tensors_.size());
    for (const auto& entry : tensors_) out.push_back(entry.first);
    return out;
}

std::vector<float> SafeTensorsFile::toFloats(const TensorView& view) {
    const auto count = static_cast<std::size_t>(view.elementCount());
    std::vector<float> out(count);
    const std::byte* data = view.bytes.data();
    switch (view.type) {
        case TensorType::f32:
            std::memcpy(out.data(), data, count * 4);
            break;
        case TensorType::f16:
            for (std::size_t i = 0; i < count; ++i) {
                std::uint16_t h;
                // Copied through memcpy because a tensor's offset need not be a multiple of its
                // element size.
                std::memcpy(&h, data + 2 * i, 2);
                out[i] = halfToFloat(h);
            }
            break;
        case TensorType::bf16:
            for (std::size_t i = 0; i < count; ++i) {
                std::uint16_t h;
                std::memcpy(&h, data + 2 * i, 2);
                // A bf16 value is the upper half of a 32-bit float, so shifting is enough: 0x3F80
                // becomes 0x3F800000, which is 1.0.
                out[i] = std::bit_cast<float>(std::uint32_t(h) << 16);
            }
            break;
        case TensorType::i64:
            for (std::size_t i = 0; i < count; ++i) {
                std::int64_t v;
                std::memcpy(&v, data + 8 * i, 8);
                // Integers beyond 2 to the power 24 may be rounded: 16777217 becomes 16777216.
                out[i] = float(v);
            }
            break;
    }
    return out;
}

}  // namespace pelmora::ml
