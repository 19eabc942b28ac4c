#pragma once
// What the hub's own clients read from the environment, read the same way here: the hub's
// address (HF_ENDPOINT), its time-outs (HF_HUB_ETAG_TIMEOUT for a file's metadata,
// HF_HUB_DOWNLOAD_TIMEOUT for a download that stops sending), offline mode (HF_HUB_OFFLINE)
// and the trusted certificates (REQUESTS_CA_BUNDLE, CURL_CA_BUNDLE, SSL_CERT_FILE). Proxies
// (https_proxy, HTTPS_PROXY, all_proxy, no_proxy, NO_PROXY) are read by libcurl itself.

#include <chrono>
#include <string>

namespace pelmora::ml {

struct HubSettings {
    std::string endpoint;  // without a trailing "/"
    std::chrono::milliseconds etagTimeout{10'000};
    std::chrono::milliseconds downloadTimeout{10'000};
    bool offline = false;
    std::string caBundle;  // empty: the system's certificates

    // Read from the environment at each call, so a changed variable counts at once.
    static HubSettings fromEnvironment();

    // The address of a file of the repo's main branch.
    std::string fileUrl(const std::string& repo, const std::string& file) const;
    // The hub's host name, for messages ("huggingface.co").
    std::string hostName() const;
};

}  // namespace pelmora::ml
