/*
 * Checks webAddressProblem(), which gives an empty string for an address that may be fetched and a
 * reason for any other.
 */
#include <gtest/gtest.h>

#include "engine/net/web_address.h"

using loom::webAddressProblem;

TEST(WebAddress, HttpAndHttpsAddressesAreFetchedWhateverTheSchemeCase) {
    for (const char* url : {"http://example.com", "https://example.com/a/b.png?x=1", "HTTP://127.0.0.1:8080/",
                            "HtTpS://promo.example.com/lumenkite_extra/universal/back_exit.xml"}) {
        EXPECT_EQ(webAddressProblem(url), "") << url;
    }
}

// The near misses matter most: a leading space, a missing colon, an empty host, a space inside the
// host, and a scheme that merely begins with http.
TEST(WebAddress, EverythingElseIsRefusedWithAReason) {
    for (const char* url : {"", "garbage", "file:///etc/passwd", "FILE:///etc/passwd", "ftp://example.com/x",
                            "gopher://example.com", "javascript:alert(1)", "http//example.com", " http://example.com",
                            "http://", "http://exa mple.com/", "httpx://example.com",
                            "/lumenkite_extra/universal/back_exit.xml"}) {
        EXPECT_NE(webAddressProblem(url), "") << "'" << url << "'";
    }
}
