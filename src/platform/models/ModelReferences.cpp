/*
 * Finds the other files a model depends on by scanning its text for names, without importing the
 * model. The extension picks the scan: OBJ lines lead to material libraries, which are read in
 * turn for picture names, while glTF JSON, bare or inside a binary container, gives the URIs of
 * buffers and images. Each name goes to one shared Collector, which decides whether it lies in the
 * model's folder and lists it as found or missing. The lists are moved out once, after the scan
 * has ended.
 */
#include "platform/models/ModelReferences.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pelmora {

namespace {


// Holds for the model and for each material library alike; a file of exactly this size is still
// read.
constexpr std::uintmax_t kLargestReadFile = 64ull * 1024 * 1024;

std::optional<std::string> readWhole(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // An absent file ends here, and an oversized one is turned away before any of its bytes are
    // loaded.
    if (error || size > kLargestReadFile) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string lowerExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // tolower is undefined for negative values, which a plain char can hold for bytes outside
    // ASCII, hence the cast.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The result views the caller's text and must not outlive it; white space alone gives an empty
// view.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

class Collector {
public:
    explicit Collector(const std::filesystem::path& model) {
        std::error_code error;
        // Links in the folder's path are resolved because take compares it with resolved paths;
        // left unresolved, the model's own files could seem to lie outside it.
        folder_ = std::filesystem::weakly_canonical(model, error).parent_path();
        // An empty folder makes take refuse every name.
        if (error) folder_.clear();
    }

    // The name's file inside the folder, taken once; none (and a note) otherwise.
    std::optional<std::filesystem::path> take(std::string name) {
        for (char& c : name)
            if (c == '\\') c = '/';
        const std::filesystem::path written(name);
        // Normalising lets the first part decide: "tex/../wood.png" becomes "wood.png" and passes,
        // "tex/../../wood.png" becomes "../wood.png" and is refused.
        const std::filesystem::path relative = written.lexically_normal();
        std::error_code error;
        const bool inside = !folder_.empty() && !name.empty() && written.is_relative() &&
                            !relative.empty() && *relative.begin() != "..";
        // The text does not show where a link leads, so the path is resolved on disk and held
        // against the folder again. A name already refused is not looked up.
        const std::filesystem::path resolved = inside ? std::filesystem::weakly_canonical(folder_ / relative, error) : std::filesystem::path();
        const std::filesystem::path within = resolved.lexically_relative(folder_);
        if (!inside || error || within.empty() || *within.begin() == ".." ||
            !std::filesystem::is_regular_file(resolved, error)) {
            if (!name.empty() && std::find(found_.missing.begin(), found_.missing.end(), name) ==
                                     found_.missing.end())
                found_.missing.push_back(name);
            return std::nullopt;
        }
        // Compared in normalised form, so "./wood.png" and "wood.png" make one entry.
        if (std::find(found_.files.begin(), found_.files.end(), relative) == found_.files.end())
            found_.files.push_back(relative);
        return folder_ / relative;
    }

    // Callable only on an rvalue, as it leaves the collector without its lists.
    ModelReferences result() && { return std::move(found_); }

private:
    std::filesystem::path folder_;
    ModelReferences found_;
};

// An OBJ material library's picture statements: options first ("-s 1 1 1", "-clamp on"), then
// the rest of the line is the name, as the reader takes it.
void collectMaterialPictures(const std::string& text, Collector& collector) {
    static constexpr std::string_view kPictureWords[] = {
        "map_ka", "map_kd", "map_ks", "map_ke", "map_ns", "map_d", "map_bump", "bump", "disp",
        "decal", "refl", "norm", "map_pr", "map_pm", "map_ps", "map_kn"};
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        // Keywords match in any case: "map_Kd" is found as "map_kd".
        for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (std::find(std::begin(kPictureWords), std::end(kPictureWords), word) == std::end(kPictureWords))
            continue;
        std::string rest;
        std::getline(words, rest);
        std::string_view name = trim(rest);
        // Each turn strips one option and its values: "-s 1 1 1 -clamp on my wood.png" becomes
        // "-clamp on my wood.png", then "my wood.png", spaces kept.
        while (name.starts_with('-')) {
            const std::size_t end = name.find_first_of(" \t");
            if (end == std::string_view::npos) {
                name = {};
                break;
            }
            const std::string option(name.substr(1, end - 1));
            name = trim(name.substr(end));
            // -o, -s and -t take up to three numbers, -mm two, the others one.
            const int most = option == "o" || option == "s" || option == "t" ? 3 : option == "mm" ? 2 : 1;
            for (int taken = 0; taken < most && !name.empty(); ++taken) {
                const std::size_t stop = name.find_first_of(" \t");
                const std::string_view value = name.substr(0, stop);
                const bool number = value.find_first_not_of("+-.0123456789eE") == std::string_view::npos;
                // The first value is taken whatever it is, as "on" must be; later ones only while
                // they look like numbers, so "-o 0.5 wood.png" keeps its name.
                if (taken > 0 && !number) break;
                name = stop == std::string_view::npos ? std::string_view() : trim(name.substr(stop));
            }
        }
        if (!name.empty()) collector.take(std::string(name));
    }
}

void collectObj(const std::string& text, Collector& collector) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string_view trimmed = trim(line);
        // The size test keeps index 6 in range, and the white space test stops longer words such
        // as "mtllibrary" from matching.
        if (!trimmed.starts_with("mtllib") || trimmed.size() < 7 ||
            !std::isspace(static_cast<unsigned char>(trimmed[6])))
            continue;
        if (const std::optional<std::filesystem::path> library = collector.take(std::string(trim(trimmed.substr(6)))))
            if (const std::optional<std::string> materials = readWhole(*library))
                collectMaterialPictures(*materials, collector);
    }
}

