#include "engine/net/transfer_loop.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/net/web_address.h"

namespace loom {

namespace {
constexpr long kMaxRedirects = 3;
constexpr double kSettleFallbackSeconds = 60.0;

void traceSent(std::string_view url, std::string_view tag) {
    if (!Trace::enabled()) return;
    Trace::event("http").str("url", url).str("tag", tag).emit();
}

void traceReply(std::string_view url, std::string_view tag, long status) {
    if (!Trace::enabled()) return;
    Trace::event("http").str("url", url).str("tag", tag).integer("status", status).emit();
}

long millis(double seconds) { return seconds > 0.0 ? static_cast<long>(seconds * 1000.0 + 0.5) : 0L; }
}  // namespace

TransferLoop& TransferLoop::instance() {
    static TransferLoop* loop = new TransferLoop();
    return *loop;
}

TransferLoop::TransferLoop() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    if (!multi_) log::error("network: libcurl multi handle could not be created");
    Director::instance().addHook(FramePhase::Network, [this] { poll(); });
}

int TransferLoop::enter(const TransferRequest& request, std::unique_ptr<Transfer> transfer) {
    int id = nextId_++;
    Entry& entry = entries_[id];
    entry.transfer = std::move(transfer);
    entry.url = request.url;
    entry.tag = request.tag;
    entry.maxBodyBytes = request.maxBodyBytes;
    traceSent(entry.url, entry.tag);
    if (observer_) observer_(request);
    return id;
}

int TransferLoop::startFailed(const TransferRequest& request, std::unique_ptr<Transfer> transfer, std::string error) {
    int id = enter(request, std::move(transfer));
    failEarly(id, std::move(error));
    return id;
}

int TransferLoop::start(const TransferRequest& request, std::unique_ptr<Transfer> transfer) {
    int id = enter(request, std::move(transfer));
    Entry& entry = entries_[id];
    std::string problem = webAddressProblem(request.url);
    if (!problem.empty()) {
        failEarly(id, problem);
        return id;
    }
    entry.easy = makeEasy(request, entry, id);
    if (!entry.easy || !multi_ || curl_multi_add_handle(multi_, entry.easy) != CURLM_OK) {
        releaseEasy(entry);
        failEarly(id, "the request could not be set up");
    }
    return id;
}

CURL* TransferLoop::makeEasy(const TransferRequest& request, Entry& entry, int id) {
    CURL* easy = curl_easy_init();
    if (!easy) return nullptr;
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
    // Belt and braces with the address check: nothing but http(s), redirects included.
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    long connectMs = request.connectTimeoutSeconds > 0 ? request.connectTimeoutSeconds * 1000L : 0L;
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    double total = effectiveTotalTimeout(request);
    // A settling run waits for every transfer: none may go on for ever.
    if (settle_ && total <= 0.0) total = kSettleFallbackSeconds;
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, millis(total));
    // Refuses a declared length over the limit before any byte; onBody catches the rest.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "RunwayDreamsAtelier/1.0");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TransferLoop::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &entry);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, entry.errorText);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    if (!ok) {
        curl_easy_cleanup(easy);
        return nullptr;
    }
    return easy;
}

size_t TransferLoop::onBody(char* data, size_t size, size_t count, void* user) {
    auto* entry = static_cast<Entry*>(user);
    size_t bytes = size * count;
    // Stop at the limit instead of buffering whatever the server cares to send.
    if (entry->received + bytes > entry->maxBodyBytes) {
        entry->tooLarge = true;
        return 0;
    }
    entry->received += bytes;
    if (!entry->transfer->receive(data, bytes)) {
        entry->sinkFailed = true;
        return 0;
    }
    return bytes;
}

void TransferLoop::failEarly(int id, std::string error) {
    entries_[id].earlyError = std::move(error);
    early_.push_back(id);
}

bool TransferLoop::abandon(int id) {
    if (posted_.erase(id)) return true;
    auto it = entries_.find(id);
    if (it == entries_.end()) return false;
    releaseEasy(it->second);
    // Erase before the transfer's destructor runs, so anything it triggers sees it gone.
    std::unique_ptr<Transfer> doomed = std::move(it->second.transfer);
    entries_.erase(it);
    return true;
}

