// 3D scene values: vocabularies, mesh sources, material presets, the clean-up of object
// transforms, and the JSON the project file holds.
#include <gtest/gtest.h>

#include "support/JsonRoundTrip.h"

#include <cmath>
#include <limits>

#include "model/Scene3D.h"

namespace pelmora {
namespace {

using testing::throughText;

using testing::decodeError;

// The JSON expectations for picture and model meshes spell this identifier out in upper case, so
// changing it means changing those literals as well.
const Uuid assetId = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const RGBA red{1, 0, 0, 1};

// Baseline object with its optional keyframes set and a repeated motion, so tests can see that the
// motion list keeps both its order and its duplicates. Values such as 0.7f, 1.3f and 0.3f have no
// exact binary form, which makes the number formatting matter. One keyframe carries a curve and
// the other has none, covering both forms of that optional.
Object3D sampleObject() {
    Object3D o;
    o.id = *Uuid::parse("0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9");
    o.name = "Gem";
    o.mesh = MeshSource::primitive(Primitive3D::gem);
    o.material = Material3D::makePreset(MaterialLook::glass);
    o.position = {0.25f, -1.5f, 3};
    o.rotation = {0, 45, 0.1f};
    o.scale = {1, 2, 0.3f};
    o.motions = {Motion3D::float_, Motion3D::popIn, Motion3D::float_};
    o.motionSpeed = 0.7f;
    o.motionAmount = 1.3f;
    o.keyframes =
        std::vector<Keyframe3D>{{0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, Curve::bezier(0.4, 0, 0.2, 1)},
                                {1.5, {1, 2, 3}, {0, 90, 0}, {2, 2, 2}, std::nullopt}};
    o.outline = true;
    o.outlineColor = {0.06, 0.04, 0.12, 1};
    return o;
}

// Several tests address the two objects by index, so their differences matter: the first has a gem
// mesh and keyframes, the second a text mesh, no keyframes and the hidden flag. Both come from
// sampleObject() and therefore share one id, which encoding, decoding and comparison here accept.
Scene3D sampleScene() {
    Scene3D s;
    s.id = *Uuid::parse("11111111-2222-4333-8444-555555555555");
    s.name = "Scene 1";
    s.objects = {sampleObject(), sampleObject()};
    s.objects[1].mesh = MeshSource::text("Hi", "Inter", 0.2f);
    s.objects[1].keyframes = std::nullopt;
    s.objects[1].isHidden = true;
    // The values are positional: field of view 32, distance 5.5, yaw -20, pitch 8, target, move,
    // move amount 1. The camera JSON checked in RoundTripsThroughText shows which is which,
    // because its keys are named.
    s.camera = {32, 5.5f, -20, 8, {0, 0.5f, 0}, CameraMove3D::pushIn, 1};
    s.lighting = Lighting3D::neon;
    s.background = RGBA{0.1, 0.2, 0.3, 0.5};
    s.groundShadow = false;
    s.duration = 6.5;
    return s;
}

// The counts cover whole vocabularies while the tables below hold only a selection, so a new case
// breaks a count even when no table row mentions it.
TEST(Scene3DVocabularies, CasesRawValuesAndTitles) {
    EXPECT_EQ(allCases<Primitive3D>().size(), 16u);
    EXPECT_EQ(allCases<Motion3D>().size(), 11u);
    EXPECT_EQ(allCases<CameraMove3D>().size(), 6u);
    EXPECT_EQ(allCases<Lighting3D>().size(), 6u);
    EXPECT_EQ(allCases<MaterialLook>().size(), 10u);

    const std::tuple<Primitive3D, const char*, const char*, const char*> primitives[] = {
        {Primitive3D::cube, "cube", "Cube", "cube.fill"},
        {Primitive3D::roundedCube, "roundedCube", "Rounded cube", "cube.fill"},
        {Primitive3D::torus, "torus", "Torus", "circle.circle"},
        {Primitive3D::gem, "gem", "Gem", "diamond.fill"},
        {Primitive3D::coin, "coin", "Coin", "cylinder.fill"},
        {Primitive3D::crown, "crown", "Crown", "crown.fill"},
        {Primitive3D::pill, "pill", "Pill button", "capsule.fill"},
        {Primitive3D::arrow, "arrow", "Arrow", "arrowshape.right.fill"},
    };
    for (auto [p, raw, title, symbol] : primitives) {
        EXPECT_EQ(getRawValue(p), raw);
        EXPECT_EQ(makeTitle(p), title);
        EXPECT_EQ(makeSymbolName(p), symbol);
    }
    // float is a reserved word in C++, hence the enumerator float_; its raw value, which is what
    // reaches the JSON, is plain "float".
    const std::tuple<Motion3D, const char*, const char*> motions[] = {
        {Motion3D::spin, "spin", "Spin"},     {Motion3D::float_, "float", "Float"},
        {Motion3D::popIn, "popIn", "Pop in"}, {Motion3D::flyIn, "flyIn", "Fly in"},
        {Motion3D::pulse, "pulse", "Pulse"},
    };
    for (auto [m, raw, title] : motions) {
        EXPECT_EQ(getRawValue(m), raw);
        EXPECT_EQ(makeTitle(m), title);
    }
    const std::tuple<CameraMove3D, const char*, const char*> moves[] = {
        {CameraMove3D::none, "none", "Still"},
        {CameraMove3D::pushIn, "pushIn", "Push in"},
        {CameraMove3D::pullOut, "pullOut", "Pull out"},
        {CameraMove3D::crane, "crane", "Crane up"},
    };
    for (auto [m, raw, title] : moves) {
        EXPECT_EQ(getRawValue(m), raw);
        EXPECT_EQ(makeTitle(m), title);
    }
    EXPECT_EQ(getRawValue(Lighting3D::dramatic), "dramatic");
    EXPECT_EQ(getRawValue(MaterialLook::candy), "candy");

    // Walking all the motions catches a raw value that is misspelled or shared by two cases,
    // including those the table above leaves out.
    for (auto m : allCases<Motion3D>()) EXPECT_EQ(parseRawValue<Motion3D>(getRawValue(m)), m);
    // Parsing accepts the exact raw value only. The enumerator's own spelling, a title, a
    // different letter case and empty text each give an empty optional instead of a nearest match.
    EXPECT_FALSE(parseRawValue<Motion3D>("float_"));
    EXPECT_FALSE(parseRawValue<Primitive3D>("Cube"));
    EXPECT_FALSE(parseRawValue<Lighting3D>("Studio"));
    EXPECT_FALSE(parseRawValue<CameraMove3D>("still"));
    EXPECT_FALSE(parseRawValue<MaterialLook>(""));
    // Decoding is stricter than parseRawValue: an unknown name raises an error that quotes both
    // the vocabulary and the offending text.
    EXPECT_EQ(decodeError<Lighting3D>(R"("noir")"),
              "Cannot initialize Lighting3D from invalid String value noir");
}

// A mesh source is written as an object with one key naming its case. Inside it, labelled values
// keep their label and the unlabelled first one goes under "_0".
TEST(MeshSourceValue, TitlesAndKeyedJson) {
    // Each row gives a source, its title and its exact JSON. Text titles wrap the string in curly
    // quotes without trimming it, so a single space or an empty string still yields a visible pair
    // of quotes.
    const std::tuple<MeshSource, const char*, const char*> cases[] = {
        {MeshSource::primitive(Primitive3D::torus), "Torus", R"({"primitive":{"_0":"torus"}})"},
        {MeshSource::text("Sale", "Inter", 0.25f), "\u201CSale\u201D",
         R"({"text":{"_0":"Sale","depth":0.25,"font":"Inter"}})"},
        {MeshSource::text(" ", "Inter", 0.3f), "\u201C \u201D",
         R"({"text":{"_0":" ","depth":0.3,"font":"Inter"}})"},
        {MeshSource::text("", "", 0), "\u201C\u201D", R"({"text":{"_0":"","depth":0,"font":""}})"},
        {MeshSource::inflate(assetId, 0.4f), "Inflated picture",
         R"({"inflate":{"assetID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","depth":0.4}})"},
        {MeshSource::extrude(assetId, 1), "Extruded picture",
         R"({"extrude":{"assetID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","depth":1}})"},
        {MeshSource::model(assetId), "Model",
         R"({"model":{"assetID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}})"},
    };
    // The same text is checked as output and as input, so writing and reading cannot drift apart
    // together unnoticed.
    for (const auto& [source, title, text] : cases) {
        EXPECT_EQ(source.makeTitle(), title);
        EXPECT_EQ(json::dump(json::encode(source)), text);
        EXPECT_EQ(json::decode<MeshSource>(json::parse(text)), source) << text;
    }

