#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/models/ModelFile.h"
#include "platform/models/ModelReferences.h"
#include "scene3d/MeshChecks.h"
#include "scene3d/MeshData.h"
#include "scene3d/ModelMesh.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// Two triangles in two objects: a blue one, and one drawn with a picture beside the file.
// No normals: they are made on reading.
constexpr const char* kPicturedObj = R"(mtllib model.mtl
o First
v 0 0 0
v 1 0 0
v 1 1 0
vt 0.25 0.75
vt 1 0
vt 1 1
usemtl Blue
f 1/1 2/2 3/3
o Second
v 0 0 1
v 1 0 1
v 1 1 1
usemtl Pictured
f 4/1 5/2 6/3
)";

constexpr const char* kPicturedMtl = R"(newmtl Blue
Kd 0.2 0.4 0.6
newmtl Pictured
Kd 1 1 1
map_Kd picture.png
newmtl Outside
Kd 0.9 0.1 0.1
map_Kd ../outside.png
)";

// A triangle and a tilted one; the second object sits under a parent moved 2 units along x, and
// a third is stretched 4 times along y. Buffers are base64 data inside the file.
std::string makeGltf() {
    QByteArray buffer;
    auto putFloats = [&](std::initializer_list<float> values) {
        for (float v : values) buffer.append(reinterpret_cast<const char*>(&v), 4);
    };
    putFloats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    for (std::uint16_t i : {0, 1, 2, 0}) buffer.append(reinterpret_cast<const char*>(&i), 2);
    buffer.append(QByteArray(44 - buffer.size(), '\0'));
    putFloats({0, 0, 0, 1, 1, 0, 0, 0, 1});
    const std::string data = QByteArray("data:application/octet-stream;base64,").append(buffer.toBase64()).toStdString();
    return R"({
 "asset": {"version": "2.0"},
 "scene": 0,
 "scenes": [{"nodes": [0, 1, 3]}],
 "nodes": [
  {"mesh": 0},
  {"translation": [2, 0, 0], "children": [2]},
  {"mesh": 1},
  {"mesh": 2, "scale": [1, 4, 1], "translation": [0, -3, 0]}
 ],
 "meshes": [
  {"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]},
  {"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 1}]},
  {"primitives": [{"attributes": {"POSITION": 2}, "material": 1}]}
 ],
 "materials": [
  {"pbrMetallicRoughness": {"baseColorFactor": [0.2, 0.4, 0.6, 0.5], "metallicFactor": 0.25,
                            "roughnessFactor": 0.75}},
  {"pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1]}}
 ],
 "buffers": [{"byteLength": 80, "uri": ")" + data + R"("}],
 "bufferViews": [
  {"buffer": 0, "byteOffset": 0, "byteLength": 36},
  {"buffer": 0, "byteOffset": 36, "byteLength": 6},
  {"buffer": 0, "byteOffset": 44, "byteLength": 36}
 ],
 "accessors": [
  {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
  {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"},
  {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 1]}
 ]
})";
}

// One face names a vertex the file does not have.
constexpr const char* kBadIndexPly = R"(ply
format ascii 1.0
element vertex 4
property float x
property float y
property float z
element face 3
property list uchar int vertex_indices
end_header
0 0 0
1 0 0
1 1 0
0 1 0
3 0 1 2
3 0 2 99
3 0 2 3
)";

constexpr const char* kStl = R"(solid two
facet normal 0 0 1
 outer loop
  vertex 0 0 0
  vertex 2 0 0
  vertex 2 1 0
 endloop
endfacet
facet normal 0 0 1
 outer loop
  vertex 0 0 0
  vertex 2 1 0
  vertex 0 1 0
 endloop
endfacet
endsolid two
)";

class ModelFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = fs::path(dir.path().toStdString());
        models = root / "models";
        fs::create_directories(models);
        QImage picture(8, 4, QImage::Format_RGB32);
        picture.fill(QColor(250, 20, 20));
        ASSERT_TRUE(picture.save(QString::fromStdString((models / "picture.png").string())));
        ASSERT_TRUE(picture.save(QString::fromStdString((root / "outside.png").string())));
        writeText(models / "model.obj", kPicturedObj);
        writeText(models / "model.mtl", kPicturedMtl);
    }
    QTemporaryDir dir;
    fs::path root, models;
};