std::string decodePercents(std::string_view uri) {
    std::string out;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        // A percent sign without two hex digits after it stays as written: "my%20wood.png" becomes
        // "my wood.png", "100%" is unchanged.
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
            out.push_back(char(std::stoi(std::string(uri.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(uri[i]);
        }
    }
    return out;
}

void collectGltfJson(std::string_view text, Collector& collector) {
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the object
    // test turns away.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object()) return;
    for (const char* list : {"buffers", "images"}) {
        const auto entries = document.find(list);
        if (entries == document.end() || !entries->is_array()) continue;
        for (const nlohmann::json& entry : *entries) {
            if (!entry.is_object()) continue;
            const auto uri = entry.find("uri");
            if (uri == entry.end() || !uri->is_string()) continue;
            const std::string& written = uri->get_ref<const std::string&>();
            // A data URI carries its bytes inside the JSON, so there is no file to look for.
            if (written.starts_with("data:")) continue;
            collector.take(decodePercents(written));
        }
    }
}

// A binary glTF: the JSON chunk that follows the 12-byte header.
void collectGlb(const std::string& bytes, Collector& collector) {
    if (bytes.size() < 20 || bytes.compare(0, 4, "glTF") != 0) return;
    std::uint32_t length = 0;
    std::memcpy(&length, bytes.data() + 12, 4);
    // The chunk's length and type take 8 bytes after the header, so the JSON starts at 20. The
    // size test above keeps the subtraction from wrapping: a 100-byte file allows a length of up
    // to 80.
    if (bytes.compare(16, 4, "JSON") != 0 || length > bytes.size() - 20) return;
    collectGltfJson(std::string_view(bytes).substr(20, length), collector);
}

}  // namespace

ModelReferences findModelReferences(const std::filesystem::path& model) {
    Collector collector(model);
    const std::string extension = lowerExtension(model);
    if (extension != ".obj" && extension != ".gltf" && extension != ".glb") return {};
    const std::optional<std::string> text = readWhole(model);
    if (!text) return {};
    if (extension == ".obj") collectObj(*text, collector);
    else if (extension == ".gltf") collectGltfJson(*text, collector);
    else collectGlb(*text, collector);
    return std::move(collector).result();
}

}  // namespace pelmora