    // Only keys that name a case are counted, and exactly one must be found. Two known keys, an
    // empty object and the lone unknown key "sphere" therefore share one message. Once the case is
    // settled, its own members are required, so a text without a font or an inflate without a
    // depth fails.
    const std::pair<const char*, const char*> failures[] = {
        {R"({"primitive":{"_0":"torus"},"text":{"_0":"a","font":"b","depth":1}})",
         "Invalid number of keys found, expected one."},
        {R"({})", "Invalid number of keys found, expected one."},
        {R"({"sphere":{}})", "Invalid number of keys found, expected one."},
        {R"({"primitive":{"_0":"donut"}})",
         "Cannot initialize Primitive3D from invalid String value donut"},
        {R"({"text":{"_0":"a","depth":1}})", "No value associated with key \"font\"."},
        {R"({"inflate":{"assetID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}})",
         "No value associated with key \"depth\"."},
        {R"({"model":{}})", "No value associated with key \"assetID\"."},
    };
    for (auto [text, message] : failures) EXPECT_EQ(decodeError<MeshSource>(text), message) << text;
    // Keys that name no case are ignored.
    EXPECT_EQ(json::decode<MeshSource>(json::parse(R"({"x":1,"primitive":{"_0":"cone"}})")),
              MeshSource::primitive(Primitive3D::cone));
}

