/*
 * Runs batches of downloads against the fixture's server and checks both what the callbacks report
 * and what is left in the scratch folder. A test hands its tasks and a Recorder's callbacks to a
 * Downloader, then pumps frames, since results are delivered from the frame loop and not from
 * start(). The Recorder must outlive the batch, because its callbacks write into it. Listing the
 * whole scratch folder also catches temporaries that were not removed.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/net/download_checks.h"
#include "engine/net/downloader.h"
#include "support/net_fixture.h"

using namespace loom;
using loom::testing::pump;
using loom::testing::pumpUntil;

namespace {

// Binary mode keeps bytes such as the PNG signature unchanged. A file that cannot be opened reads
// as an empty string, so absence is checked through scratchFiles() instead.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a batch reported, in order.
struct Recorder {
    std::vector<DownloadResult> succeeded;
    std::vector<DownloadResult> failed;
    std::vector<DownloadBatchReport> finished;
    // One log across all three callbacks, since the separate vectors cannot show what came before
    // what.
    std::vector<std::string> order;

    // The lambdas capture this, so the Recorder has to stay at its address while a batch runs.
    // Assigning a fresh Recorder to it clears the results and keeps that address.
    DownloadCallbacks callbacks() {
        return {
            [this](const DownloadResult& r) { succeeded.push_back(r); order.push_back("ok " + r.identifier); },
            [this](const DownloadResult& r) { failed.push_back(r); order.push_back("error " + r.identifier); },
            [this](const DownloadBatchReport& r) { finished.push_back(r); order.push_back("batch " + r.batchId); },
        };
    }
    bool done() const { return !finished.empty(); }
    int calls() const { return static_cast<int>(order.size()); }
};

class DownloaderTest : public loom::testing::NetTest {
protected:
    Downloader downloader;
    Recorder record;

    // The assertion ends only this helper, not the test that called it, so tests assert on the
    // recorded counts before they index into them.
    void runBatch(std::vector<DownloadTask> tasks, const std::string& batchId = "exitLoader") {
        downloader.start(std::move(tasks), batchId, record.callbacks());
        ASSERT_TRUE(pumpUntil([&] { return record.done(); })) << batchId << " never finished";
    }
};

TEST_F(DownloaderTest, AFinishedDownloadIsRenamedIntoPlaceAndNothingElseIsLeft) {
    std::string dest = scratch("exitImage.png");
    runBatch({{url("/png"), dest, "exit", requirePngSignature()}});
    ASSERT_EQ(record.succeeded.size(), 1u);
    const DownloadResult& r = record.succeeded[0];
    EXPECT_EQ(r.batchId, "exitLoader");
    EXPECT_EQ(r.identifier, "exit");
    EXPECT_EQ(r.destination, dest);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.error, "");
    // The hex escape stops at 'P', which is no hex digit, so the literal is four bytes long.
    EXPECT_EQ(readFile(dest).substr(0, 4), "\x89PNG");
    EXPECT_EQ(scratchFiles(), std::vector<std::string>{"exitImage.png"});
    EXPECT_EQ(record.order, (std::vector<std::string>{"ok exit", "batch exitLoader"}));
    EXPECT_EQ(record.finished[0].succeeded, 1);
    EXPECT_EQ(record.finished[0].failed, 0);
}

TEST_F(DownloaderTest, AFailedDownloadLeavesNoFileAtAll) {
    struct Case {
        const char* what;
        std::string url;
        std::string destination;
        DownloadValidator validate;
    };
    loom::testing::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    std::string refused = refusing.url("/png");
    auto refuse = [](const std::string&) { return std::string("not wanted"); };
    // This limit fails the 5000-byte row. It holds for the whole table, so the other bodies have
    // to stay under it to fail for their own reasons.
    downloader.setMaxFileBytes(1000);
    const std::vector<Case> cases = {
        {"not found", url("/status/404"), scratch("a.png"), nullptr},
        {"truncated body", url("/truncated"), scratch("a.png"), nullptr},
        {"validator says no", url("/png"), scratch("a.png"), refuse},
        {"not a PNG", url("/ok"), scratch("a.png"), requirePngSignature()},
        {"too large", url("/bytes/5000"), scratch("a.png"), nullptr},
        {"refused", refused, scratch("a.png"), nullptr},
        {"not http", "file:///etc/passwd", scratch("a.png"), nullptr},
        {"no such folder", url("/png"), scratch("missing/a.png"), nullptr},
    };
    for (const Case& c : cases) {
        // done() looks for any finished report, so without a reset the next row would stop waiting
        // at once on the previous row's result.
        record = Recorder();
        runBatch({{c.url, c.destination, "img", c.validate}}, c.what);
        ASSERT_EQ(record.failed.size(), 1u) << c.what;
        EXPECT_NE(record.failed[0].error, "") << c.what;
        EXPECT_EQ(record.order, (std::vector<std::string>{"error img", std::string("batch ") + c.what})) << c.what;
        EXPECT_EQ(scratchFiles(), std::vector<std::string>{}) << c.what;
    }
}

TEST_F(DownloaderTest, AFailedDownloadKeepsTheFileAnEarlierOneLeft) {
    std::string dest = scratch("adImage.png");
    // The temporary stream closes at the end of this statement, so the old content is in the file
    // before the download begins.
    std::ofstream(dest) << "earlier";
    runBatch({{url("/status/404"), dest, "ad", nullptr}}, "promotionLoader");
    ASSERT_EQ(record.failed.size(), 1u);
    EXPECT_EQ(record.failed[0].status, 404);
    EXPECT_EQ(readFile(dest), "earlier");
    EXPECT_EQ(scratchFiles(), std::vector<std::string>{"adImage.png"});
}

// One failure among three files stops neither the others nor the final report. Four log entries
// are expected, three files and the batch, and only the batch's place at the end is fixed, not the
// order of the files.
TEST_F(DownloaderTest, ABatchReportsEveryFileBeforeItFinishes) {
    runBatch({{url("/png"), scratch("one.png"), "one", nullptr},
              {url("/status/404"), scratch("two.png"), "two", nullptr},
              {url("/png"), scratch("three.png"), "three", nullptr}},
             "thumbLoader");
    ASSERT_EQ(record.order.size(), 4u);
    EXPECT_EQ(record.order.back(), "batch thumbLoader");
    EXPECT_EQ(record.finished[0].succeeded, 2);
    EXPECT_EQ(record.finished[0].failed, 1);
    EXPECT_EQ(scratchFiles(), (std::vector<std::string>{"one.png", "three.png"}));
    for (const DownloadResult& r : record.succeeded) EXPECT_EQ(r.batchId, "thumbLoader");
}

TEST_F(DownloaderTest, BatchesRunSideBySideAndAreTracedUnderTheirIds) {
    Recorder other;
    downloader.start({{url("/png"), scratch("exit.png"), "exit", nullptr}}, "exitLoader", record.callbacks());
    downloader.start({{url("/png"), scratch("ad.png"), "ad", nullptr}}, "promotionLoader", other.callbacks());
    ASSERT_TRUE(pumpUntil([&] { return record.done() && other.done(); }));
    EXPECT_EQ(record.order, (std::vector<std::string>{"ok exit", "batch exitLoader"}));
    EXPECT_EQ(other.order, (std::vector<std::string>{"ok ad", "batch promotionLoader"}));
    int replies = 0;
    for (const std::string& line : trace) {
        // Only a reply's trace line has a status after the tag, so request lines do not match and
        // each batch adds one.
        if (line.find("\"tag\":\"exitLoader\",\"status\":200") != std::string::npos) ++replies;
        if (line.find("\"tag\":\"promotionLoader\",\"status\":200") != std::string::npos) ++replies;
    }
    EXPECT_EQ(replies, 2);
}

TEST_F(DownloaderTest, AnEmptyBatchFinishesInTheNextFrame) {
    // With no file to wait for, the report still comes from the frame loop, so the caller has
    // start()'s return value before its callback runs.
    downloader.start({}, "empty", record.callbacks());
    EXPECT_EQ(record.calls(), 0);
    Director::instance().stepFrame();
    EXPECT_EQ(record.order, std::vector<std::string>{"batch empty"});
}

TEST_F(DownloaderTest, AbandonedDownloadsCallNothingAndRemoveTheirTemporaries) {
    enum class Way { Cancel, Shutdown, Destroy };
    for (Way way : {Way::Cancel, Way::Shutdown, Way::Destroy}) {
        auto owner = std::make_unique<Downloader>();
        record = Recorder();
        int batch = owner->start({{url("/hang"), scratch("slow.png"), "slow", nullptr},
                                  {url("/png"), scratch("quick.png"), "quick", nullptr}},
                                 "exitLoader", record.callbacks());
        EXPECT_EQ(scratchFiles().size(), 2u);  // both temporaries exist while they run
        if (way == Way::Cancel) {
            EXPECT_TRUE(owner->cancel(batch));
        } else if (way == Way::Shutdown) {
            owner->shutdown();
        } else {
            owner.reset();
        }
        if (owner) {
            EXPECT_FALSE(owner->isRunning(batch));
        }
        // The condition never holds, so this pumps up to its limit and gives the quick download
        // time to report if it was not really dropped.
        pump([] { return false; }, 3);
        EXPECT_EQ(record.calls(), 0) << static_cast<int>(way);
        EXPECT_EQ(scratchFiles(), std::vector<std::string>{}) << static_cast<int>(way);
    }
}

TEST_F(DownloaderTest, ACallbackMayDestroyTheDownloader) {
    auto owner = std::make_unique<Downloader>();
    int calls = 0;
    DownloadCallbacks callbacks;
    callbacks.fileFailed = [&](const DownloadResult&) {
        ++calls;
        owner.reset();
    };
    // Would raise the count to 2 if the batch still reported after its owner was destroyed.
    callbacks.batchFinished = [&](const DownloadBatchReport&) { ++calls; };
    owner->start({{"ftp://nowhere/x.png", scratch("bad.png"), "bad", nullptr},
                  {url("/hang"), scratch("slow.png"), "slow", nullptr}},
                 "exitLoader", callbacks);
    // The refused address fails in the next frame, without waiting on the slow one; its
    // handler destroys the downloader, and the slow download with it.
    Director::instance().stepFrame();
    ASSERT_EQ(calls, 1);
    pump([] { return false; }, 3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(scratchFiles(), std::vector<std::string>{});
}

}  // namespace
