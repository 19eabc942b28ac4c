/*
 * Turns a tree of model nodes into one run of bytes and back. Values are copied as they lie in
 * memory, with no tags or byte-order conversion, so both ends must share type layouts and putNode
 * and getNode must keep the same field order. Nodes go depth first, each before its children, with
 * counts ahead of lists and a presence byte ahead of optional parts. The reader records a failure
 * in one flag that the decoder checks at the end, and a shared budget bounds the vertices and
 * indices of the whole tree.
 */
#include <cstdint>
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/models/ModelImport.h"

namespace pelmora {

namespace {

// Appends raw bytes, so T must hold its whole value in itself; a string or vector passed to put
// would write its pointers instead of its contents.
struct WireWriter {
    std::string out;
    template <typename T>
    void put(const T& value) {
        out.append(reinterpret_cast<const char*>(&value), sizeof(T));
    }
    template <typename T>
    void putArray(const std::vector<T>& values) {
        put(std::uint32_t(values.size()));
        if (!values.empty())
            out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    }
    void putText(const std::string& text) {
        put(std::uint32_t(text.size()));
        out.append(text);
    }
};

// Once ok turns false it stays so, and later reads give zeros or empty values without moving.
// Callers can therefore read several fields in a row and test once. The bytes are viewed, not
// owned.
struct WireReader {
    std::string_view in;
    std::size_t at = 0;
    bool ok = true;
    template <typename T>
    T get() {
        T value{};
        // at never passes the end, so the subtraction cannot wrap.
        if (!ok || in.size() - at < sizeof(T)) {
            ok = false;
            return value;
        }
        std::memcpy(&value, in.data() + at, sizeof(T));
        at += sizeof(T);
        return value;
    }
    template <typename T>
    std::vector<T> getArray(std::size_t limit) {
        const std::uint32_t count = get<std::uint32_t>();
        // Checked before allocating, so a false count cannot claim memory the input does not back.
        // Dividing avoids an overflowing product: with 24 bytes left, at most two 12-byte
        // positions pass.
        if (!ok || count > limit || (in.size() - at) / sizeof(T) < count) {
            ok = false;
            return {};
        }
        std::vector<T> values(count);
        if (count > 0) std::memcpy(values.data(), in.data() + at, std::size_t(count) * sizeof(T));
        at += std::size_t(count) * sizeof(T);
        return values;
    }
    std::string getText() {
        const std::uint32_t size = get<std::uint32_t>();
        if (!ok || in.size() - at < size) {
            ok = false;
            return {};
        }
        std::string text(in.substr(at, size));
        at += size;
        return text;
    }
};

void putOptionalFloat(WireWriter& w, const std::optional<float>& value) {
    w.put(std::uint8_t(value ? 1 : 0));
    if (value) w.put(*value);
}

std::optional<float> getOptionalFloat(WireReader& r) {
    // After a failed read the byte is 0, which gives none; the reader's flag still tells this from
    // a value left out.
    if (r.get<std::uint8_t>() == 0) return std::nullopt;
    return r.get<float>();
}

void putNode(WireWriter& w, const ModelNode& node) {
    w.put(node.matrix);
    w.put(std::uint8_t(node.mesh ? 1 : 0));
    if (node.mesh) {
        const ModelMesh& mesh = *node.mesh;
        w.putArray(mesh.positions);
        w.putArray(mesh.normals);
        w.putArray(mesh.uvs);
        w.put(std::uint32_t(mesh.submeshes.size()));
        for (const ModelSubmesh& sub : mesh.submeshes) {
            w.putArray(sub.indices);
            w.put(std::uint8_t(sub.material ? 1 : 0));
            if (!sub.material) continue;
            const ModelMaterial& m = *sub.material;
            w.putArray(m.baseColor);
            putOptionalFloat(w, m.metallic);
            putOptionalFloat(w, m.roughness);
            w.put(std::uint8_t(m.texture.declared ? 1 : 0));
            w.putText(m.texture.encoded);
            w.put(std::int32_t(m.texture.width));
            w.put(std::int32_t(m.texture.height));
            w.putText(m.texture.file.string());
        }
    }
    w.put(std::uint32_t(node.children.size()));
    for (const ModelNode& child : node.children) putNode(w, child);
}

// What the tree may still use, passed by reference through the recursion so that many small meshes
// cannot exceed the caps together.
struct WireBudget {
    std::size_t vertices;
    std::size_t indices;
};

ModelNode getNode(WireReader& r, const ModelReadLimits& limits, WireBudget& budget, int depth) {
    ModelNode node;
    node.matrix = r.get<std::array<float, 16>>();
    if (r.get<std::uint8_t>() != 0) {
        ModelMesh mesh;
        mesh.positions = r.getArray<std::array<float, 3>>(budget.vertices);
        // With a cap of 1000, a first mesh of 600 vertices leaves 400 for all later ones.
        budget.vertices -= std::min(budget.vertices, mesh.positions.size());
        // Normals and uvs may be fewer than the positions, or none, but not more.
        mesh.normals = r.getArray<std::array<float, 3>>(mesh.positions.size());
        mesh.uvs = r.getArray<std::array<float, 2>>(mesh.positions.size());
        const std::uint32_t parts = r.get<std::uint32_t>();
        // Testing ok each turn ends the loop when the bytes run out, however large the count
        // claims to be.
        for (std::uint32_t p = 0; r.ok && p < parts; ++p) {
            ModelSubmesh sub;
            sub.indices = r.getArray<std::uint32_t>(budget.indices);
            budget.indices -= std::min(budget.indices, sub.indices.size());
            if (r.get<std::uint8_t>() != 0) {
                ModelMaterial m;
                m.baseColor = r.getArray<float>(4);
                m.metallic = getOptionalFloat(r);
                m.roughness = getOptionalFloat(r);
                m.texture.declared = r.get<std::uint8_t>() != 0;
                m.texture.encoded = r.getText();
                m.texture.width = r.get<std::int32_t>();
                m.texture.height = r.get<std::int32_t>();
                m.texture.file = r.getText();
                sub.material = std::move(m);
            }
            mesh.submeshes.push_back(std::move(sub));
        }
        node.mesh = std::move(mesh);
    }
    const std::uint32_t children = r.get<std::uint32_t>();
    // Refused before going down, which bounds the recursion. Roots have depth 0, so with a
    // maxDepth of 3 a node at depth 2 may exist but may not have children.
    if (children > 0 && depth + 1 >= limits.maxDepth) r.ok = false;
    for (std::uint32_t c = 0; r.ok && c < children; ++c)
        node.children.push_back(getNode(r, limits, budget, depth + 1));
    return node;
}

}  // namespace

std::string encodeModelNodes(const std::vector<ModelNode>& nodes) {
    WireWriter w;
    w.put(std::uint32_t(nodes.size()));
    for (const ModelNode& node : nodes) putNode(w, node);
    // A member is not moved implicitly on return, so without std::move the whole buffer would be
    // copied.
    return std::move(w.out);
}

std::optional<std::vector<ModelNode>> decodeModelNodes(std::string_view bytes,
                                                       const ModelReadLimits& limits) {
    WireReader r{bytes};
    WireBudget budget{limits.maxVertices, limits.maxIndices};
    const std::uint32_t count = r.get<std::uint32_t>();
    std::vector<ModelNode> nodes;
    for (std::uint32_t i = 0; r.ok && i < count; ++i) nodes.push_back(getNode(r, limits, budget, 0));
    // Bytes left over are a failure too. Empty input gives none, while a lone zero count gives an
    // empty list.
    if (!r.ok || r.at != bytes.size()) return std::nullopt;
    return nodes;
}

}  // namespace pelmora