// Fixes the numbers behind each look, and shows that a colour passed to makePreset replaces the
// preset's colour and nothing else.
TEST(Material3DPresets, TableAndGivenColour) {
    struct Row {
        MaterialLook look;
        float metallic, roughness, emission, opacity;
        bool toon;
        RGBA color;
    };
    const Row rows[] = {
        {MaterialLook::plastic, 0, 0.3f, 0, 1, false, {0.45, 0.36, 0.96, 1}},
        {MaterialLook::gold, 1, 0.22f, 0, 1, false, {1.0, 0.77, 0.34, 1}},
        {MaterialLook::chrome, 1, 0.06f, 0, 1, false, {0.95, 0.95, 0.97, 1}},
        {MaterialLook::clay, 0, 0.85f, 0, 1, false, {0.93, 0.62, 0.52, 1}},
        {MaterialLook::toon, 0, 0.4f, 0, 1, true, {1.0, 0.42, 0.35, 1}},
        {MaterialLook::glass, 0, 0.04f, 0, 0.35f, false, {0.75, 0.9, 1.0, 1}},
        {MaterialLook::neon, 0, 0.5f, 1.2f, 1, false, {0.37, 0.82, 1.0, 1}},
        {MaterialLook::pearl, 0.35f, 0.18f, 0, 1, false, {0.96, 0.93, 1.0, 1}},
        {MaterialLook::rubber, 0, 0.95f, 0, 1, false, {0.12, 0.12, 0.14, 1}},
        {MaterialLook::candy, 0, 0.08f, 0, 1, false, {1.0, 0.37, 0.64, 1}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(getRawValue(r.look)));
        // The initializer follows Material3D's member order, with colour second, whereas Row keeps
        // its colour last. Reordering either type without adjusting this line would mix up the
        // values.
        const Material3D expected{r.look,     r.color,   r.metallic, r.roughness,
                                  r.emission, r.opacity, r.toon};
        EXPECT_EQ(Material3D::makePreset(r.look), expected);
        auto withRed = Material3D::makePreset(r.look, red);
        EXPECT_EQ(withRed.color, red);
        // Putting the table's colour back lets one comparison prove that the remaining members
        // were untouched by the override.
        withRed.color = r.color;
        EXPECT_EQ(withRed, expected);
        EXPECT_EQ(throughText(expected), expected);
    }
    // Single-precision members are written in their shortest form.
    EXPECT_EQ(json::dump(json::encode(Material3D::makePreset(MaterialLook::glass))),
              R"({"color":{"a":1,"b":1,"g":0.9,"r":0.75},"emission":0,"look":"glass",)"
              R"("metallic":0,"opacity":0.35,"roughness":0.04,"toon":false})");
    // Even a plain flag is required when reading: a material without "toon" is an error and does
    // not fall back to false.
    EXPECT_EQ(
        decodeError<Material3D>(
            R"({"look":"gold","color":{"r":1,"g":1,"b":1,"a":1},"metallic":1,"roughness":0.2,"emission":0,"opacity":1})"),
        "No value associated with key \"toon\".");
    // 1e300 is a valid double but far beyond the largest float, about 3.4e38. Reading reports this
    // instead of letting the value turn into infinity.
    EXPECT_EQ(
        decodeError<Material3D>(
            R"({"look":"gold","color":{"r":1,"g":1,"b":1,"a":1},"metallic":1e300,"roughness":0.2,"emission":0,"opacity":1,"toon":false})"),
        "Parsed JSON number <1e+300> does not fit in Float.");
}

