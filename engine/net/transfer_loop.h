#pragma once
// The one libcurl multi handle behind the HTTP client and the downloader. It is polled
// once a frame from the director's network phase and runs every completion inside that
// frame. No thread of our own (libcurl may resolve names on its).
//
// In the window it never blocks: the network keeps real time. A headless run is on a
// virtual clock far faster than any network, so there the loop settles: before a frame
// delivers its completions it waits, in real time, until every transfer that is out has
// finished (reply, error or its own time-out). A reply then always arrives in the frame
// after its request, whatever the machine's load.

#include <curl/curl.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace loom {

struct TransferResult {
    bool transportOk = false;  // the exchange completed (whatever the status)
    long status = 0;           // HTTP status of the last reply, 0 when none came
    std::string error;         // why the transport failed; empty when it did not
};

// One fetch's body sink and completion. Owned by the loop until it finishes or is
// abandoned; destroying it must release whatever it holds (files, buffers).
class Transfer {
public:
    virtual ~Transfer() = default;
    // Body bytes as they arrive; false aborts the transfer.
    virtual bool receive(const char* data, size_t size) = 0;
    // Runs once, inside a frame.
    virtual void finish(const TransferResult& result) = 0;
};

struct TransferRequest {
    std::string url;
    std::string tag;                // for the trace
    long connectTimeoutSeconds = 0;  // 0: only the total time-out bounds the connect
    double totalTimeoutSeconds = 30.0;
    // A bound of the caller's own (the exit dialog's 3 s), kept under any override; 0: none.
    double timeoutCapSeconds = 0.0;
    size_t maxBodyBytes = 1 << 20;
};

class TransferLoop {
public:
    static TransferLoop& instance();

    // Starts a GET; returns its id. An address that is not http/https, or a handle
    // that cannot be set up, fails in the next frame like any other completion.
    int start(const TransferRequest& request, std::unique_ptr<Transfer> transfer);
    // Registers a transfer that has already failed (say, its file could not be opened):
    // it finishes with `error` in the next frame.
    int startFailed(const TransferRequest& request, std::unique_ptr<Transfer> transfer, std::string error);
    // Drops a pending transfer: it never finishes. Unknown ids are ignored.
    bool abandon(int id);
    // Runs `fn` in the next frame's network phase (unless abandoned first).
    int post(std::function<void()> fn);

    bool pending(int id) const { return entries_.count(id) != 0 || posted_.count(id) != 0; }
    size_t pendingCount() const { return entries_.size() + posted_.size(); }

    // One frame's work: what failed early, then libcurl's progress and completions.
    void poll();

    // Headless: each poll waits until every transfer out has finished (see above).
    void setSettleEachFrame(bool settle) { settle_ = settle; }
    bool settlesEachFrame() const { return settle_; }
    // Asked between polls while a frame settles: true gives up the wait at once (the
    // run was told to stop), leaving what is out pending. Empty: the wait is never cut.
    void setSettleInterrupt(std::function<bool()> interrupted) { interrupted_ = std::move(interrupted); }
    // Replaces the total time-out of every transfer started from now on (a request's own
    // cap still holds); 0 gives back the callers' own.
    void setTotalTimeoutOverride(double seconds) { totalTimeoutOverride_ = seconds > 0.0 ? seconds : 0.0; }
    double totalTimeoutOverride() const { return totalTimeoutOverride_; }
    // The total time-out a transfer asking for `request` gets.
    double effectiveTotalTimeout(const TransferRequest& request) const;
    // Sees every request as it is started, as its caller asked for it (the tests read
    // the time-outs off it); empty: nobody looks.
    void setRequestObserver(std::function<void(const TransferRequest&)> observer) {
        observer_ = std::move(observer);
    }

private:
    struct Entry {
        CURL* easy = nullptr;  // null once libcurl is done with it, or when it never started
        std::unique_ptr<Transfer> transfer;
        std::string url;
        std::string tag;
        size_t maxBodyBytes = 0;
        size_t received = 0;
        bool tooLarge = false;
        bool sinkFailed = false;
        std::string earlyError;
        char errorText[CURL_ERROR_SIZE] = {};
    };
    struct Done {
        int id;
        TransferResult result;
    };

    TransferLoop();
    int enter(const TransferRequest& request, std::unique_ptr<Transfer> transfer);
    CURL* makeEasy(const TransferRequest& request, Entry& entry, int id);
    void failEarly(int id, std::string error);
    void collectFinished(std::vector<Done>& out);
    void settle();
    TransferResult resultOf(Entry& entry, CURLcode code) const;
    void deliver(const Done& done);
    void runPosted(std::vector<int> ids);
    void releaseEasy(Entry& entry);
    static size_t onBody(char* data, size_t size, size_t count, void* user);

    CURLM* multi_ = nullptr;
    std::map<int, Entry> entries_;
    std::vector<int> early_;                        // ids that failed before starting
    std::map<int, std::function<void()>> posted_;
    int nextId_ = 1;
    bool settle_ = false;
    double totalTimeoutOverride_ = 0.0;
    std::function<void(const TransferRequest&)> observer_;
    std::function<bool()> interrupted_;
};

}  // namespace loom
