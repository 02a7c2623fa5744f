/*
 * Checks that spawn_named_thread names its thread, with the name read back from inside the thread
 * and cut to fifteen bytes.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include "platform/threads.h"

TEST(NamedThread, CarriesItsNameCutToFifteenBytes) {
  char name[32] = {};
  auto thread = glimbra::platform::spawn_named_thread("thumbnails-0-and-more",
                                                      [&] { pthread_getname_np(pthread_self(), name, sizeof name); });
  // Joined before the check, since the thread's lambda is what fills name.
  thread.join();
  EXPECT_STREQ(name, "thumbnails-0-an");
}
