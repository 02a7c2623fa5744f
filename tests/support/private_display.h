// An Xvfb of a suite's own, so no other test's windows or pointer moves come between.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>

namespace glimbra::testing {

// Starts the server, points DISPLAY at it and initialises GTK there; the server ends with the suite.
class PrivateDisplay : public ::testing::Environment {
 public:
  // `screen` as Xvfb takes it: width x height x depth.
  explicit PrivateDisplay(std::string screen = "800x600x24") : screen_(std::move(screen)) {}
  void SetUp() override;
  void TearDown() override;

 private:
  std::string screen_;
  pid_t server_ = -1;
};

}  // namespace glimbra::testing
