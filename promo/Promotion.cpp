/*
 * Fetches the two configuration texts, then the images they name, and records the outcome in the
 * settings. callForLinks sends the requests; the arrival handlers parse and store a reply and
 * start a download batch per image; the batch callbacks then write file paths and completion
 * flags. Request ids and the batches_ map, keyed by loader id, tell what is still running, so a
 * repeated call does not start the same work twice. downloadedImage later turns a stored path into
 * a texture.
 */
#include "promo/Promotion.h"

#include "app/GameConfig.h"
#include "app/Settings.h"
#include "engine/core/log.h"
#include "engine/files/file_system.h"
#include "engine/files/image_header.h"
#include "engine/net/download_checks.h"
#include "engine/net/web_address.h"
#include "engine/render/texture.h"
#include "promo/PromoConfig.h"

using namespace loom;

namespace {

// These ids are the keys of batches_ and come back as batchId in the results, where fileArrived
// and downloadFailed pick the settings by them.
constexpr const char* kExitLoader = "exitLoader";
constexpr const char* kPromotionLoader = "promotionLoader";
constexpr const char* kThumbLoader = "thumbLoader";

// A reply marked ok but with another status, say 204, brings no configuration.
bool isConfigReply(const HttpResponse& response) { return response.ok && response.status == 200; }

// The names we write are ours; anything with a path in it is refused.
bool plainFileName(const std::string& name) {
    // A NUL inside the name would cut it short in a C file call.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

Promotion* Promotion::instance() {
    // Never destroyed: downloads may still be settling while the process ends.
    static Promotion* promotion = new Promotion();
    return promotion;
}

int Promotion::requestConfig(const char* path, HttpClient::Done done, double totalCapSeconds) {
    std::string url = promo::promoAddress(GameConfig::instance().promoBaseUrl, path);
    if (url.empty()) {
        // No server: the same outcome as a request that found no network.
        HttpResponse none;
        none.error = "no promotion server";
        // The handler runs before this function returns, and the 0 tells the caller that no
        // request is out.
        if (done) done(none);
        return 0;
    }
    return HttpClient::instance().get(url, promo::kConfigTag, promo::kConnectTimeoutSeconds, std::move(done),
                                      totalCapSeconds);
}

Texture* Promotion::downloadedImage(const std::string& path) {
    // Only our own files: a stored path that is not absolute never reaches the search paths.
    if (!FileSystem::isAbsolute(path) || !FileSystem::exists(path)) return nullptr;
    // The file may have changed since it was checked as it arrived: checked again before
    // a single pixel is decoded.
    std::string why = outsideImageProblem(path);
    if (!why.empty()) {
        log::warning("promotion: refused the image %s: %s", path.c_str(), why.c_str());
        return nullptr;
    }
    return TextureCache::instance().load(path);
}

void Promotion::callForLinks() {
    HttpClient& http = HttpClient::instance();
    // A request still out is not sent twice (every screen calls this as it is built).
    if (!settings::downloadExitImageComplete.get() && !http.isPending(exitRequest_)) {
        // requestConfig has already run the handler when it returns 0, so the id is cleared first
        // and stored just for a request that went out.
        exitRequest_ = 0;
        int id = requestConfig(promo::kExitConfigPath, [this](const HttpResponse& r) { exitConfigArrived(r); });
        if (id != 0) exitRequest_ = id;
    }
    bool startKnown = settings::downloadAdImageComplete.get() && settings::laodingImages.get();
    if (!startKnown && !http.isPending(startRequest_)) {
        startRequest_ = 0;
        int id = requestConfig(promo::kStartConfigPath, [this](const HttpResponse& r) { startConfigArrived(r); });
        if (id != 0) startRequest_ = id;
    }
}

void Promotion::exitConfigArrived(const HttpResponse& response) {
    // Cleared first, so that a later callForLinks may ask again whatever the reply holds.
    exitRequest_ = 0;
    // A failed request leaves the stored text as it was; a reply that arrives but does not parse
    // replaces it with the word "NULL".
    if (!isConfigReply(response)) {
        log::debug("promotion: no exit configuration (%s)", response.error.c_str());
        noteLoading();
        return;
    }
    auto config = promo::parseExitConfig(response.body);
    if (!config) {
        log::info("promotion: the exit configuration is not usable (%zu bytes)", response.body.size());
        settings::rulesExitMetaResponce.set("NULL");
        noteLoading();
        return;
    }
    settings::rulesExitMetaResponce.set(response.body);
    exitImageUrl_ = config->imageUrl;
    downLoadImageExit();
}

void Promotion::startConfigArrived(const HttpResponse& response) {
    startRequest_ = 0;
    if (!isConfigReply(response)) {
        log::debug("promotion: no start configuration (%s)", response.error.c_str());
        noteLoading();
        return;
    }
    auto config = promo::parseStartConfig(response.body);
    if (!config) {
        log::info("promotion: the start configuration is not usable (%zu bytes)", response.body.size());
        settings::rulesMetaResponce.set("NULL");
        noteLoading();
        return;
    }
    settings::rulesMetaResponce.set(response.body);
    // The numbers are written after the parse has succeeded, so an unusable reply keeps the
    // earlier ones. The switches and promotedId are not copied out and stay in the stored text.
    settings::useCase.set(config->useCase);
    settings::load.set(config->load);
    settings::show.set(config->show);
    adImageUrl_ = config->adImageUrl;
    thumbImageUrl_ = config->thumbImageUrl;
    if (!adImageUrl_.empty()) downLoadImagePro();
    if (!thumbImageUrl_.empty()) downLoadImageThumb();
    // A reply that names no image starts no batch, so the loading flag is worked out again here;
    // it stays up while batches_ holds an entry.
    noteLoading();
}

void Promotion::downLoadImageExit() { downloadImageFromUrl({exitImageUrl_}, {"exitImage.png"}, kExitLoader); }
void Promotion::downLoadImagePro() { downloadImageFromUrl({adImageUrl_}, {"adImage.png"}, kPromotionLoader); }
void Promotion::downLoadImageThumb() { downloadImageFromUrl({thumbImageUrl_}, {"newImage.png"}, kThumbLoader); }

void Promotion::downloadImageFromUrl(const std::vector<std::string>& urls, const std::vector<std::string>& fileNames,
                                     const std::string& loaderId) {
    // One batch per loader id: while it runs, a further call is dropped without a callback.
    if (auto it = batches_.find(loaderId); it != batches_.end() && downloader_.isRunning(it->second)) return;
    std::vector<DownloadTask> tasks;
    // Addresses and names are paired by index, and extras in the longer list are ignored. A bad
    // pair is reported while the others still go ahead.
    for (size_t i = 0; i < urls.size() && i < fileNames.size(); ++i) {
        std::string why = webAddressProblem(urls[i]);
        if (why.empty() && !plainFileName(fileNames[i])) why = "not a plain file name";
        if (!why.empty()) {
            downloadFailed(loaderId, why);
            continue;
        }
        std::string path = FileSystem::instance().writablePath(fileNames[i]);
        tasks.push_back({urls[i], path, fileNames[i], requireBoundedPng()});
    }
    // Leaving here keeps batches_ free of an entry that no batchFinished would erase.
    if (tasks.empty()) return;

    DownloadCallbacks callbacks;
    // The callbacks hold a bare pointer to this object, which has to outlive the batch; instance()
    // never deletes it.
    callbacks.fileSucceeded = [this](const DownloadResult& r) { fileArrived(r.batchId, r.destination); };
    callbacks.fileFailed = [this](const DownloadResult& r) { downloadFailed(r.batchId, r.error); };
    callbacks.batchFinished = [this](const DownloadBatchReport& r) { batchEnded(r.batchId); };
    downloader_.setConnectTimeout(promo::kConnectTimeoutSeconds);
    batches_[loaderId] = downloader_.start(std::move(tasks), loaderId, std::move(callbacks));
    settings::laodingImages.set(true);
}

void Promotion::fileArrived(const std::string& loaderId, const std::string& path) {
    if (loaderId == kExitLoader) {
        // The path is set before the flag, so whoever reacts to the flag finds the new path.
        settings::exitImagePath.set(path);
        settings::downloadExitImageComplete.set(true);
    } else if (loaderId == kPromotionLoader) {
        settings::adImagePath.set(path);
        // The panel goes by the file itself; the flag does not stay up.
        settings::downloadAdImageComplete.set(true);
        settings::downloadAdImageComplete.set(false);
    } else if (loaderId == kThumbLoader) {
        settings::newImagePath.set(path);
        settings::downloadThumbImageComplete.set(true);
        settings::downloadThumbImageComplete.set(false);
    }
}

void Promotion::downloadFailed(const std::string& loaderId, const std::string& why) {
    log::info("promotion: %s failed: %s", loaderId.c_str(), why.c_str());
    // Each failure drops what its own batch was for, whatever failed before it.
    if (loaderId == kExitLoader) {
        settings::rulesExitMetaResponce.set("NULL");
        // With this flag down, a later callForLinks can ask for the exit configuration again.
        settings::downloadExitImageComplete.set(false);
    } else if (loaderId == kPromotionLoader) {
        settings::rulesMetaResponce.set("NULL");
        settings::downloadAdImageComplete.set(false);
    } else if (loaderId == kThumbLoader) {
        // The start text stays, since it also names the ad image.
        settings::downloadThumbImageComplete.set(false);
    }
}

void Promotion::batchEnded(const std::string& loaderId) {
    // The entry has to go before noteLoading looks at the map. With the ad and thumb batches
    // running, the first end leaves one entry and the flag up; the second lowers it.
    batches_.erase(loaderId);
    noteLoading();
}

void Promotion::noteLoading() { settings::laodingImages.set(!batches_.empty()); }

bool Promotion::busy() const {
    HttpClient& http = HttpClient::instance();
    return http.isPending(exitRequest_) || http.isPending(startRequest_) || !batches_.empty();
}

void Promotion::reset() {
    HttpClient& http = HttpClient::instance();
    if (exitRequest_) http.cancel(exitRequest_);
    if (startRequest_) http.cancel(startRequest_);
    // Downloads are stopped before the map that tracks them is emptied. Stored settings, file
    // paths included, are not touched by this method.
    downloader_.shutdown();
    batches_.clear();
    exitRequest_ = startRequest_ = 0;
    exitImageUrl_.clear();
    adImageUrl_.clear();
    thumbImageUrl_.clear();
}
