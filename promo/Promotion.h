#pragma once
// The promotion downloader, one per process: asks the promotion server for the exit
// and start configurations and downloads the promoted images into the writable
// directory. All its state that screens read lives in the persistent keys.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/net/downloader.h"
#include "engine/net/http_client.h"

namespace loom {
class Texture;
}

class Promotion {
public:
    static Promotion* instance();

    // Requests what is not downloaded yet.
    void callForLinks();
    // Each downloads one image under its fixed name, from the address the last
    // configuration gave.
    void downLoadImageExit();
    void downLoadImagePro();
    void downLoadImageThumb();
    // One batch under `loaderId`; file names are plain names in the writable directory.
    void downloadImageFromUrl(const std::vector<std::string>& urls, const std::vector<std::string>& fileNames,
                              const std::string& loaderId);

    // GET of a configuration path on the promotion server. Without a server address
    // nothing is sent and `done` gets a failed reply at once; returns the request id,
    // or 0 when the reply has been given already.
    // `totalCapSeconds` (> 0) bounds the whole request.
    static int requestConfig(const char* path, loom::HttpClient::Done done, double totalCapSeconds = 0.0);

    // A downloaded image by its stored path; null when there is none ("NULL", gone, or
    // not an image).
    static loom::Texture* downloadedImage(const std::string& path);

    // A configuration request or a batch is still out.
    bool busy() const;
    // Forgets everything in flight (tests: a fresh process).
    void reset();

private:
    Promotion() = default;

    void exitConfigArrived(const loom::HttpResponse& response);
    void startConfigArrived(const loom::HttpResponse& response);
    void fileArrived(const std::string& loaderId, const std::string& path);
    void downloadFailed(const std::string& loaderId, const std::string& why);
    void batchEnded(const std::string& loaderId);
    void noteLoading();

    loom::Downloader downloader_;
    int exitRequest_ = 0;
    int startRequest_ = 0;
    std::string exitImageUrl_;
    std::string adImageUrl_;
    std::string thumbImageUrl_;
    std::map<std::string, int> batches_;  // loader id -> running batch
};
