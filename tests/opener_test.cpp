#include "platform/opener.h"

#include <gtest/gtest.h>

namespace glimbra::platform {
namespace {

// Only http and https addresses go to the browser: anything else could run a local handler.
TEST(Opener, OnlyWebAddressesAreOpenedAsWebAddresses) {
  for (const char* address :
       {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/", "", "HTTPX://a", "/home/user/capture.png"}) {
    EXPECT_EQ(open_url(address), "not a web address") << address;
  }
}

}  // namespace
}  // namespace glimbra::platform
