#pragma once
// HTTP GET for the game's promotion requests. Replies arrive in a frame, on the main
// thread, never inside get(). Shutting the client down abandons what is pending (the
// splash does so when the promotion server is slow); the client stays usable after.

#include <cstddef>
#include <functional>
#include <set>
#include <string>

namespace loom {

struct HttpResponse {
    int id = 0;
    std::string url;
    std::string tag;
    bool ok = false;   // transport succeeded and the status is 2xx
    long status = 0;   // 0 when no reply came
    std::string body;
    std::string error;  // empty when ok
};

class HttpClient {
public:
    using Done = std::function<void(const HttpResponse&)>;

    static constexpr double kDefaultTotalTimeoutSeconds = 30.0;
    static constexpr size_t kDefaultMaxBodyBytes = 1 << 20;

    static HttpClient& instance();

    // Starts a GET and returns its id. Only http and https addresses are fetched;
    // anything else completes with an error in the next frame. `totalCapSeconds` (> 0)
    // bounds this request below the client's own total time-out.
    int get(std::string url, std::string tag, long connectTimeoutSeconds, Done done, double totalCapSeconds = 0.0);
    // Drops a pending request: its completion never arrives. False if it was not pending.
    bool cancel(int id);
    // Abandons every pending request: none of their completions arrive.
    void shutdown();

    bool isPending(int id) const { return pending_.count(id) != 0; }
    size_t pendingCount() const { return pending_.size(); }

    // Bounds a whole request, so a server that accepts and never answers cannot hang it.
    void setTotalTimeout(double seconds) { totalTimeout_ = seconds; }
    double totalTimeout() const { return totalTimeout_; }
    // A longer reply fails as an error, without being buffered whole.
    void setMaxBodyBytes(size_t bytes) { maxBodyBytes_ = bytes; }
    size_t maxBodyBytes() const { return maxBodyBytes_; }

private:
    class Request;
    HttpClient() = default;
    void finished(int id) { pending_.erase(id); }

    std::set<int> pending_;
    double totalTimeout_ = kDefaultTotalTimeoutSeconds;
    size_t maxBodyBytes_ = kDefaultMaxBodyBytes;
};

}  // namespace loom
