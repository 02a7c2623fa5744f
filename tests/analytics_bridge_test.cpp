// The statistics commands through the program's test bridge, in a build without a statistics service: the
// page's calls are answered, arguments are read strictly, and nothing is kept or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/bridge_process.h"
#include "support/program_folders.h"
#include "support/temp_folder.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::BridgeProcess;
using testing::ipc_failure;
using testing::ipc_success;

// Starts the program on fresh folders in a temporary folder and sends each command as the page
// would, comparing the whole reply, success or failure wrapper included.
TEST(StatisticsBridge, TheCommandTableAnswersThePage) {
  testing::TempFolder folder;
  BridgeProcess program(GLIMBRA_BINARY, testing::fresh_folders(folder.path()));
  ASSERT_TRUE(program.started()) << program.error_output();
  // The preferences reply of this build. The set with valid arguments answers with this same
  // object, so a set changes nothing the page can see.
  const Json unavailable =
      Json::parse(R"({"available":false,"noticeSeen":false,"aggregate":true,"usage":"unset","askUsage":false})");
  const Json context = {
      {"locale", "de"}, {"language", "de"}, {"viewMode", "grid"}, {"sort", "newest"}, {"inspector", true}};
  const Json screen = {{"name", "screen_viewed"}, {"props", {{"screen", "recents"}}}};
  // One call: the command name, its argument object and the reply expected for it.
  struct Case {
    const char* command;
    Json args;
    Json reply;
  };
  // A set with integer 1 is refused, and the refusal names both the argument and the command. A
  // track with an extra count argument passes. A track of app_opened is refused as not an event
  // the window reports.
  const std::vector<Case> cases = {
      {"analytics_prefs_get", Json::object(), ipc_success(unavailable)},
      {"analytics_prefs_set", {{"aggregate", nullptr}, {"usage", true}}, ipc_success(unavailable)},
      {"analytics_prefs_set",
       {{"aggregate", 1}, {"usage", nullptr}},
       ipc_failure("invalid args `aggregate` for command `analytics_prefs_set`: invalid type: integer `1`, expected "
                   "a boolean")},
      {"analytics_notice_seen", Json::object(), ipc_success(nullptr)},
      {"analytics_context", {{"context", context}}, ipc_success(nullptr)},
      {"analytics_context", Json::object(),
       ipc_failure("invalid args `context` for command `analytics_context`: command analytics_context missing "
                   "required key context")},
      {"analytics_track", {{"event", screen}, {"count", 3}}, ipc_success(nullptr)},
      {"analytics_track",
       {{"event", {{"name", "app_opened"}, {"props", {{"trigger", "launch"}}}}}},
       ipc_failure("Not an event the window reports.")},
      {"analytics_open_privacy", Json::object(), ipc_failure("This build has no web site to open.")},
  };
  for (const Case& c : cases) {
    // Commands repeat in the table, so the trace names the command and its arguments.
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    EXPECT_EQ(program.ipc(c.command, c.args), c.reply);
  }
  // The program must exit with code 0 before the files are read, so the checks see what it left
  // behind at exit.
  program.post("/window/close");
  EXPECT_EQ(program.wait_exit(), 0) << program.error_output();
  // Without a service nothing was kept: no statistics keys in the settings, nothing in the queue.
  const fs::path queue = folder.path() / "data" / "com.glimapp.GlimbraPro" / "analytics-queue.json";
  // An absent file passes. A queue that is present must not hold the tracked screen_viewed event.
  if (fs::exists(queue)) {
    EXPECT_EQ(testing::read_file(queue).find("screen_viewed"), std::string::npos);
  }
  const fs::path settings = folder.path() / "config" / "com.glimapp.GlimbraPro" / "settings.json";
  // Other settings may be saved, so only the statistics key names are searched for.
  if (fs::exists(settings)) {
    const std::string text = testing::read_file(settings);
    EXPECT_EQ(text.find("statsNoticeSeen"), std::string::npos) << text;
    EXPECT_EQ(text.find("analytics"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace glimbra
