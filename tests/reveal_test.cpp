// Revealing captures and project folders in the file manager, checked against a file manager of the test's own
// on a private D-Bus session bus: what it is asked to show, and what is never handed to it.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fileops/open_commands.h"
#include "fileops/project_deletion.h"
#include "library/library_handle.h"
#include "platform/opener.h"
#include "support/session_bus.h"
#include "support/side_stores.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;

// Introspection data for the fake's only method, ShowItems, which takes an array of URIs and a
// startup id.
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
// bus per process, so the whole suite shares them; they exist before any test runs. No application is installed
// as far as GIO can see: the folders it reads them from are empty.
class FakeFileManager : public ::testing::Environment {
 public:
  void SetUp() override {
    // All four XDG data and config variables point at one empty folder, set in the environment
    // before the bus or any GIO lookup starts.
    for (const char* variable : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
      ::setenv(variable, no_applications_.path().c_str(), 1);
    }
    // The bus must exist before start, because the service is created on its address.
    bus_ = std::make_unique<testing::PrivateSessionBus>();
    start();
  }

  // The service leaves before the bus it is on goes away.
  void TearDown() override {
    service_.reset();
    bus_.reset();
  }

  // The file manager leaves the bus, as when none runs, and comes back.
  static void quit() { instance->service_.reset(); }
  static void start() {
    // The handler may run outside the test's thread, so each call is recorded under the mutex.
    instance->service_ = std::make_unique<testing::BusService>(
        instance->bus_->address(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", kInterface,
        [](const std::string&, GVariant* parameters) -> GVariant* {
          const gchar** uris = nullptr;
          const gchar* startup = nullptr;
          // "^a&s" yields a NULL-terminated array of strings borrowed from the variant, so only
          // the array itself is freed afterwards.
          g_variant_get(parameters, "(^a&s&s)", &uris, &startup);
          std::vector<std::string> call;
          for (const gchar** uri = uris; uri && *uri; ++uri) call.emplace_back(*uri);
          g_free(uris);
          std::lock_guard lock(instance->mutex_);
          instance->calls_.push_back(std::move(call));
          return nullptr;
        });
    // An ASSERT in a void function returns only from start.
    ASSERT_TRUE(instance->service_->ready()) << "the file manager never took its name";
  }

  static std::vector<std::vector<std::string>> take_calls() {
    std::lock_guard lock(instance->mutex_);
    // The recorded calls are handed back and the list is left empty, so each check sees only the
    // calls made since the previous take.
    return std::exchange(instance->calls_, {});
  }

  // Set by the registration below, during static initialisation, before any SetUp; the static
  // functions reach the fake through it.
  static inline FakeFileManager* instance = nullptr;

 private:
  testing::TempFolder no_applications_;
  std::unique_ptr<testing::PrivateSessionBus> bus_;
  std::unique_ptr<testing::BusService> service_;
  std::mutex mutex_;
  std::vector<std::vector<std::string>> calls_;
};

// gtest takes ownership of the environment, which is set up once before the first test.
const auto* const kFileManager = ::testing::AddGlobalTestEnvironment(FakeFileManager::instance = new FakeFileManager);

class Reveal : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    fs::create_directories(root / "Trips");
    testing::write_file(root / "Trips" / "a b#c.png", "capture");
    testing::write_file(root / "shot.png", "capture");
    // The library is started on root and awaited until one scan has finished.
    handle = library::LibraryHandle::start(root.string(), false, [](const library::LibraryEvent&) {});
    ASSERT_TRUE(library::wait_for_scans(handle->library(), 1, testing::kPatience));
    // The picture stays as the first scan made it, whatever rescans the commands ask for.
    handle->stop();
    ASSERT_TRUE(library::wait_library_stopped(handle->library(), testing::kPatience));
    // Commands reach this stopped handle. Events go to the recorder, and calls left over from
    // earlier tests are discarded.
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
  // The context requires these stores, although the reveal and open commands here do not use them.
  MetadataStore unused_metadata{"unused.json", system_saver_timing()};
  CollectionsStore unused_collections{"unused.json"};
  std::atomic<std::uint64_t> work{0};
  testing::RecordedEvents events;
  // The opener uses the platform's open_path, open_url and reveal_item, so a reveal really travels
  // over the session bus to the fake.
  fileops::FileOpsContext context{unused_metadata,
                                  unused_collections,
                                  {},
                                  work,
                                  {},
                                  {},
                                  {platform::open_path, platform::open_url, platform::reveal_item},
                                  {}};
};