// sanitize() treats bad numbers in two ways. NaN and the infinities are replaced by a default: 0
// for position, 1 for scale, 0.5 for speed and 1 for amount. Finite values outside the range are
// moved to the nearest bound: 10000 either way for position, 100000 either way for rotation, and
// 0.01 to 1000 for scale.
TEST(Object3DSanitize, RepairsAndBoundsTransform) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Vector3 position, rotation, scale;
        float speed, amount;
        Vector3 wantPosition, wantRotation, wantScale;
        float wantSpeed, wantAmount;
    };
    // In the first case position {nan, 20000, -3} becomes {0, 10000, -3} and scale {0, inf, 2}
    // becomes {0.01, 1, 2}. In the second, a position of minus infinity becomes 0, not -10000, so
    // infinity is not clamped to a bound. The last case sits on or inside the limits and must come
    // back unchanged. Speed 40 and amount -7 show that finite values there are not pulled into a
    // narrow range.
    const Case cases[] = {
        {{nan, 20000, -3},
         {0, 0, 0},
         {0, inf, 2},
         nan,
         -7,
         {0, 10000, -3},
         {0, 0, 0},
         {0.01f, 1, 2},
         0.5f,
         -7},
        {{-inf, -10001, 10000},
         {nan, 200000, -100001},
         {-5, 1001, nan},
         inf,
         -inf,
         {0, -10000, 10000},
         {0, 100000, -100000},
         {0.01f, 1000, 1},
         0.5f,
         1},
        {{1, 2, 3},
         {-720, 45, 99999},
         {0.01f, 1000, 0.5f},
         40,
         0,
         {1, 2, 3},
         {-720, 45, 99999},
         {0.01f, 1000, 0.5f},
         40,
         0},
    };
    for (const auto& c : cases) {
        Object3D o = sampleObject();
        o.position = c.position;
        o.rotation = c.rotation;
        o.scale = c.scale;
        o.motionSpeed = c.speed;
        o.motionAmount = c.amount;
        // The copy is taken after the bad values are assigned and only the five repaired members
        // are then overwritten, so the comparison also fails if sanitize() alters anything else,
        // such as the keyframes or the material.
        Object3D expected = o;
        expected.position = c.wantPosition;
        expected.rotation = c.wantRotation;
        expected.scale = c.wantScale;
        expected.motionSpeed = c.wantSpeed;
        expected.motionAmount = c.wantAmount;
        o.sanitize();
        EXPECT_EQ(o, expected);
        // Encoding throws on numbers that are not finite, so this confirms that a repaired object
        // can be saved.
        EXPECT_NO_THROW(json::encode(o));
    }
}

