// The window's pure parts: the frame pacer's exact 1/30 s and which links go to the
// desktop's opener.

#include <gtest/gtest.h>

#include "host/desktop/frame_pacer.h"
#include "host/desktop/link_opener.h"

using loom::host::FramePacer;
using loom::host::LinkOpener;

TEST(FramePacer, ThirtyFramesTakeExactlyOneSecondWhateverTheClocksResolution) {
    // At 1000 ticks a second a frame is 33.33 ticks. Steps of a flat 33 would end at 9900 instead
    // of 10000, so the fraction has to be carried from frame to frame.
    for (uint64_t perSecond : {1000ull, 1000000ull, 1000000000ull, 10000000ull}) {
        FramePacer pacer(perSecond, 30);
        uint64_t start = 5 * perSecond;
        uint64_t due = pacer.next(start);
        uint64_t first = due;
        // Each due time is passed back as the present, like a host that is never late.
        for (int frame = 1; frame < 300; ++frame) due = pacer.next(due);
        EXPECT_EQ(due - start, 10 * perSecond) << perSecond << " ticks a second: 300 frames are 10 s";
        EXPECT_GE(first - start, perSecond / 30);
        EXPECT_LE(first - start, perSecond / 30 + 1);
    }
}

TEST(FramePacer, AFarBehindHostStartsCountingAgainFromNow) {
    FramePacer pacer(1000, 30);
    uint64_t due = pacer.next(0);
    EXPECT_EQ(due, 33u);
    // A stall of two seconds: no burst of frames to catch up.
    EXPECT_EQ(pacer.next(2000), 2033u);
    // The last frame was due at 2033; after the restart the count begins at 2050, and 2050 + 33
    // gives 2083.
    pacer.restart();
    EXPECT_EQ(pacer.next(2050), 2083u);
}

// The scheme must open the string: a dash before a good https address is refused, as is a space or
// newline inside one.
TEST(LinkOpener, OnlyPlainWebLinksGoToTheDesktopsOpener) {
    struct Case {
        const char* url;
        bool web;
    } cases[] = {
        {"https://lumenkite.test/privacy", true},
        {"http://example.test/a?b=c&d=e", true},
        {"market://details?id=com.lumenkite.PetSalon", false},
        {"file:///etc/passwd", false},
        {"https://x.test/a b", false},
        {"https://x.test/\n--option", false},
        {"-https://x.test", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(LinkOpener::isWebLink(c.url), c.web) << c.url;
}