Vector3 centreOfPart(const MeshData& mesh, const MeshData::Part& part) {
    Vector3 sum;
    for (int i = part.start; i < part.start + part.count; ++i)
        sum = sum + mesh.vertices[mesh.indices[std::size_t(i)]].position;
    return sum / float(part.count);
}

TEST_F(ModelFiles, ObjWithMaterialsKeepsPartsColourTextureAndMakesNormals) {
    const MeshData mesh = MeshData::loadModel(models / "model.obj");
    testing::expectValidMesh(mesh, "obj");
    ASSERT_EQ(mesh.parts.size(), 2u);
    EXPECT_EQ(mesh.parts[0].color, (MeshColor{0.2f, 0.4f, 0.6f, 1}));
    EXPECT_FALSE(mesh.parts[0].texture);
    ASSERT_TRUE(mesh.parts[1].texture);
    EXPECT_EQ(mesh.parts[1].texture->size(), QSize(8, 4));
    EXPECT_FALSE(mesh.parts[1].color);
    EXPECT_FALSE(mesh.texture);
    // The triangle is counter-clockwise from +z: its generated normals face +z.
    for (const Vertex3D& v : mesh.vertices) EXPECT_NEAR(v.normal.z, 1, 1e-5);
    // vt (0.25, 0.75) is read as (u, 1 − v).
    const Vertex3D& first = mesh.vertices[mesh.indices[0]];
    EXPECT_FLOAT_EQ(first.uv.x, 0.25f);
    EXPECT_FLOAT_EQ(first.uv.y, 0.25f);
    const MeshData::Bounds b = mesh.bounds();
    EXPECT_NEAR(std::max({b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z}), 1, 1e-6);
}

TEST_F(ModelFiles, TexturesOutsideTheModelsFolderAreNotRead) {
    writeText(models / "escape.obj", "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Outside\nf 1 2 3\n");
    const MeshData mesh = MeshData::loadModel(models / "escape.obj");
    ASSERT_EQ(mesh.parts.size(), 1u);
    EXPECT_FALSE(mesh.parts[0].texture);
    // A base colour given as a picture gives no colour when the picture is not read.
    EXPECT_FALSE(mesh.parts[0].color);
    EXPECT_EQ(mesh.indices.size(), 3u);
}

TEST_F(ModelFiles, GltfPlacesMeshesByTheirParentsAndReadsPbrValues) {
    writeText(models / "scene.gltf", makeGltf());
    const MeshData mesh = MeshData::loadModel(models / "scene.gltf");
    testing::expectValidMesh(mesh, "gltf");
    ASSERT_EQ(mesh.parts.size(), 3u);
    EXPECT_EQ(mesh.parts[0].color, (MeshColor{0.2f, 0.4f, 0.6f, 0.5f}));
    EXPECT_EQ(mesh.parts[0].metallic, 0.25f);
    EXPECT_EQ(mesh.parts[0].roughness, 0.75f);
    // Before fitting the second triangle lies 2 units right of the first; the model spans 3
    // units along x then (the stretched third one 4 along y, so 4 is the largest extent).
    const Vector3 shift = centreOfPart(mesh, mesh.parts[1]) - centreOfPart(mesh, mesh.parts[0]);
    EXPECT_NEAR(shift.x, 2.0f / 4, 1e-5);
    EXPECT_NEAR(shift.y, 0, 1e-6);
    const MeshData::Bounds b = mesh.bounds();
    EXPECT_NEAR(b.max.y - b.min.y, 1, 1e-6);
    // Non-uniform scale: the normals stay perpendicular to the stretched triangle.
    const MeshData::Part& stretched = mesh.parts[2];
    ASSERT_EQ(stretched.count, 3);
    const Vertex3D& a = mesh.vertices[mesh.indices[std::size_t(stretched.start)]];
    const Vertex3D& bb = mesh.vertices[mesh.indices[std::size_t(stretched.start) + 1]];
    const Vertex3D& c = mesh.vertices[mesh.indices[std::size_t(stretched.start) + 2]];
    for (const Vertex3D* v : {&a, &bb, &c}) {
        EXPECT_NEAR(dot(v->normal, normalize(bb.position - a.position)), 0, 1e-5);
        EXPECT_NEAR(dot(v->normal, normalize(c.position - a.position)), 0, 1e-5);
    }
}

