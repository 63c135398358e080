/*
 * Decides whether an address may be fetched, checking the scheme by text first and then the whole
 * form with libcurl's URL parser.
 */
#include "engine/net/web_address.h"

#include <curl/curl.h>

#include <cctype>

namespace loom {

namespace {
std::string lowerScheme(std::string_view url) {
    size_t end = url.find("://");
    if (end == std::string_view::npos) return {};
    std::string scheme;
    for (char c : url.substr(0, end)) scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return scheme;
}

// libcurl's own parser decides what is well formed, so the check and the fetch agree.
bool parsesWithHost(const std::string& url) {
    CURLU* parsed = curl_url();
    if (!parsed) return false;
    bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char* host = nullptr;
    if (ok) ok = curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
    // host is still null if parsing failed, which curl_free accepts.
    curl_free(host);
    curl_url_cleanup(parsed);
    return ok;
}
}  // namespace

std::string webAddressProblem(std::string_view url) {
    if (url.empty()) return "empty address";
    std::string scheme = lowerScheme(url);
    if (scheme != "http" && scheme != "https") return "not an http or https address";
    // c_str() would end at an embedded NUL, so the parser would judge only the part before it.
    if (url.find('\0') != std::string_view::npos || !parsesWithHost(std::string(url))) return "malformed address";
    return {};
}

}  // namespace loom