int TransferLoop::post(std::function<void()> fn) {
    int id = nextId_++;
    posted_[id] = std::move(fn);
    return id;
}

void TransferLoop::releaseEasy(Entry& entry) {
    if (!entry.easy) return;
    if (multi_) curl_multi_remove_handle(multi_, entry.easy);
    curl_easy_cleanup(entry.easy);
    entry.easy = nullptr;
}

double TransferLoop::effectiveTotalTimeout(const TransferRequest& request) const {
    double total = totalTimeoutOverride_ > 0.0 ? totalTimeoutOverride_ : request.totalTimeoutSeconds;
    if (request.timeoutCapSeconds > 0.0 && (total <= 0.0 || request.timeoutCapSeconds < total)) {
        total = request.timeoutCapSeconds;
    }
    return total;
}

// Drives libcurl until nothing it holds is still running. Every transfer has a total
// time-out, so this ends; a stalled server costs its time-out in real time, no frames.
// A run told to stop (SIGTERM during a stalled download) stops waiting within a poll.
void TransferLoop::settle() {
    constexpr int kPollMillis = 100;
    int running = 0;
    for (;;) {
        if (curl_multi_perform(multi_, &running) != CURLM_OK || running == 0) return;
        if (interrupted_ && interrupted_()) return;
        curl_multi_poll(multi_, nullptr, 0, kPollMillis, nullptr);
    }
}

void TransferLoop::poll() {
    if (entries_.empty() && posted_.empty()) return;
    if (settle_ && multi_) settle();
    // Only what was queued before this frame began: work added by a completion waits a frame.
    std::vector<int> posted;
    for (const auto& [id, fn] : posted_) posted.push_back(id);
    std::vector<Done> done;
    for (int id : std::exchange(early_, {})) {
        auto it = entries_.find(id);
        if (it != entries_.end()) done.push_back({id, {false, 0, it->second.earlyError}});
    }
    if (multi_) {
        int running = 0;
        curl_multi_perform(multi_, &running);
        collectFinished(done);
    }
    // What finished in one frame is delivered in the order it was started, not in the
    // order libcurl noticed it: a settling run then gives the same trace every time.
    std::stable_sort(done.begin(), done.end(), [](const Done& a, const Done& b) { return a.id < b.id; });
    runPosted(std::move(posted));
    for (const Done& d : done) deliver(d);
}

void TransferLoop::collectFinished(std::vector<Done>& out) {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        void* tag = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &tag);
        int id = static_cast<int>(reinterpret_cast<intptr_t>(tag));
        auto it = entries_.find(id);
        if (it == entries_.end()) continue;
        out.push_back({id, resultOf(it->second, msg->data.result)});
        releaseEasy(it->second);
    }
}

TransferResult TransferLoop::resultOf(Entry& entry, CURLcode code) const {
    TransferResult result;
    curl_easy_getinfo(entry.easy, CURLINFO_RESPONSE_CODE, &result.status);
    result.transportOk = code == CURLE_OK;
    if (entry.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.transportOk = false;
        result.error = "reply larger than " + std::to_string(entry.maxBodyBytes) + " bytes";
    } else if (entry.sinkFailed) {
        result.error = "the reply could not be stored";
    } else if (code != CURLE_OK) {
        result.error = entry.errorText[0] ? entry.errorText : curl_easy_strerror(code);
    }
    return result;
}

void TransferLoop::runPosted(std::vector<int> ids) {
    for (int id : ids) {
        auto it = posted_.find(id);
        if (it == posted_.end()) continue;
        std::function<void()> fn = std::move(it->second);
        posted_.erase(it);
        if (fn) fn();
    }
}

void TransferLoop::deliver(const Done& done) {
    auto it = entries_.find(done.id);
    // Abandoned by an earlier completion of this same frame.
    if (it == entries_.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(it->second.transfer);
    traceReply(it->second.url, it->second.tag, done.result.status);
    entries_.erase(it);
    if (transfer) transfer->finish(done.result);
}

}  // namespace loom