TEST_F(ModelFiles, BadIndicesAreDroppedAndCapsRefuseLargeFiles) {
    writeText(models / "bad.ply", kBadIndexPly);
    const MeshData mesh = MeshData::loadModel(models / "bad.ply");
    testing::expectValidMesh(mesh, "ply");
    EXPECT_EQ(mesh.indices.size(), 6u);
    EXPECT_EQ(mesh.parts.size(), 1u);

    EXPECT_EQ(readModelFile(models / "bad.ply").size(), 1u);
    ModelReadLimits fewVertices;
    fewVertices.maxVertices = 3;
    EXPECT_TRUE(readModelFile(models / "bad.ply", fewVertices).empty());
    ModelReadLimits fewIndices;
    fewIndices.maxIndices = 5;
    EXPECT_TRUE(readModelFile(models / "bad.ply", fewIndices).empty());
}

TEST_F(ModelFiles, StlAndAFileConvertedByAssimpsCommand) {
    writeText(models / "plate.stl", kStl);
    const MeshData plate = MeshData::loadModel(models / "plate.stl");
    testing::expectValidMesh(plate, "stl");
    EXPECT_EQ(plate.indices.size(), 6u);
    for (const Vertex3D& v : plate.vertices) EXPECT_NEAR(v.normal.z, 1, 1e-6);
    EXPECT_NEAR(plate.bounds().max.x - plate.bounds().min.x, 1, 1e-6);

    const fs::path converted = models / "converted.glb";
    QProcess assimp;
    assimp.start("assimp", {"export", QString::fromStdString((models / "model.obj").string()),
                            QString::fromStdString(converted.string())});
    ASSERT_TRUE(assimp.waitForFinished(60000));
    ASSERT_EQ(assimp.exitCode(), 0) << assimp.readAllStandardError().toStdString();
    const MeshData mesh = MeshData::loadModel(converted);
    testing::expectValidMesh(mesh, "glb");
    ASSERT_EQ(mesh.parts.size(), 2u);
    EXPECT_EQ(mesh.indices.size(), 6u);
    ASSERT_TRUE(mesh.parts[0].color);
    EXPECT_NEAR((*mesh.parts[0].color)[2], 0.6f, 1e-5);
    EXPECT_TRUE(mesh.parts[1].texture);
}

TEST_F(ModelFiles, UnreadableFilesGiveTheEmptyMesh) {
    std::mt19937 random(7);
    std::string garbage(4096, '\0');
    for (char& c : garbage) c = char(random());
    const std::string gltf = makeGltf();
    const std::vector<std::pair<std::string, std::string>> files{
        {"capture.usdz", std::string("PK\x03\x04", 4) + garbage.substr(0, 200)},
        {"truncated.gltf", gltf.substr(0, gltf.size() / 2)},
        {"truncated.stl", std::string(80, ' ') + std::string("\x10\x27\0\0", 4) + garbage.substr(0, 100)},
        {"garbage.fbx", garbage},
        {"garbage.glb", "glTF" + garbage},
        {"garbage.3ds", garbage},
        {"empty.obj", ""},
    };
    for (const auto& [name, bytes] : files) {
        writeText(models / name, bytes);
        const MeshData mesh = MeshData::loadModel(models / name);
        EXPECT_TRUE(mesh.vertices.empty()) << name;
        EXPECT_TRUE(mesh.indices.empty()) << name;
    }
    // Assimp loops for ever on an ASCII PLY file that ends after its header, and aborts on an
    // assertion for one cut inside its vertices: the parse runs in a child process, given up
    // after its time limit, and a crash there is only an unreadable file.
    ModelReadLimits quick;
    quick.timeLimit = std::chrono::milliseconds(1500);
    const std::string ply = kBadIndexPly;
    for (std::size_t cut : {ply.find("end_header") + 11, std::size_t(120), ply.find("1 1 0")}) {
        writeText(models / "cut.ply", ply.substr(0, cut));
        EXPECT_TRUE(readModelFile(models / "cut.ply", quick).empty()) << cut;
    }
    EXPECT_TRUE(MeshData::loadModel(models / "missing.obj").vertices.empty());
    EXPECT_TRUE(MeshData::loadModel(models).vertices.empty());
}