// Goes through actual text, so number formatting and parsing are covered along with the encoders.
// The second scene has no background and no objects, the smallest form of both members.
TEST(Scene3DJson, RoundTripsThroughText) {
    const Scene3D scene = sampleScene();
    EXPECT_EQ(throughText(scene), scene);
    Scene3D plain = scene;
    plain.background = std::nullopt;
    plain.objects.clear();
    EXPECT_EQ(throughText(plain), plain);

    Json j = json::encode(scene);
    std::vector<std::string> keys;
    for (auto& [k, v] : j.items()) keys.push_back(k);
    // The list must match in full, so an added, renamed or dropped scene key fails here. Such a
    // change would alter the stored format.
    EXPECT_EQ(keys, (std::vector<std::string>{"background", "camera", "duration", "groundShadow",
                                              "id", "lighting", "name", "objects"}));
    EXPECT_EQ(
        json::dump(j["camera"]),
        R"({"distance":5.5,"fov":32,"move":"pushIn","moveAmount":1,"pitch":8,"target":[0,0.5,0],"yaw":-20})");
    const Json& object = j["objects"][0];
    // The total includes the optional "keyframes" key, which is present because the first sample
    // object has keyframes.
    EXPECT_EQ(object.size(), 14u);
    EXPECT_EQ(json::dump(object["motions"]), R"(["float","popIn","float"])");
    // 0.3f widened to double would print as 0.30000001192092896. The shortest text that reads back
    // as the same float is expected instead, and likewise 0.7 for the speed below.
    EXPECT_EQ(json::dump(object["scale"]), "[1,2,0.3]");
    EXPECT_EQ(json::dump(object["motionSpeed"]), "0.7");
    // Curve::bezier takes x1, y1, x2, y2, while the dump sorts its keys, so 0.4, 0, 0.2, 1 appears
    // as x1, x2, y1, y2 with the middle two exchanged.
    EXPECT_EQ(json::dump(object["keyframes"][0]["curve"]),
              R"({"bezier":{"x1":0.4,"x2":0.2,"y1":0,"y2":1}})");
    // An empty optional leaves its key out altogether; it is not written as null.
    EXPECT_FALSE(object["keyframes"][1].contains("curve"));
    EXPECT_FALSE(j["objects"][1].contains("keyframes"));
    EXPECT_FALSE(json::encode(plain).contains("background"));
}

TEST(Scene3DJson, OptionalAndRequiredMembers) {
    const Json full = json::encode(sampleScene());

    Json noBackground = full;
    noBackground.erase("background");
    auto scene = json::decode<Scene3D>(noBackground);
    EXPECT_FALSE(scene.background);
    EXPECT_FALSE(json::encode(scene).contains("background"));
    // The key was erased above, and this assignment adds it again holding null. Reading must treat
    // null and a missing key alike.
    noBackground["background"] = nullptr;
    EXPECT_FALSE(json::decode<Scene3D>(noBackground).background);

    Json noKeyframes = full;
    noKeyframes["objects"][0].erase("keyframes");
    EXPECT_FALSE(json::decode<Scene3D>(noKeyframes).objects[0].keyframes);
    // An empty list is not the same as no list: it decodes to an engaged optional holding an empty
    // vector, and the two states must survive a save separately.
    Json emptyKeyframes = full;
    emptyKeyframes["objects"][0]["keyframes"] = Json::array();
    EXPECT_EQ(json::decode<Scene3D>(emptyKeyframes).objects[0].keyframes,
              std::vector<Keyframe3D>{});

    // Each row damages one spot of a valid scene. The lambdas capture nothing, which is what
    // allows them to be stored as plain function pointers.
    struct Failure {
        const char* what;
        void (*change)(Json&);
        const char* message;
    };
    // The messages end with the path to the failing value, with list positions in brackets. A
    // missing key is included in its own path, as in objects[0].outline, although nothing exists
    // there.
    const Failure failures[] = {
        {"object outline", [](Json& j) { j["objects"][0].erase("outline"); },
         "No value associated with key \"outline\". (at objects[0].outline)"},
        {"scene duration", [](Json& j) { j.erase("duration"); },
         "No value associated with key \"duration\". (at duration)"},
        {"camera move", [](Json& j) { j["camera"]["move"] = "dolly"; },
         "Cannot initialize CameraMove3D from invalid String value dolly (at camera.move)"},
        {"camera target length",
         [](Json& j) {
             j["camera"]["target"] = Json::array({0, 1});
         },
         "Expected 3 values for a vector but found 2. (at camera.target)"},
        {"float out of range", [](Json& j) { j["objects"][1]["position"][2] = 1e39; },
         "Parsed JSON number <1e+39> does not fit in Float. (at objects[1].position[2])"},
        {"motion name", [](Json& j) { j["objects"][0]["motions"][1] = "Float"; },
         "Cannot initialize Motion3D from invalid String value Float (at objects[0].motions[1])"},
        {"keyframe time", [](Json& j) { j["objects"][0]["keyframes"][0].erase("time"); },
         "No value associated with key \"time\". (at objects[0].keyframes[0].time)"},
        {"text depth", [](Json& j) { j["objects"][1]["mesh"]["text"]["depth"] = "deep"; },
         "Expected to decode Double but found a string instead. (at objects[1].mesh.text.depth)"},
    };
    for (const auto& f : failures) {
        // Starting from a fresh copy keeps one row's damage from leaking into the next and
        // changing which error is met first.
        Json j = full;
        f.change(j);
        try {
            json::decode<Scene3D>(j);
            // Reached only if decoding accepted the damaged scene; without it such a row would
            // pass silently.
            ADD_FAILURE() << f.what;
        } catch (const JsonDecodeError& e) {
            EXPECT_EQ(e.describe(), f.message) << f.what;
        }
    }
}

