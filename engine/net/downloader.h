#pragma once
// Batch downloads to files (the promotion images). Each file goes to a temporary name
// beside its destination and is renamed into place only when it arrived whole with a
// 2xx status and passed its validator; otherwise the temporary is removed and the
// destination is left as it was. Completions arrive in a frame, on the main thread.
// Destroying the downloader, or shutting it down, abandons what is pending: no
// callbacks, temporaries removed.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace loom {

// Looks at the finished temporary file; returns why it is rejected, or "" to keep it.
using DownloadValidator = std::function<std::string(const std::string& path)>;

struct DownloadTask {
    std::string url;
    std::string destination;  // full path, always chosen by the caller
    std::string identifier;
    DownloadValidator validate;  // optional
};

struct DownloadResult {
    std::string batchId;
    std::string identifier;
    std::string url;
    std::string destination;
    long status = 0;
    std::string error;  // empty on success
};

struct DownloadBatchReport {
    std::string batchId;
    int succeeded = 0;
    int failed = 0;
};

struct DownloadCallbacks {
    std::function<void(const DownloadResult&)> fileSucceeded;
    std::function<void(const DownloadResult&)> fileFailed;
    // After the last file's callback (in the next frame for an empty batch).
    std::function<void(const DownloadBatchReport&)> batchFinished;
};

class Downloader {
public:
    static constexpr long kDefaultConnectTimeoutSeconds = 10;
    static constexpr double kDefaultTotalTimeoutSeconds = 60.0;
    static constexpr size_t kDefaultMaxFileBytes = 16u << 20;

    Downloader();
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Starts every task of the batch at once; returns a handle for cancel().
    // `batchId` names the batch in callbacks and the trace (the promotion's loader ids).
    int start(std::vector<DownloadTask> tasks, std::string batchId, DownloadCallbacks callbacks);
    // Abandons one batch: none of its callbacks arrive. False if it was not running.
    bool cancel(int batch);
    // Abandons every batch.
    void shutdown();

    bool isRunning(int batch) const;
    size_t runningBatches() const;

    void setConnectTimeout(long seconds);
    void setTotalTimeout(double seconds);
    void setMaxFileBytes(size_t bytes);

private:
    struct State;
    class FileTransfer;
    std::shared_ptr<State> state_;
};

}  // namespace loom
