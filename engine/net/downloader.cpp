/*
 * Runs batches of downloads, writing each body to a temporary next to its destination and renaming
 * it only once transport, status, writing and validator have all passed. start() makes one
 * FileTransfer per task and gives it to the transfer loop; its finish() settles the file and
 * reports to the shared State, which counts the result, calls back and closes the batch when no
 * transfer is left. Transfers hold the State weakly, so one that finishes after the Downloader has
 * gone reports to no one.
 */
#include "engine/net/downloader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/net/transfer_loop.h"

namespace loom {

namespace {
// Never reuses or clobbers a file already there ("x": exclusive create).
FILE* openTemporary(const std::string& destination, std::string& path) {
    static unsigned long counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // In the destination's own directory, so that the later rename stays within one file
        // system.
        path = destination + ".part-" + std::to_string(++counter);
        if (FILE* f = std::fopen(path.c_str(), "wbx")) return f;
        // Only a name already taken is worth another try; a missing directory, say, would fail
        // each time.
        if (errno != EEXIST) break;
    }
    path.clear();
    return nullptr;
}
}  // namespace

struct Downloader::State {
    struct Batch {
        std::string id;
        DownloadCallbacks callbacks;
        // Ids of the transfers not yet reported; the batch is over when this is empty.
        std::vector<int> transfers;
        DownloadBatchReport report;
    };

    std::map<int, Batch> batches;
    int nextBatch = 1;
    long connectTimeout = kDefaultConnectTimeoutSeconds;
    double totalTimeout = kDefaultTotalTimeoutSeconds;
    size_t maxFileBytes = kDefaultMaxFileBytes;

    void fileDone(int batch, int transfer, const DownloadResult& result);
    void finishIfDone(int batch);
    bool abandon(int batch);
};

// One file of a batch: streams the body into the temporary and settles it at the end.
class Downloader::FileTransfer : public Transfer {
public:
    FileTransfer(std::weak_ptr<State> state, int batch, std::string batchId, DownloadTask task)
        : state_(std::move(state)), batch_(batch), batchId_(std::move(batchId)), task_(std::move(task)) {}

    // Removes what a failed or abandoned transfer wrote; after a successful rename temporary_ is
    // empty and nothing is removed.
    ~FileTransfer() override {
        closeFile();
        if (!temporary_.empty()) std::remove(temporary_.c_str());
    }

    // False when the temporary cannot be created.
    bool open() { return (file_ = openTemporary(task_.destination, temporary_)) != nullptr; }
    void setId(int id) { id_ = id; }

    bool receive(const char* data, size_t size) override {
        // A short write returns false, as does a transfer whose temporary was never opened.
        return file_ && std::fwrite(data, 1, size, file_) == size;
    }