// Each change touches one part of the scene, down to nested values such as a mesh depth, and must
// be seen by both operator== and hashValue. Some are deliberately small: a missing curve against a
// linear one, or missing keyframes against an empty list.
TEST(Scene3DValue, EqualityAndHashFollowEveryMember) {
    const Scene3D base = sampleScene();
    const std::pair<const char*, void (*)(Scene3D&)> changes[] = {
        {"name", [](Scene3D& s) { s.name = "Scene 2"; }},
        {"object order", [](Scene3D& s) { std::swap(s.objects[0], s.objects[1]); }},
        {"object scale", [](Scene3D& s) { s.objects[0].scale.z = 0.31f; }},
        {"keyframe curve",
         [](Scene3D& s) { (*s.objects[0].keyframes)[1].curve = Curve::linear(); }},
        {"empty keyframes", [](Scene3D& s) { s.objects[1].keyframes = std::vector<Keyframe3D>{}; }},
        {"material", [](Scene3D& s) { s.objects[0].material.toon = true; }},
        {"mesh depth",
         [](Scene3D& s) { std::get<MeshSource::Text>(s.objects[1].mesh.value).depth = 0.5f; }},
        {"camera", [](Scene3D& s) { s.camera.moveAmount = 0.5f; }},
        {"lighting", [](Scene3D& s) { s.lighting = Lighting3D::soft; }},
        {"background", [](Scene3D& s) { s.background = std::nullopt; }},
        {"shadow", [](Scene3D& s) { s.groundShadow = true; }},
        {"duration", [](Scene3D& s) { s.duration = 6.25; }},
    };
    for (auto [what, change] : changes) {
        Scene3D s = base;
        change(s);
        EXPECT_NE(s, base) << what;
        // Unequal values may in general share a hash, so this holds for these particular pairs and
        // is not a promise about arbitrary scenes.
        EXPECT_NE(hashValue(s), hashValue(base)) << what;
    }
    Scene3D same = base;
    same.objects[0].position.x = 0.25f;
    same.camera.yaw = -20;
    // Negative zero compares equal to the sample's 0, so its hash must match too. Hashing the raw
    // bits of the float would break this, because the sign bit differs.
    same.objects[0].rotation.x = -0.0f;
    EXPECT_EQ(same, base);
    EXPECT_EQ(hashValue(same), hashValue(base));
}

// JSON has no spelling for NaN or infinity, so encoding throws instead of writing something that
// could not be read back.
TEST(Scene3DJson, NonFiniteNumbersAreNotWritten) {
    Scene3D s = sampleScene();
    s.objects[0].material.emission = std::numeric_limits<float>::infinity();
    EXPECT_THROW(json::encode(s), JsonEncodeError);
    // The scene is rebuilt so that the infinite emission cannot cause the second throw; only the
    // NaN speed is left to do it.
    s = sampleScene();
    s.objects[0].motionSpeed = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(json::encode(s), JsonEncodeError);
    // The NaN speed becomes 0.5 here, after which the same scene encodes and round-trips.
    s.objects[0].sanitize();
    EXPECT_EQ(throughText(s), s);
}

}  // namespace
}  // namespace pelmora
