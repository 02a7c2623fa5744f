// Revealing captures and project folders in the file manager, checked against a file manager of the test's own
// on a private D-Bus session bus: what it is asked to show, and what is never handed to it.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fileops/open_commands.h"
#include "fileops/project_deletion.h"
#include "library/library_handle.h"
#include "platform/opener.h"
#include "support/side_stores.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInterface = R"(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

// A private session bus and a file manager on it that records what it is asked to show. GIO keeps one session
// bus per process, so the whole suite shares them; they exist before any test runs.
class FakeFileManager : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/glimbra-bus-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const std::string command = "dbus-daemon --session --address=unix:path=" + (folder_ / "bus").string() +
                                " --nopidfile --fork --print-address=1 --print-pid=1";
    FILE* started = ::popen(command.c_str(), "r");
    ASSERT_NE(started, nullptr);
    char line[512];
    ASSERT_NE(::fgets(line, sizeof line, started), nullptr);
    address_ = line;
    address_.erase(address_.find_last_not_of("\n") + 1);
    ASSERT_NE(::fgets(line, sizeof line, started), nullptr);
    daemon_ = std::stoi(line);
    ::pclose(started);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);

    service_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, testing::kPatience, [this] { return ready_; }))
        << "the file manager never took its name";
  }

  void TearDown() override {
    if (loop_) g_main_loop_quit(loop_);
    if (service_.joinable()) service_.join();
    if (daemon_ > 0) ::kill(daemon_, SIGTERM);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  static std::vector<std::vector<std::string>> take_calls() {
    std::lock_guard lock(instance->mutex_);
    return std::exchange(instance->calls_, {});
  }

  static inline FakeFileManager* instance = nullptr;

 private:
  void serve() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    GDBusNodeInfo* node = bus ? g_dbus_node_info_new_for_xml(kInterface, &error) : nullptr;
    if (node) {
      static const GDBusInterfaceVTable vtable = {
          [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer data) {
            auto* self = static_cast<FakeFileManager*>(data);
            const gchar** uris = nullptr;
            const gchar* startup = nullptr;
            g_variant_get(parameters, "(^a&s&s)", &uris, &startup);
            std::vector<std::string> call;
            for (const gchar** uri = uris; uri && *uri; ++uri) call.emplace_back(*uri);
            g_free(uris);
            {
              std::lock_guard lock(self->mutex_);
              self->calls_.push_back(std::move(call));
            }
            g_dbus_method_invocation_return_value(invocation, nullptr);
          },
          nullptr, nullptr, {}};
      g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0], &vtable, this,
                                        nullptr, nullptr);
      g_bus_own_name_on_connection(
          bus, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
          [](GDBusConnection*, const gchar*, gpointer data) {
            auto* self = static_cast<FakeFileManager*>(data);
            std::lock_guard lock(self->mutex_);
            self->ready_ = true;
            self->changed_.notify_all();
          },
          nullptr, this, nullptr);
      loop_ = g_main_loop_new(context, FALSE);
      g_main_loop_run(loop_);
      g_main_loop_unref(loop_);
      g_dbus_node_info_unref(node);
    }
    if (error) ADD_FAILURE() << "the file manager could not start: " << error->message;
    g_clear_error(&error);
    if (bus) g_object_unref(bus);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  fs::path folder_;
  std::string address_;
  pid_t daemon_ = -1;
  std::thread service_;
  GMainLoop* loop_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  std::vector<std::vector<std::string>> calls_;
};

const auto* const kFileManager = ::testing::AddGlobalTestEnvironment(FakeFileManager::instance = new FakeFileManager);