    void finish(const TransferResult& transfer) override {
        DownloadResult result{batchId_, task_.identifier, task_.url, task_.destination, transfer.status, {}};
        result.error = settle(transfer);
        // Keeps the state alive even if a callback destroys the downloader.
        if (std::shared_ptr<State> state = state_.lock()) state->fileDone(batch_, id_, result);
    }

private:
    bool closeFile() {
        if (!file_) return false;
        bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

    std::string settle(const TransferResult& transfer) {
        // Closed before anything else: closing flushes the last buffered bytes, so it can reveal a
        // full disk, and the validator must see the whole file.
        bool written = closeFile();
        if (!transfer.transportOk) return transfer.error;
        if (transfer.status < 200 || transfer.status >= 300) return "HTTP status " + std::to_string(transfer.status);
        if (!written) return "the file could not be written";
        if (task_.validate) {
            std::string why = task_.validate(temporary_);
            if (!why.empty()) return why;
        }
        // The rename replaces an existing destination in one step, so a reader finds the old file
        // or the new one, never a part.
        if (std::rename(temporary_.c_str(), task_.destination.c_str()) != 0) {
            return std::string("the file could not be moved into place: ") + std::strerror(errno);
        }
        // Tells the destructor that there is no temporary left to remove.
        temporary_.clear();
        return {};
    }

    std::weak_ptr<State> state_;
    int batch_;
    int id_ = 0;
    std::string batchId_;
    DownloadTask task_;
    std::string temporary_;
    FILE* file_ = nullptr;
};

void Downloader::State::fileDone(int batch, int transfer, const DownloadResult& result) {
    auto it = batches.find(batch);
    // A cancelled batch is no longer here, and its late results are ignored.
    if (it == batches.end()) return;
    Batch& b = it->second;
    // Taken out before the callback, so a cancel made inside it abandons only the other transfers.
    std::erase(b.transfers, transfer);
    bool ok = result.error.empty();
    ++(ok ? b.report.succeeded : b.report.failed);
    // A copy: the callback may cancel the batch or shut everything down.
    auto callback = ok ? b.callbacks.fileSucceeded : b.callbacks.fileFailed;
    if (callback) callback(result);
    // Looks the batch up again by id, since b is dangling if the callback cancelled it.
    finishIfDone(batch);
}

void Downloader::State::finishIfDone(int batch) {
    auto it = batches.find(batch);
    if (it == batches.end() || !it->second.transfers.empty()) return;
    DownloadBatchReport report = it->second.report;
    auto callback = std::move(it->second.callbacks.batchFinished);
    // Erased before the last callback, which then sees the batch as no longer running and is free
    // to start another.
    batches.erase(it);
    if (callback) callback(report);
}

bool Downloader::State::abandon(int batch) {
    auto it = batches.find(batch);
    if (it == batches.end()) return false;
    std::vector<int> transfers = std::move(it->second.transfers);
    // The batch goes first, so a result that arrives while its transfers are being abandoned finds
    // nothing to report to.
    batches.erase(it);
    for (int id : transfers) TransferLoop::instance().abandon(id);
    return true;
}

Downloader::Downloader() : state_(std::make_shared<State>()) {}

Downloader::~Downloader() { shutdown(); }

int Downloader::start(std::vector<DownloadTask> tasks, std::string batchId, DownloadCallbacks callbacks) {
    int batch = state_->nextBatch++;
    // References into a std::map survive later insertions, so entry holds through the loop.
    State::Batch& entry = state_->batches[batch];
    entry.id = batchId;
    entry.callbacks = std::move(callbacks);
    entry.report.batchId = batchId;
    TransferLoop& loop = TransferLoop::instance();
    for (DownloadTask& task : tasks) {
        // Copies the URL before the task is moved into the transfer below.
        TransferRequest request{task.url, batchId, state_->connectTimeout, state_->totalTimeout, 0.0,
                                state_->maxFileBytes};
        auto transfer = std::make_unique<FileTransfer>(state_, batch, batchId, std::move(task));
        FileTransfer* raw = transfer.get();
        // A task without a temporary still joins the batch, which waits for its result like the
        // others.
        int id = raw->open() ? loop.start(request, std::move(transfer))
                             : loop.startFailed(request, std::move(transfer), "the file could not be created");
        // finish() reports under this id, so it has to be set before the transfer ends.
        raw->setId(id);
        entry.transfers.push_back(id);
    }
    // The loop moved from the tasks but left the vector's size alone, so this still tests what the
    // caller passed.
    if (tasks.empty()) {
        // Still reported in a frame, never inside start(); a cancel meanwhile finds no batch.
        std::weak_ptr<State> weak = state_;
        loop.post([weak, batch] {
            if (auto state = weak.lock()) state->finishIfDone(batch);
        });
    }
    return batch;
}

bool Downloader::cancel(int batch) { return state_->abandon(batch); }

void Downloader::shutdown() {
    // Ids are collected first because abandon() erases from the map.
    std::vector<int> batches;
    for (const auto& [id, batch] : state_->batches) batches.push_back(id);
    for (int id : batches) state_->abandon(id);
}

bool Downloader::isRunning(int batch) const { return state_->batches.count(batch) != 0; }
size_t Downloader::runningBatches() const { return state_->batches.size(); }

// These settings are copied into each request by start(), so a change affects later batches only.
void Downloader::setConnectTimeout(long seconds) { state_->connectTimeout = seconds; }
void Downloader::setTotalTimeout(double seconds) { state_->totalTimeout = seconds; }
void Downloader::setMaxFileBytes(size_t bytes) { state_->maxFileBytes = bytes; }

}  // namespace loom
