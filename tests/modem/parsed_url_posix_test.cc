// What libcurl's URL API refuses beyond the shared table: a port past 65535
// (WinINet keeps ports in 16 bits) and an IPv6 zone id.
#include <gtest/gtest.h>

#include "modem/parsed_url.h"

namespace {

TEST(ParsedUrlPosixTest, RefusesAPortOutOfRangeAndAZoneId) {
  for (const char* url : {"http://127.0.0.1:99999/", "http://127.0.0.1:65536/",
                          "http://[fe80::1%25eth0]/", "http://[fe80::1%25eth0]:8080/"}) {
    SCOPED_TRACE(url);
    ParsedUrl parsed;
    EXPECT_FALSE(ParseUrl(url, parsed));
  }
}

}  // namespace