class Reveal : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    fs::create_directories(root / "Trips");
    testing::write_file(root / "Trips" / "a b#c.png", "capture");
    testing::write_file(root / "shot.png", "capture");
    handle = library::LibraryHandle::start(root.string(), false, [](const library::LibraryEvent&) {});
    ASSERT_TRUE(library::wait_for_scans(handle->library(), 1, testing::kPatience));
    // The picture stays as the first scan made it, whatever rescans the commands ask for.
    handle->stop();
    ASSERT_TRUE(library::wait_library_stopped(handle->library(), testing::kPatience));
    context.libraries.glimbra = [this] { return handle; };
    context.record = events.recorder();
    FakeFileManager::take_calls();
  }
  void TearDown() override {
    handle.reset();
    TempFolderTest::TearDown();
  }
  std::string id_of(const std::string& filename) {
    for (const auto& capture : library::current_index_snapshot(handle->library())->captures) {
      if (capture.filename == filename) return capture.id;
    }
    return {};
  }
  std::string uri_of(const std::string& relative) { return "file://" + (root / relative).string(); }

  std::shared_ptr<library::LibraryHandle> handle;
  MetadataStore unused_metadata{"unused.json", system_saver_timing()};
  CollectionsStore unused_collections{"unused.json"};
  std::atomic<std::uint64_t> work{0};
  testing::RecordedEvents events;
  fileops::FileOpsContext context{unused_metadata, unused_collections, {}, work, {}, {},
                                  {platform::open_path, platform::open_url, platform::reveal_item}};
};

TEST_F(Reveal, ACaptureIsShownSelectedInTheFileManager) {
  const CommandResult result = fileops::capture_reveal(context, id_of("a b#c.png"));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.value, nullptr);
  EXPECT_EQ(FakeFileManager::take_calls(),
            (std::vector<std::vector<std::string>>{{"file://" + root.string() + "/Trips/a%20b%23c.png"}}));
  EXPECT_EQ(events.texts(),
            std::vector<std::string>{R"({"name":"capture_opened","props":{"action":"revealed"}} x1)"});
}

TEST_F(Reveal, AProjectFolderIsShownInItsParent) {
  std::string trips;
  for (const auto& project : library::current_index_snapshot(handle->library())->projects) trips = project.id;
  const CommandResult result = fileops::project_reveal(context, trips);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(FakeFileManager::take_calls(), (std::vector<std::vector<std::string>>{{uri_of("Trips")}}));
  EXPECT_TRUE(events.texts().empty());
}

TEST_F(Reveal, WhatIsNoLongerARegularFileIsNeverHandedOver) {
  const std::string shot = id_of("shot.png");
  struct Case {
    std::string name;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"deleted", [&] { fs::remove(root / "shot.png"); }},
      {"now a link",
       [&] {
         fs::remove(root / "shot.png");
         fs::create_symlink(root / "Trips" / "a b#c.png", root / "shot.png");
       }},
      {"now a folder",
       [&] {
         fs::remove(root / "shot.png");
         fs::create_directory(root / "shot.png");
       }},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    std::error_code ignored;
    fs::remove_all(root / "shot.png", ignored);
    testing::write_file(root / "shot.png", "capture");
    one.change();
    for (auto command : {fileops::capture_reveal, fileops::capture_open}) {
      const CommandResult result = command(context, shot);
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(result.error,
                "\u201Cshot.png\u201D can no longer be found. It may have been moved or deleted outside Glimbra Pro.");
    }
  }
  EXPECT_TRUE(FakeFileManager::take_calls().empty());
  EXPECT_TRUE(events.texts().empty());
  EXPECT_EQ(fileops::capture_reveal(context, "p0000000000000000").error,
            "That capture can no longer be found. It may have been moved or deleted outside Glimbra Pro.");
}

TEST_F(Reveal, OnlyPlainWebAddressesAreOpened) {
  std::vector<std::string> opened;
  context.opener.open_url = [&](const std::string& url) -> std::optional<std::string> {
    opened.push_back(url);
    return std::nullopt;
  };
  const std::string refused = "Only web addresses can be opened.";
  struct Case {
    std::string url;
    std::optional<std::string> opens;
  };
  const std::vector<Case> cases = {
      {"  HTTPS://Example.com/Shot  ", "HTTPS://Example.com/Shot"},
      {"http://a", "http://a"},
      {"https://", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"https://example.com/\nfile:///etc/passwd", std::nullopt},
      {"https://example.com/\x7f", std::nullopt},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.url);
    opened.clear();
    const CommandResult result = fileops::open_source_url(context, one.url);
    if (one.opens) {
      EXPECT_TRUE(result.ok) << result.error;
      EXPECT_EQ(opened, std::vector<std::string>{*one.opens});
    } else {
      EXPECT_EQ(result.error, refused);
      EXPECT_TRUE(opened.empty());
    }
  }
}

}  // namespace
}  // namespace glimbra