// What a model names beside itself is found only inside its own folder: an OBJ's libraries and
// the pictures they name (options before the name skipped), a glTF's buffers and pictures
// (percent escapes read, data URIs left alone). Names that leave the folder, absolute paths,
// folders and absent files are listed as missing, each once.
TEST_F(ModelFiles, WhatAModelNamesIsFoundOnlyInsideItsFolder) {
    fs::create_directories(models / "maps");
    fs::create_directories(models / "folder.png");
    for (const char* name : {"maps/wood grain.png", "bump.png", "scene.bin", "sky tex.png"})
        writeText(models / name, "bytes");
    writeText(models / "box.mtl", "newmtl Wood\nmap_Kd -s 1 1 1 -clamp on maps/wood grain.png\n"
                                  "bump -bm 0.5 bump.png\nmap_Ks ../outside.png\nmap_d folder.png\n"
                                  "map_Ka missing.png\nmap_Kd ./maps/../bump.png\nmap_Ke " +
                                      (root / "outside.png").string() + "\n");
    writeText(models / "box.obj", "# a box\nmtllib box.mtl\nmtllib absent.mtl\nmtllib box.mtl\nv 0 0 0\n");
    writeText(models / "scene.gltf", R"({"asset": {"version": "2.0"},
        "buffers": [{"uri": "scene.bin"}, {"uri": "data:application/octet-stream;base64,AAAA"},
                    {"uri": "../escape.bin"}],
        "images": [{"uri": "sky%20tex.png"}, {"uri": "gone.png"}, {"bufferView": 0}]})");
    const struct {
        const char* model;
        std::vector<fs::path> files;
        std::vector<std::string> missing;
    } cases[] = {
        {"box.obj", {"box.mtl", "maps/wood grain.png", "bump.png"},
         {"../outside.png", "folder.png", "missing.png", (root / "outside.png").string(), "absent.mtl"}},
        {"scene.gltf", {"scene.bin", "sky tex.png"}, {"../escape.bin", "gone.png"}},
        {"plate.stl", {}, {}},
    };
    writeText(models / "plate.stl", kStl);
    for (const auto& c : cases) {
        const ModelReferences found = findModelReferences(models / c.model);
        EXPECT_EQ(found.files, c.files) << c.model;
        EXPECT_EQ(found.missing, c.missing) << c.model;
    }
}

// A glTF whose buffer and picture are separate files reads them from the folder of files it is
// given in place of its own: the mesh and its picture come back; from its own folder, where
// they are not, the mesh reads as empty.
TEST_F(ModelFiles, AGltfReadsItsBufferAndPictureFromItsFolderOfFiles) {
    QByteArray buffer;
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 1.f, 1.f})
        buffer.append(reinterpret_cast<const char*>(&v), 4);
    const fs::path lonely = root / "lonely";
    const fs::path companions = root / "companions";
    fs::create_directories(lonely);
    fs::create_directories(companions / "pictures");
    writeText(companions / "tri.bin", buffer.toStdString());
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(QColor(30, 200, 60));
    ASSERT_TRUE(picture.save(QString::fromStdString((companions / "pictures" / "green.png").string())));
    writeText(lonely / "tri.gltf", R"({"asset": {"version": "2.0"}, "scene": 0,
        "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1}, "material": 0}]}],
        "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
        "textures": [{"source": 0}], "images": [{"uri": "pictures/green.png"}],
        "buffers": [{"byteLength": 60, "uri": "tri.bin"}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                        {"buffer": 0, "byteOffset": 36, "byteLength": 24}],
        "accessors": [
          {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
          {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC2"}]})");
    EXPECT_TRUE(MeshData::loadModel(lonely / "tri.gltf").vertices.empty());
    const MeshData mesh = loadModelWithCompanions(lonely / "tri.gltf", companions);
    testing::expectValidMesh(mesh, "gltf with companions");
    ASSERT_EQ(mesh.parts.size(), 1u);
    ASSERT_TRUE(mesh.parts[0].texture);
    EXPECT_EQ(mesh.parts[0].texture->pixelColor(1, 1), QColor(30, 200, 60));
    // The folder of files is the only place read: a picture named out of it is not.
    ASSERT_TRUE(picture.save(QString::fromStdString((root / "secret.png").string())));
    writeText(lonely / "out.gltf", R"({"asset": {"version": "2.0"}, "scene": 0,
        "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "material": 0}]}],
        "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
        "textures": [{"source": 0}], "images": [{"uri": "../secret.png"}],
        "buffers": [{"byteLength": 60, "uri": "tri.bin"}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]}]})");
    const MeshData outside = loadModelWithCompanions(lonely / "out.gltf", companions);
    ASSERT_EQ(outside.parts.size(), 1u);
    EXPECT_FALSE(outside.parts[0].texture);
}

}  // namespace
}  // namespace pelmora
