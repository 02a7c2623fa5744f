/*
 * Tests the update commands end to end against a local HTTPS server and a plain HTTP one: checking
 * a manifest, downloading and verifying a minisign-signed release, unpacking a self-contained
 * folder archive or replacing an AppImage, and requesting a restart. The Updates fixture builds a
 * fake installed folder in a temporary folder and points an UpdateState at the HTTPS server, using
 * a fresh signing key. It replaces the state's hooks with lambdas that record shown errors,
 * restart requests and the order of the flush and save steps. publish puts a manifest and a
 * download on the server; each test then calls update_check, update_install or update_status and
 * inspects the result, the files on disk and the recorded vectors. Looping tests call SetUp again
 * so each case starts from a freshly written folder and configuration.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/self_replace.h"
#include "support/https_test_server.h"
#include "support/minisign_signer.h"
#include "support/tar_archive.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "update/update_commands.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Both servers answer on this same path, so switching the endpoint between them changes only
// scheme and host.
constexpr const char* kManifestPath = "/updates/linux/latest.json";

class Updates : public ::testing::Test {
 protected:
  TempFolder folder;
  test::HttpsTestServer server{folder.path().string()};
  // The same folder served without TLS: it supplies the http endpoints, redirects and downloads
  // that must be refused.
  test::HttpsTestServer plain_server{folder.path().string(), true};
  test::SigningKey key = test::make_signing_key();
  // The self-contained folder the program runs from, alone in its parent folder.
  fs::path bundle = folder.path() / "apps" / "glimbra-pro";
  fs::path program = bundle / "glimbra-pro";
  fs::path helper = bundle / "glimbra-pdf-helper";
  UpdateState state;
  // Filled by record_error_shown; SetUp does not clear it, so looping tests clear it themselves.
  std::vector<std::string> recorded;  // "area/code" of every error_shown
  std::vector<std::string> restarts;
  // Each entry is chosen from update_installing at call time, so the expected {"flush", "save"}
  // shows metadata flushed before the install marks itself installing and statistics saved after.
  std::vector<std::string> steps;  // the order of the steps before a download
  // Returned by the file_work_in_progress hook; while true, an install is refused with
  // kUpdateBusy.
  bool busy = false;

  void SetUp() override {
    // Removing the whole parent also clears staging files and folders that a previous loop case
    // left beside the installed folder.
    fs::remove_all(bundle.parent_path());
    fs::create_directories(bundle);
    write_file(program, "the running program");
    write_file(helper, "the running helper");
    // The marker file is what makes the folder count as a self-contained bundle (see the
    // SelfInstall test below).
    write_file(bundle / platform::kBundleMarker, "marker");
    // Set to 0755 so the install test can check that the program's mode survives replacement.
    fs::permissions(program, fs::perms(0755));
    state.updater_configured = true;
    state.config = build_updater_config();
    state.config.endpoint = server.url(kManifestPath);
    state.config.pubkey = test::public_key_setting(key);
    state.config.current_version = "1.0.1";
    state.config.platform_key = "linux-x86_64";
    state.config.ca_file = server.ca_file();
    state.hooks.file_work_in_progress = [this] { return busy; };
    state.hooks.flush_metadata = [this] { steps.push_back(state.update_installing ? "flush-late" : "flush"); };
    state.hooks.save_statistics_queue = [this] { steps.push_back(state.update_installing ? "save" : "save-early"); };
    state.hooks.record_error_shown = [this](const std::string& area, const std::string& code) {
      recorded.push_back(area + "/" + code);
    };
    // Reports the fake folder as the bundle to replace, with the program as the executable to
    // restart.
    state.hooks.install_target = [this] {
      return std::optional(
          platform::SelfInstall{platform::SelfInstall::Form::bundle, bundle.string(), program.string()});
    };
    // Restarts are only recorded, so the test process keeps running after an install.
    state.hooks.request_restart = [this](const std::string& executable) { restarts.push_back(executable); };
  }

  // Offers `version` whose download is `served`, signed over `signed_bytes` with `comment` by `signer`.
  void publish(const std::string& version, const std::string& served, const std::string& signed_bytes,
               const std::string& comment, const test::SigningKey& signer, Json notes = "Faster scans") {
    // Each version gets its own download path, so republishing never reuses an earlier reply.
    std::string download = "/download/glimbra-pro-" + version;
    server.serve(download, {200, served});
    Json manifest = {{"version", version},
                     {"notes", notes},
                     {"pub_date", "2026-12-01T00:00:00Z"},
                     {"platforms",
                      {{"linux-x86_64",
                        {{"signature", test::encode_base64(test::sign(signer, signed_bytes, comment))},
                         {"url", server.url(download)}}}}}};
    server.serve(kManifestPath, {200, manifest.dump()});
  }

  // Offers `version` as the self-contained folder's archive with these program bytes, signed properly.
  void publish(const std::string& version, const std::string& program_bytes) {
    const std::string archive = bundle_archive(program_bytes);
    // The trusted comment names exactly the published version, which is what install checks
    // against the manifest.
    publish(version, archive, archive, "timestamp:1765000000\tfile:glimbra-pro.tar.gz\tversion:" + version, key);
  }

  static std::string bundle_archive(const std::string& program_bytes) {
    using test::ArchiveEntry;
    // The icons subfolder and its file exist only in the new release, so bundle_unchanged can tell
    // whether any extraction reached the installed folder.
    return test::tar_gz({{"./", "", ArchiveEntry::Kind::folder},
                         {"./glimbra-pro", program_bytes},
                         {"./glimbra-pdf-helper", "helper of " + program_bytes},
                         {"./glimbra-pro.bundle", "marker", ArchiveEntry::Kind::file, 0644},
                         {"./icons/", "", ArchiveEntry::Kind::folder},
                         {"./icons/icon.svg", "<svg/>", ArchiveEntry::Kind::file, 0644}});
  }

  // Offers `version`, whose server sends half the download and then nothing for longer than a test waits.
  void publish_stalling(const std::string& version) {
    // Publishes the normal manifest first, then replaces only the download reply.
    publish(version, "new program");
    const std::string archive = bundle_archive("new program");
    test::TestReply stalled(200, archive);
    // The stall lasts twice the test's patience, so the test finishes in time only if the download
    // gives up at its stall limit.
    stalled.stall = 2 * testing::kPatience;
    stalled.stall_after_body = archive.size() / 2;
    server.serve("/download/glimbra-pro-" + version, stalled);
  }

  std::string status_text() { return to_json(update_status_snapshot(state)).dump(); }

  // What lies beside the self-contained folder: the folder alone, whatever an installation did.
  std::vector<std::string> folder_entries() {
    std::vector<std::string> names;
    // After a clean install or a clean failure, only the installed folder itself should be listed
    // here.
    for (const auto& entry : fs::directory_iterator(bundle.parent_path())) names.push_back(entry.path().filename());
    return names;
  }

  // Whether the self-contained folder is still the running one, untouched.
  bool bundle_unchanged() {
    return read_file(program) == "the running program" && read_file(helper) == "the running helper" &&
           !fs::exists(bundle / "icons");
  }
};

TEST_F(Updates, StatusWithoutUpdatesSetUpAndBothActionsRefused) {
  // With updates not configured, status reports disabled, and both commands refuse before any
  // request: the 500 reply is never fetched and nothing is recorded.
  state.updater_configured = false;
  server.serve(kManifestPath, {500, ""});
  EXPECT_EQ(update_status(state).value.dump(),
            R"({"enabled":false,"available":false,"version":null,"notes":null,"current":"1.0.1","installing":false})");
  EXPECT_EQ(update_check(state).error, kUpdatesNotSetUp);
  // update_install returns an empty optional when it installed and requested a restart, and a
  // CommandResult only when it refused or failed.
  auto install = update_install(state);
  ASSERT_TRUE(install);
  EXPECT_EQ(install->error, kUpdatesNotSetUp);
  EXPECT_TRUE(recorded.empty());
  EXPECT_TRUE(server.requested_paths().empty());
}

TEST_F(Updates, OffersOnlyStrictlyNewerReleases) {
  struct Case {
    const char* version;
    bool offered;
  };
  // Only releases above the current "1.0.1" are offered: "1.0.2-beta.1" counts because 1.0.2
  // outranks 1.0.1 whatever its prerelease, while "1.0.1-beta.1" ranks below 1.0.1.
  for (const Case& c : {Case{"1.0.2", true}, Case{"1.0.2-beta.1", true}, Case{"2.0.0", true}, Case{"1.0.1", false},
                        Case{"1.0.0", false}, Case{"1.0.1-beta.1", false}, Case{"0.9.9", false}}) {
    publish(c.version, "program " + std::string(c.version));
    CommandResult result = update_check(state);
    ASSERT_TRUE(result.ok) << c.version << ": " << result.error;
    EXPECT_EQ(result.value["available"], c.offered) << c.version;
    EXPECT_EQ(result.value["version"], c.offered ? Json(c.version) : Json(nullptr)) << c.version;
  }
  EXPECT_TRUE(recorded.empty());
}

TEST_F(Updates, CheckReplacesTheFindingAndNoContentClearsIt) {
  publish("1.0.2", "new program");
  EXPECT_EQ(
      update_check(state).value.dump(),
      R"({"enabled":true,"available":true,"version":"1.0.2","notes":"Faster scans","current":"1.0.1","installing":false})");

  // A later check replaces the earlier finding entirely, including notes that are now null.
  publish("1.0.3", "newer program", "newer program", "version:1.0.3", key, nullptr);
  EXPECT_EQ(update_check(state).value.dump(),
            R"({"enabled":true,"available":true,"version":"1.0.3","notes":null,"current":"1.0.1","installing":false})");

  // A 204 reply is a successful check with nothing to offer, so it clears the finding.
  server.serve(kManifestPath, {204, ""});
  EXPECT_EQ(update_check(state).value.dump(),
            R"({"enabled":true,"available":false,"version":null,"notes":null,"current":"1.0.1","installing":false})");
}

TEST_F(Updates, FollowsRedirectsThatStayOnHttps) {
  publish("1.0.2", "new program");
  // An HTTPS redirect to another HTTPS address is followed to the real manifest.
  server.serve("/moved.json", {302, "", {{"Location", server.url(kManifestPath)}}});
  state.config.endpoint = server.url("/moved.json");
  CommandResult result = update_check(state);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.value["version"], "1.0.2");
}

TEST_F(Updates, FailedChecksKeepTheFindingAndAreRecorded) {
  // Notes of 1 MiB push the manifest past any size bound. It is served once with a length header
  // and once without, so the bound must hold for both an announced length and a streamed body.
  const std::string oversized = R"({"version":"1.0.2","notes":")" + std::string(1 << 20, 'n') + R"("})";
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const std::vector<Case> cases = {
      {"http address", [&] { state.config.endpoint = plain_server.url(kManifestPath); }},
      {"redirect to http",
       [&] {
         server.serve(kManifestPath, {302, "", {{"Location", plain_server.url(kManifestPath)}}});
       }},
      {"certificate for another host",
       [&] { state.config.endpoint = "https://localhost:" + std::to_string(server.port()) + kManifestPath; }},
      {"oversized manifest",
       [&] {
         server.serve(kManifestPath, {200, oversized});
       }},
      {"oversized manifest without a length",
       [&] {
         server.serve(kManifestPath, {200, oversized, {}, false});
       }},
      {"untrusted certificate", [&] { state.config.ca_file.clear(); }},
      {"error status",
       [&] {
         server.serve(kManifestPath, {500, "{}"});
       }},
      {"not found", [&] { state.config.endpoint = server.url("/nowhere.json"); }},
      {"manifest that does not read",
       [&] {
         server.serve(kManifestPath, {200, "<html>"});
       }},
      {"no signature",
       [&] {
         server.serve(kManifestPath, {200, R"({"version":"1.0.2","url":"https://x/y"})"});
       }},
      {"version that is not semantic", [&] { publish("v1.0.2", "new program"); }},
      {"key that does not read", [&] { state.config.pubkey = "bm90IGEga2V5"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    recorded.clear();
    // A finding from an earlier check, which every failed check must leave in place.
    state.pending_update = AvailableUpdate{"1.0.2", "Found before", "https://x/y", "S"};
    // What plain http would offer, were it asked.
    plain_server.serve(kManifestPath, {200, R"({"version":"1.0.3","url":"http://x/y","signature":"S"})"});
    // The plain server offers a newer 1.0.3 and the HTTPS server answers 204. A check that fell
    // back to http would show 1.0.3, and one that reached the 204 would clear the finding.
    server.serve(kManifestPath, {204, ""});
    c.arrange();
    CommandResult result = update_check(state);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, kUpdateCheckFailed);
    // Each failure records exactly one "update/check_failed" entry and returns kUpdateCheckFailed.
    EXPECT_EQ(recorded, std::vector<std::string>{"update/check_failed"});
    EXPECT_EQ(
        status_text(),
        R"({"enabled":true,"available":true,"version":"1.0.2","notes":"Found before","current":"1.0.1","installing":false})");
  }
}

TEST_F(Updates, InstallReplacesTheWholeFolderAndRestartsTheProgram) {
  // The new program is 300000 bytes, so a copy that stopped partway would show in the file
  // comparison.
  const std::string new_program(300000, 'N');
  publish("1.0.2", new_program);
  ASSERT_TRUE(update_check(state).ok);

  auto result = update_install(state);
  EXPECT_FALSE(result) << (result ? result->error : "");
  EXPECT_EQ(read_file(program), new_program);
  EXPECT_EQ(read_file(helper), "helper of " + new_program);
  EXPECT_EQ(read_file(bundle / "icons" / "icon.svg"), "<svg/>");
  // Modes come from the archive: the program stays 0755 and the marker keeps its 0644.
  EXPECT_EQ(fs::status(program).permissions(), fs::perms(0755));
  EXPECT_EQ(fs::status(bundle / "glimbra-pro.bundle").permissions(), fs::perms(0644));
  // Staged downloads and the previous folder are gone, so the parent holds only the replaced
  // folder.
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"glimbra-pro"});
  EXPECT_EQ(restarts, std::vector<std::string>{program.string()});
  EXPECT_EQ(steps, (std::vector<std::string>{"flush", "save"}));
  EXPECT_TRUE(recorded.empty());
  EXPECT_EQ(status_text(),
            R"({"enabled":true,"available":false,"version":null,"notes":null,"current":"1.0.1","installing":false})");
}

TEST_F(Updates, InstallRefusesReleasesThatDoNotVerify) {
  // Same key pair but a changed id, versus a new key pair that claims the original id.
  test::SigningKey other_id = key;
  other_id.key_id[0] ^= 1;
  test::SigningKey stranger = test::make_signing_key();
  stranger.key_id = key.key_id;
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const std::vector<Case> cases = {
      {"tampered download", [&] { publish("1.0.2", "new program!", "new program", "version:1.0.2", key); }},
      {"other key id", [&] { publish("1.0.2", "new program", "new program", "version:1.0.2", other_id); }},
      {"other key, same id", [&] { publish("1.0.2", "new program", "new program", "version:1.0.2", stranger); }},
      {"signed for another version", [&] { publish("1.0.2", "new program", "new program", "version:1.0.3", key); }},
      {"no version signed", [&] { publish("1.0.2", "new program", "new program", "timestamp:1", key); }},
      {"two versions signed",
       [&] { publish("1.0.2", "new program", "new program", "version:1.0.2 version:1.0.3", key); }},
      {"download larger than allowed",
       [&] {
         publish("1.0.2", "new program");
         // Five bytes is less than any archive, so the download exceeds its limit.
         state.config.max_download_bytes = 5;
       }},
      {"download over http",
       [&] {
         plain_server.serve("/glimbra-pro", {200, "new program"});
         Json manifest = {{"version", "1.0.2"},
                          {"url", plain_server.url("/glimbra-pro")},
                          {"signature", test::encode_base64(test::sign(key, "new program", "version:1.0.2"))}};
         server.serve(kManifestPath, {200, manifest.dump()});
       }},
      {"download missing",
       [&] {
         publish("1.0.2", "new program");
         server.serve("/download/glimbra-pro-1.0.2", {404, ""});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    recorded.clear();
    steps.clear();
    c.arrange();
    // Each case is still offered by the check, so the failure must come from the install step
    // itself.
    ASSERT_TRUE(update_check(state).value["available"]);
    auto result = update_install(state);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, kUpdateFailed);
    EXPECT_EQ(recorded, std::vector<std::string>{"update/install_failed"});
    // Flush and save run even when the install then fails, so they precede the download.
    EXPECT_EQ(steps, (std::vector<std::string>{"flush", "save"}));
    EXPECT_TRUE(bundle_unchanged());
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"glimbra-pro"});
    EXPECT_TRUE(restarts.empty());
    // The failed release is dropped: available again only after a later check finds it.
    EXPECT_EQ(status_text(),
              R"({"enabled":true,"available":false,"version":null,"notes":null,"current":"1.0.1","installing":false})");
  }
}

TEST_F(Updates, InstallRefusesFolderArchivesThatDoNotFit) {
  using test::ArchiveEntry;
  using Kind = ArchiveEntry::Kind;
  const ArchiveEntry program_entry{"glimbra-pro", "new program"};
  const ArchiveEntry helper_entry{"glimbra-pdf-helper", "new helper"};
  const ArchiveEntry marker_entry{"glimbra-pro.bundle", "marker"};
  // An absolute path outside the apps folder; the test later checks that nothing was written
  // there.
  const std::string escaped = (folder.path() / "escaped").string();
  struct Case {
    const char* name;
    std::string archive;
  };
  // The archive must hold the program, helper and marker as regular files, with relative names
  // inside the folder and no name twice. Links, escaping names and duplicates are refused.
  const std::vector<Case> cases = {
      {"not an archive", "new program"},
      {"no helper", test::tar_gz({program_entry, marker_entry})},
      {"no marker", test::tar_gz({program_entry, helper_entry})},
      {"a name above the folder", test::tar_gz({program_entry, helper_entry, marker_entry, {"../escaped", "x"}})},
      {"an absolute name", test::tar_gz({program_entry, helper_entry, marker_entry, {escaped, "x"}})},
      {"a link", test::tar_gz({program_entry, marker_entry, {"glimbra-pdf-helper", "/bin/sh", Kind::symlink}})},
      {"a hard link",
       test::tar_gz({program_entry, marker_entry, {"glimbra-pdf-helper", "glimbra-pro", Kind::hardlink}})},
      {"the same name twice", test::tar_gz({program_entry, helper_entry, marker_entry, program_entry})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    recorded.clear();
    // Every archive is properly signed for 1.0.2, so only its shape can cause the refusal.
    publish("1.0.2", c.archive, c.archive, "version:1.0.2", key);
    ASSERT_TRUE(update_check(state).value["available"]);
    auto result = update_install(state);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, kUpdateFailed);
    EXPECT_EQ(recorded, std::vector<std::string>{"update/install_failed"});
    EXPECT_TRUE(bundle_unchanged());
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"glimbra-pro"});
    EXPECT_FALSE(fs::exists(escaped));
    EXPECT_TRUE(restarts.empty());
  }
}

TEST_F(Updates, InstallReplacesAnAppImageByItsOwnDownload) {
  const fs::path appimage = bundle.parent_path() / "Glimbra_Pro.AppImage";
  write_file(appimage, "the running image");
  fs::permissions(appimage, fs::perms(0755));
  // An AppImage target is one file, so both its path and its executable are the image.
  state.hooks.install_target = [&] {
    return std::optional(
        platform::SelfInstall{platform::SelfInstall::Form::appimage, appimage.string(), appimage.string()});
  };
  // No check runs first: install finds the release itself, then writes the download over the image
  // and keeps its 0755 mode.
  publish("1.0.2", "new image", "new image", "version:1.0.2", key);
  EXPECT_FALSE(update_install(state));
  EXPECT_EQ(read_file(appimage), "new image");
  EXPECT_EQ(fs::status(appimage).permissions(), fs::perms(0755));
  EXPECT_EQ(restarts, std::vector<std::string>{appimage.string()});
}

TEST_F(Updates, InstallWithNothingPendingChecksFirst) {
  // With nothing pending, install runs a check first. A 204 leaves nothing newer and gives
  // kUpdateFailed; a 500 gives kUpdateCheckFailed. Neither records an error or runs flush and
  // save.
  server.serve(kManifestPath, {204, ""});
  auto nothing_newer = update_install(state);
  ASSERT_TRUE(nothing_newer);
  EXPECT_EQ(nothing_newer->error, kUpdateFailed);

  server.serve(kManifestPath, {500, ""});
  auto check_failed = update_install(state);
  ASSERT_TRUE(check_failed);
  EXPECT_EQ(check_failed->error, kUpdateCheckFailed);
  EXPECT_TRUE(recorded.empty());
  EXPECT_TRUE(steps.empty());

  publish("1.0.2", "new program");
  EXPECT_FALSE(update_install(state));
  EXPECT_EQ(read_file(program), "new program");
  EXPECT_EQ(restarts.size(), 1u);
}

// A server that stops sending half-way ends the download at the stall limit, not at the whole download's time-out,
// and leaves nothing beside the program.
TEST_F(Updates, AStalledDownloadFailsAtItsStallLimit) {
  publish_stalling("1.0.2");
  // The stall limit is one second, far below the stall the server applies.
  state.config.download_stall_limit = std::chrono::seconds(1);
  ASSERT_TRUE(update_check(state).ok);

  // Run on another thread so a download stuck on the server fails ready_in_time instead of
  // blocking the test.
  auto install = std::async(std::launch::async, [this] { return update_install(state); });
  ASSERT_TRUE(testing::ready_in_time(install)) << "the download waited on the stalled server";
  const auto result = install.get();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->error, kUpdateFailed);
  EXPECT_TRUE(bundle_unchanged());
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"glimbra-pro"});
  EXPECT_TRUE(restarts.empty());
}

// Forks a child that exits at once and reaps it, returning the pid of a process that has ended.
pid_t ended_process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// A kill during the download leaves the staged file beside the program; the next start removes it, and whatever
// else an update of this program left there in a process that has ended, but nothing of others.
TEST_F(Updates, AStartRemovesWhatAnUpdateCutShortLeftBesideTheProgram) {
  publish_stalling("1.0.2");
  ASSERT_TRUE(update_check(state).ok);
  // The installer runs in a child process so it can be killed mid-download like a real process.
  const pid_t installer = fork();
  if (installer == 0) {
    update_install(state);
    _exit(0);
  }
  const fs::path apps = bundle.parent_path();
  // Staged downloads are named with the installing process's pid, so this prefix matches only the
  // killed installer's file.
  const std::string staged = ".glimbra-pro." + std::to_string(installer) + "-";
  const bool started = testing::wait_until([&] {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(apps, error)) {
      // A staged file with some bytes means the download had begun before the kill.
      if (entry.path().filename().string().starts_with(staged) && entry.file_size(error) > 0) return true;
    }
    return false;
  });
  kill(installer, SIGKILL);
  waitpid(installer, nullptr, 0);
  ASSERT_TRUE(started) << "the download never began";

  const std::string ended = std::to_string(ended_process());
  const std::string mine = std::to_string(getpid());
  // Planted names: one with this process's own pid, one with pid 1, one without a pid, one for
  // another program, and an ".old" file with the ended pid.
  for (const std::string& name :
       std::vector<std::string>{".glimbra-pro." + mine + "-3.tmp", ".glimbra-pro.1-0.tmp", ".glimbra-pro.notes.tmp",
                                ".other." + ended + "-0.tmp", ".glimbra-pro.update-" + ended + "-a1B2c3.old"}) {
    write_file(apps / name, "x");
  }
  fs::create_directories(apps / (".glimbra-pro.update-" + ended + "-a1B2c3") / "icons");
  write_file(apps / (".glimbra-pro.update-" + ended + "-a1B2c3") / "glimbra-pro", "half");

  // Expected removals, judged from what remains: the killed installer's staged file, the file with
  // this process's pid, and the ended process's half-written staging folder. The ".old" suffix and
  // the other names stay.
  platform::remove_stale_update_staging(bundle.string());
  std::vector<std::string> left = folder_entries();
  std::sort(left.begin(), left.end());
  // What process 1 (which runs) or other programs made stays.
  EXPECT_EQ(left, (std::vector<std::string>{".glimbra-pro.1-0.tmp", ".glimbra-pro.notes.tmp",
                                            ".glimbra-pro.update-" + ended + "-a1B2c3.old",
                                            ".other." + ended + "-0.tmp", "glimbra-pro"}));
  EXPECT_TRUE(bundle_unchanged());
}

TEST_F(Updates, InstallWaitsForFileWorkToEnd) {
  publish("1.0.2", "new program");
  ASSERT_TRUE(update_check(state).ok);
  // Busy file work refuses the install with kUpdateBusy and keeps the pending release for a later
  // try.
  busy = true;
  auto refused = update_install(state);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->error, kUpdateBusy);
  EXPECT_EQ(update_status(state).value["available"], true);
  busy = false;
  EXPECT_FALSE(update_install(state));
  EXPECT_EQ(read_file(program), "new program");
}

TEST_F(Updates, SecondInstallWhileOneRunsIsRefused) {
  publish("1.0.2", "new program");
  ASSERT_TRUE(update_check(state).ok);
  std::mutex mutex;
  std::condition_variable changed;
  bool first_started = false;
  bool second_done = false;
  // The first install blocks in flush until the second call has returned, so the two calls are
  // sure to overlap.
  state.hooks.flush_metadata = [&] {
    std::unique_lock lock(mutex);
    first_started = true;
    changed.notify_all();
    changed.wait(lock, [&] { return second_done; });
  };
  std::optional<CommandResult> first;
  std::thread installer([&] { first = update_install(state); });
  {
    std::unique_lock lock(mutex);
    // Bounded by kPatience, so the test fails instead of hanging if the first install never
    // reaches flush.
    EXPECT_TRUE(changed.wait_for(lock, testing::kPatience, [&] { return first_started; }));
  }
  auto second = update_install(state);
  {
    std::lock_guard lock(mutex);
    second_done = true;
  }
  changed.notify_all();
  installer.join();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->error, kUpdateBusy);
  // The first install still completes: it returns no error and requests exactly one restart.
  EXPECT_FALSE(first);
  EXPECT_EQ(read_file(program), "new program");
  EXPECT_EQ(restarts.size(), 1u);
}

TEST_F(Updates, BuildThatCannotReplaceItselfHasNothingToInstall) {
  publish("1.0.2", "new program");
  // When no install target exists, install refuses with kUpdatesNotSetUp before any request
  // reaches the server.
  state.hooks.install_target = [] { return std::optional<platform::SelfInstall>(); };
  auto result = update_install(state);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->error, kUpdatesNotSetUp);
  EXPECT_TRUE(server.requested_paths().empty());

  // Only the existing program file gives true here; its folder and a missing path give false.
  EXPECT_TRUE(platform::replaceable_by_user(program.string()));
  EXPECT_FALSE(platform::replaceable_by_user(program.parent_path().string()));
  EXPECT_FALSE(platform::replaceable_by_user((folder.path() / "missing").string()));
}

TEST(SelfInstall, IsTheAppImageWhileRunningFromInsideItElseAMarkedFolder) {
  TempFolder folder;
  const fs::path marked = folder.path() / "marked";
  const fs::path plain = folder.path() / "plain";
  fs::create_directories(marked);
  fs::create_directories(plain);
  write_file(marked / platform::kBundleMarker, "marker");
  fs::create_directory(plain / platform::kBundleMarker);  // a folder by that name marks nothing
  const fs::path appimage = folder.path() / "Glimbra_Pro.AppImage";
  write_file(appimage, "image");
  // Describes what self_install_for returns as "none" or as form, path and executable, so each
  // case is one comparison.
  const auto form = [](const fs::path& executable) -> std::string {
    auto install = platform::self_install_for(executable);
    if (!install) return "none";
    return (install->form == platform::SelfInstall::Form::appimage ? "appimage " : "bundle ") + install->path + " " +
           install->executable;
  };
  EXPECT_EQ(form(marked / "glimbra-pro"), "bundle " + marked.string() + " " + (marked / "glimbra-pro").string());
  EXPECT_EQ(form(plain / "glimbra-pro"), "none");
  // With APPIMAGE and APPDIR set, an executable under APPDIR maps to the image file as both path
  // and executable.
  testing::ScopedEnv image("APPIMAGE", appimage.string());
  testing::ScopedEnv mounted("APPDIR", plain.string());
  EXPECT_EQ(form(plain / "usr" / "glimbra-pro"), "appimage " + appimage.string() + " " + appimage.string());
  // Outside APPDIR the variables are someone else's.
  EXPECT_EQ(form(marked / "glimbra-pro"), "bundle " + marked.string() + " " + (marked / "glimbra-pro").string());
}

TEST_F(Updates, CheckerWaitsChecksAnnouncesAndWaitsADay) {
  publish("1.0.2", "new program");
  std::vector<long> sleeps;
  std::vector<std::string> events;
  // The sleep callback returns whether to continue. The expected 60, 86400, 60, 86400 shows each
  // cycle waits 60 seconds, checks, then waits a day.
  update_checker_loop(
      state, [&](const std::string& name, const Json& payload) { events.push_back(name + " " + payload.dump()); },
      [&](std::chrono::seconds duration) {
        sleeps.push_back(duration.count());
        // The second cycle's check fails: it announces nothing and records nothing.
        if (sleeps.size() == 3) server.serve(kManifestPath, {500, ""});
        return sleeps.size() < 4;
      });
  EXPECT_EQ(sleeps, (std::vector<long>{60, 86400, 60, 86400}));
  // Only the first cycle's successful check announces, with the status snapshot as payload.
  EXPECT_EQ(
      events,
      std::vector<std::string>{
          R"(update-available {"enabled":true,"available":true,"version":"1.0.2","notes":"Faster scans","current":"1.0.1","installing":false})"});
  EXPECT_TRUE(recorded.empty());
}

TEST_F(Updates, CheckerAnnouncesNothingWhenNothingIsNewer) {
  publish("1.0.1", "same program");
  int checks = 0;
  std::vector<std::string> events;
  update_checker_loop(
      state, [&](const std::string& name, const Json&) { events.push_back(name); },
      [&](std::chrono::seconds duration) { return duration.count() != 86400 || ++checks < 2; });
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(server.requested_paths().size(), 2u);
}

}  // namespace
}  // namespace glimbra
