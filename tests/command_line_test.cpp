// The program's command line: what --help and --version print, and what any other argument gets.
#include <gtest/gtest.h>

#include <string>

#include "support/command_output.h"

namespace glimbra {
namespace {

TEST(CommandLine, HelpAndVersionAnswerAndEndAnythingElseIsRefused) {
  // Without a display: none of these may get as far as opening a window.
  const auto run = [](const std::string& arguments) {
    return testing::run_command("env -u DISPLAY -u WAYLAND_DISPLAY " + testing::shell_quoted(GLIMBRA_BINARY) + " " +
                                arguments);
  };
  const auto help = run("--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.output.starts_with("Usage: glimbra-pro [--help | --version]\n\nGlimbra Pro keeps your screenshots"))
      << help.output;
  EXPECT_NE(help.output.find("  --version  show the version and exit\n"), std::string::npos) << help.output;
  EXPECT_EQ(help.output.find("bridge"), std::string::npos) << "the test bridge stays unadvertised";

  const auto version = run("--version");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output, "Glimbra Pro " GLIMBRA_VERSION "\n");

  const std::string refused = "\nTry 'glimbra-pro --help' for more information.\n";
  for (const auto& [arguments, named] :
       {std::pair{"--verbose", "--verbose"}, std::pair{"--help --test-bridge", "--test-bridge"},
        std::pair{"shot.png", "shot.png"}}) {
    SCOPED_TRACE(arguments);
    const auto ran = run(arguments);
    EXPECT_EQ(ran.exit_code, 2);
    EXPECT_EQ(ran.output, "glimbra-pro: unrecognized argument '" + std::string(named) + "'" + refused);
  }
}

}  // namespace
}  // namespace glimbra
