/*
 * Pairs starting a bridged program with stopping it: start_listened fills both optionals and stops
 * at the first failed step, and quit_listened undoes this in reverse order.
 */
#include "support/listened_program.h"

#include <gtest/gtest.h>

#include "support/program_folders.h"

namespace glimbra::testing {

// ASSERT_* return only from this void helper, so a caller must check HasFatalFailure or the
// optionals before using them.
void start_listened(const std::string& binary, const std::filesystem::path& root, std::optional<BridgeProcess>& program,
                    std::optional<BridgeEvents>& events) {
  program.emplace(binary, fresh_folders(root));
  ASSERT_TRUE(program->started()) << program->error_output();
  events.emplace(program->url(), program->token());
  ASSERT_TRUE(events->connected());
}

// The event stream is gone before the window closes and the program ends.
void quit_listened(std::optional<BridgeProcess>& program, std::optional<BridgeEvents>& events) {
  events.reset();
  program->post("/window/close");
  EXPECT_EQ(program->wait_exit(), 0) << program->error_output();
}

}  // namespace glimbra::testing