TEST_F(Reveal, ACaptureIsShownSelectedInTheFileManager) {
  const CommandResult result = fileops::capture_reveal(context, id_of("a b#c.png"));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.value, nullptr);
  EXPECT_EQ(FakeFileManager::take_calls(),
            (std::vector<std::vector<std::string>>{{"file://" + root.string() + "/Trips/a%20b%23c.png"}}));
  // Revealing a capture records one capture_opened event with the action revealed, while revealing
  // a project records none.
  EXPECT_EQ(events.texts(), std::vector<std::string>{R"({"name":"capture_opened","props":{"action":"revealed"}} x1)"});
}

TEST_F(Reveal, AProjectFolderIsShownInItsParent) {
  std::string trips;
  // Keeps the last project id; the fixture makes only one folder, Trips.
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
    // Each case first restores shot.png as a plain file. The error code absorbs a path that is
    // already gone.
    fs::remove_all(root / "shot.png", ignored);
    testing::write_file(root / "shot.png", "capture");
    one.change();
    // Both commands meet each change and fail with the same can-no-longer-be-found sentence,
    // naming the file.
    for (auto command : {fileops::capture_reveal, fileops::capture_open}) {
      const CommandResult result = command(context, shot);
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(result.error,
                "\u201Cshot.png\u201D can no longer be found. It may have been moved or deleted outside Glimbra Pro.");
    }
  }
  EXPECT_TRUE(FakeFileManager::take_calls().empty());
  EXPECT_TRUE(events.texts().empty());
  // An id that no capture has gets the sentence with "That capture" in place of a name.
  EXPECT_EQ(fileops::capture_reveal(context, "p0000000000000000").error,
            "That capture can no longer be found. It may have been moved or deleted outside Glimbra Pro.");
}

// With no file manager on the bus and no application for folders or for the file's type, the capture is still
// there: the failure says that nothing could take it, and nothing is recorded.
TEST_F(Reveal, WithNoApplicationToTakeTheCaptureTheFailureSaysSo) {
  // The fake leaves the bus; start at the end of the test brings it back for the tests that
  // follow.
  FakeFileManager::quit();
  struct Case {
    CommandResult (*command)(const fileops::FileOpsContext&, const std::string&);
    std::string failure;
  };
  for (const Case& one :
       {Case{fileops::capture_reveal, "No application could show \u201Ca b#c.png\u201D in its folder."},
        Case{fileops::capture_open, "No application could open \u201Ca b#c.png\u201D."}}) {
    const CommandResult result = one.command(context, id_of("a b#c.png"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, one.failure);
  }
  EXPECT_TRUE(events.texts().empty());
  FakeFileManager::start();
}

TEST_F(Reveal, OnlyPlainWebAddressesAreOpened) {
  std::vector<std::string> opened;
  // Records instead of launching anything; a nullopt reply counts as opened.
  context.opener.open_url = [&](const std::string& url) -> std::optional<std::string> {
    opened.push_back(url);
    return std::nullopt;
  };
  const std::string refused = "Only web addresses can be opened.";
  struct Case {
    std::string url;
    std::optional<std::string> opens;
  };
  // Surrounding spaces are trimmed and an uppercase scheme is accepted. A scheme with no host, a
  // non-web scheme, an empty string, a newline and a DEL character are each refused.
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
