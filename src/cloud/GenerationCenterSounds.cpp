// The music and sound-effect jobs of the generation centre.

#include <cctype>
#include <utility>

#include "cloud/GenerationCenter.h"
#include "cloud/GenerationSingleResultJob.h"

namespace pelmora {
namespace {

constexpr std::size_t longestExtension = 5;

// The path of an address: what follows the authority, up to the query or fragment.
std::string_view urlPath(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view rest = url.substr(scheme + 3);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    rest = rest.substr(slash);
    return rest.substr(0, rest.find_first_of("?#"));
}

}  // namespace

std::string GenerationCenter::musicExtension(std::string_view url) {
    // The last segment's extension, taken as written: a percent sign, a separator or a dot
    // in what follows the last dot makes it no extension at all.
    const std::string_view path = urlPath(url);
    const std::string_view segment = path.substr(path.rfind('/') + 1);
    const std::size_t dot = segment.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return "wav";
    const std::string_view extension = segment.substr(dot + 1);
    if (extension.empty() || extension.size() > longestExtension) return "wav";
    std::string lower;
    for (const char c : extension) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || !std::isalnum(u)) return "wav";
        lower.push_back(static_cast<char>(std::tolower(u)));
    }
    return lower;
}

Task<Asset> GenerationCenter::generateMusic(std::string description, int seconds) {
    const AIModel& row = AIModel::audio()[0];
    SingleResultJob job;
    job.kind = AssetKind::audio;
    job.cardPrompt = description;
    job.cardModel = "AI music";
    job.endpoint = row.endpoint;
    job.input = Json::object();
    job.input["tags"] = description;
    job.input["lyrics"] = "[inst]";
    job.input["duration"] = seconds;
    job.usd = row.usd * (seconds >= 30 ? seconds / 30 : 1);
    job.noResultMessage = noSoundMessage;
    job.name = "Music \xC2\xB7 " + nameFromPrompt(description);
    job.extension.clear();  // from the result's address
    job.origin = AssetOrigin::generated(row.name, description);
    Task<Asset> running = runSingleResult(std::move(job));
    co_return co_await running;
}

Task<Asset> GenerationCenter::generateSoundEffect(std::string description) {
    const AIModel& row = AIModel::audio()[1];
    SingleResultJob job;
    job.kind = AssetKind::audio;
    job.cardPrompt = description;
    job.cardModel = "AI sound effect";
    job.endpoint = row.endpoint;
    job.input = Json::object();
    job.input["text"] = description;
    job.usd = row.usd;
    job.noResultMessage = noSoundMessage;
    job.name = "Sound \xC2\xB7 " + nameFromPrompt(description);
    job.extension = "mp3";
    job.origin = AssetOrigin::generated(row.name, description);
    Task<Asset> running = runSingleResult(std::move(job));
    co_return co_await running;
}

}  // namespace pelmora
