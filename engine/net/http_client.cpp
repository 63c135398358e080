/*
 * Turns each GET into a transfer on the shared loop and its outcome into one HttpResponse. get()
 * hands a Request to the TransferLoop, which owns it from then on, and notes its id in pending_.
 * As frames run, the loop feeds body bytes to receive(), then calls finish(), which forgets the id
 * and runs the callback. cancel() and shutdown() forget ids first and then have the loop drop the
 * Requests unfinished.
 */
#include "engine/net/http_client.h"

#include <memory>
#include <utility>

#include "engine/net/transfer_loop.h"

namespace loom {

// Collects the body in memory (the loop enforces the size limit) and hands the reply on.
class HttpClient::Request : public Transfer {
public:
    Request(HttpClient& client, HttpResponse response, Done done)
        : client_(client), response_(std::move(response)), done_(std::move(done)) {}

    bool receive(const char* data, size_t size) override {
        response_.body.append(data, size);
        return true;
    }

    void finish(const TransferResult& result) override {
        // Forget the id before the callback runs: inside it isPending() is already false and
        // cancel() on this id returns false.
        client_.finished(response_.id);
        response_.status = result.status;
        response_.ok = result.transportOk && result.status >= 200 && result.status < 300;
        if (!result.transportOk) {
            response_.error = result.error;
        } else if (!response_.ok) {
            response_.error = "HTTP status " + std::to_string(result.status);
        }
        if (done_) done_(response_);
    }

    void setId(int id) { response_.id = id; }

private:
    HttpClient& client_;
    HttpResponse response_;
    Done done_;
};

HttpClient& HttpClient::instance() {
    static HttpClient* client = new HttpClient();
    return *client;
}

int HttpClient::get(std::string url, std::string tag, long connectTimeoutSeconds, Done done, double totalCapSeconds) {
    // Copies url and tag, so this must come before both are moved into the response below.
    TransferRequest request{url, tag, connectTimeoutSeconds, totalTimeout_, totalCapSeconds, maxBodyBytes_};
    HttpResponse response;
    response.url = std::move(url);
    response.tag = std::move(tag);
    auto transfer = std::make_unique<Request>(*this, std::move(response), std::move(done));
    Request* raw = transfer.get();
    int id = TransferLoop::instance().start(request, std::move(transfer));
    // Safe: nothing completes before the next frame.
    raw->setId(id);
    pending_.insert(id);
    return id;
}

bool HttpClient::cancel(int id) {
    if (!pending_.erase(id)) return false;
    TransferLoop::instance().abandon(id);
    return true;
}

void HttpClient::shutdown() {
    // Empties pending_ first, so the loop walks a detached set that later changes to pending_
    // cannot disturb.
    for (int id : std::exchange(pending_, {})) TransferLoop::instance().abandon(id);
}

}  // namespace loom
