// Installing the program as a desktop program and making its self-contained folder, from this very build: what
// lands where, stripped of debug information, that the desktop's own validators accept the launcher and the
// metadata, that the launcher starts the installed program with its bin off PATH, that the program finds its
// helper in both layouts, that only the self-contained folder offers updates, and that uninstalling removes exactly
// one install and leaves nothing of it behind.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "decode/pdf_helpers.h"
#include "platform/self_replace.h"
#include "program/app_context.h"
#include "support/command_output.h"
#include "support/private_display.h"
#include "support/session_bus.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::run_command;
using testing::shell_quoted;

// The launched program gets a display and a session bus of the suite's own; the bus first, as GIO keeps the first
// one it connects to.
const auto* const kBus = ::testing::AddGlobalTestEnvironment(new testing::PrivateBusEnvironment);
const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new testing::PrivateDisplay);

const fs::path kBuildDir = fs::path(GLIMBRA_BINARY).parent_path();
constexpr const char* kLauncher = "share/applications/com.glimapp.GlimbraPro.desktop";
const std::string kIconSizes[] = {"16", "24", "32", "48", "64", "128", "256", "512"};

// The folder name of a square icon size, "WxW", which is also the size its PNG header gives.
std::string square(const std::string& size) { return size + "x" + size; }

// Every file and link under `root`, as paths relative to it.
std::set<std::string> files_under(const fs::path& root) {
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory() || entry.is_symlink()) found.insert(fs::relative(entry.path(), root).string());
  }
  return found;
}

std::set<std::string> icon_files(const std::string& under) {
  std::set<std::string> icons{under + "/scalable/apps/com.glimapp.GlimbraPro.svg"};
  for (const auto& size : kIconSizes)
    icons.insert((fs::path(under) / square(size) / "apps/com.glimapp.GlimbraPro.png").string());
  return icons;
}

// The width and height a PNG file's header gives, as "WxH".
std::string png_size(const fs::path& file) {
  const std::string bytes = testing::read_file(file);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return "not a PNG";
  auto number = [&](std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return std::to_string(value);
  };
  return number(16) + "x" + number(20);
}

// Installs this build under `prefix` in `destdir`, as `make install` does.
void install(const fs::path& destdir, const std::string& prefix) {
  const auto installed = run_command("DESTDIR=" + shell_quoted(destdir.string()) + " cmake --install " +
                                     shell_quoted(kBuildDir.string()) + " --prefix " + shell_quoted(prefix));
  ASSERT_EQ(installed.exit_code, 0) << installed.output;
}

// Removes the install under `prefix` in `destdir`, as `make uninstall` does.
void uninstall(const fs::path& destdir, const std::string& prefix) {
  const auto removed = run_command("cmake -DPREFIX=" + shell_quoted(destdir.string() + prefix) + " -P " +
                                   shell_quoted(GLIMBRA_SOURCE_DIR "/cmake/uninstall.cmake"));
  ASSERT_EQ(removed.exit_code, 0) << removed.output;
}

// The command line the installed launcher under `prefix` gives, as a launcher reads it: the Exec= value unescaped,
// its field code %% made %, then split into arguments.
std::vector<std::string> launcher_command(const fs::path& prefix) {
  GKeyFile* file = g_key_file_new();
  EXPECT_TRUE(g_key_file_load_from_file(file, (prefix / kLauncher).c_str(), G_KEY_FILE_NONE, nullptr));
  gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
  g_key_file_free(file);
  std::string line = exec ? exec : "";
  g_free(exec);
  for (std::size_t at = line.find("%%"); at != std::string::npos; at = line.find("%%", at + 1)) line.erase(at, 1);
  gchar** argv = nullptr;
  std::vector<std::string> arguments;
  if (g_shell_parse_argv(line.c_str(), nullptr, &argv, nullptr)) {
    for (gchar** argument = argv; *argument; ++argument) arguments.emplace_back(*argument);
  }
  g_strfreev(argv);
  return arguments;
}

// Whether the ELF file carries debug information.
bool has_debug_information(const fs::path& file) {
  const auto sections = run_command("readelf --section-headers --wide " + shell_quoted(file.string()));
  EXPECT_EQ(sections.exit_code, 0) << sections.output;
  return sections.output.find(" .debug_") != std::string::npos;
}

// A build given an update address and key, as the program's configuration reads it.
AppContext context_with_updates() {
  return build_app_context(compiled_configuration(), {"https://updates.example/latest.json", "key"});
}

TEST(Install, PutsProgramHelperLauncherMetadataAndIconsInPlaceAndUninstallRemovesThem) {
  testing::TempFolder destdir;
  install(destdir.path(), "/usr/local");

  std::set<std::string> expected = {
      "usr/local/bin/glimbra-pro",
      "usr/local/libexec/glimbra-pro/glimbra-pdf-helper",
      "usr/local/share/applications/com.glimapp.GlimbraPro.desktop",
      "usr/local/share/metainfo/com.glimapp.glimbrapro.metainfo.xml",
      "usr/local/share/glimbra-pro/installed-files",
  };
  expected.merge(icon_files("usr/local/share/icons/hicolor"));
  EXPECT_EQ(files_under(destdir.path()), expected);
  const fs::path prefix = destdir.path() / "usr/local";
  for (const auto& size : kIconSizes) {
    EXPECT_EQ(png_size(prefix / "share/icons/hicolor" / square(size) / "apps/com.glimapp.GlimbraPro.png"),
              square(size));
  }
  for (const char* executable : {"bin/glimbra-pro", "libexec/glimbra-pro/glimbra-pdf-helper"}) {
    EXPECT_FALSE(has_debug_information(prefix / executable)) << executable;
  }
  EXPECT_TRUE(has_debug_information(GLIMBRA_BINARY)) << "the build keeps its own";
  // The installed program finds the installed helper, and reports updates as not set up: it cannot replace itself.
  EXPECT_EQ(decode::pdf_helper_for(prefix / "bin/glimbra-pro"),
            (prefix / "libexec/glimbra-pro/glimbra-pdf-helper").string());
  EXPECT_FALSE(updates_set_up(context_with_updates(), platform::self_install_for(prefix / "bin/glimbra-pro")));

  // The launcher names the executable where it runs from, without the staging folder.
  EXPECT_EQ(launcher_command(prefix), std::vector<std::string>{"/usr/local/bin/glimbra-pro"});
  const auto desktop = run_command("desktop-file-validate " + shell_quoted((prefix / kLauncher).string()));
  EXPECT_EQ(desktop.exit_code, 0) << desktop.output;
  EXPECT_EQ(desktop.output, "");
  const auto metainfo =
      run_command("appstreamcli validate --pedantic --no-net --no-color " +
                  shell_quoted((prefix / "share/metainfo/com.glimapp.glimbrapro.metainfo.xml").string()));
  EXPECT_EQ(metainfo.exit_code, 0) << metainfo.output;
  EXPECT_EQ(metainfo.output, "\u2714 Validation was successful.\n") << "not even a pedantic note";

  uninstall(destdir.path(), "/usr/local");
  EXPECT_EQ(files_under(destdir.path()), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(prefix / "libexec/glimbra-pro"));
  EXPECT_FALSE(fs::exists(prefix / "share/glimbra-pro"));
  EXPECT_TRUE(fs::exists(prefix / "share/applications")) << "folders other programs share stay";
}

TEST(Install, EachPrefixKeepsTheListOfItsOwnInstall) {
  testing::TempFolder destdir;
  install(destdir.path(), "/usr/local");
  install(destdir.path(), "/opt/glimbra");
  const std::set<std::string> both = files_under(destdir.path());
  std::set<std::string> in_opt;
  for (const auto& file : both) {
    if (file.starts_with("opt/")) in_opt.insert(file);
  }
  ASSERT_FALSE(in_opt.empty());
  ASSERT_NE(in_opt, both);

  // The first install is removed after the second, whatever the build folder holds by now.
  uninstall(destdir.path(), "/usr/local");
  EXPECT_EQ(files_under(destdir.path()), in_opt);
  uninstall(destdir.path(), "/opt/glimbra");
  EXPECT_EQ(files_under(destdir.path()), std::set<std::string>{});
}

TEST(Install, AListWithPathsOutsideThePrefixRemovesNothingThere) {
  testing::TempFolder destdir;
  install(destdir.path(), "/usr/local");
  const fs::path outside = destdir.path() / "usr/keep.txt";
  testing::write_file(outside, "not ours");
  const fs::path list = destdir.path() / "usr/local/share/glimbra-pro/installed-files";
  testing::write_file(list, testing::read_file(list) + "../keep.txt\n" + outside.string() + "\n");
  uninstall(destdir.path(), "/usr/local");
  EXPECT_EQ(files_under(destdir.path()), std::set<std::string>{"usr/keep.txt"});
}

// Whatever the prefix's path holds, the launcher's command line is the installed executable, as one argument. Only
// the install's step that writes the launcher runs here; the tests around it run the whole install.
TEST(Install, TheLauncherNamesTheInstalledExecutableInAnyPrefix) {
  testing::TempFolder destdir;
  for (const std::string prefix : {"/opt/Glimbra Pro", "/opt/100% sure", "/opt/it's \"$HOME\" `here`", "/opt/a;b&c"}) {
    SCOPED_TRACE(prefix);
    const auto written = run_command(
        "DESTDIR=" + shell_quoted(destdir.path().string()) + " cmake -DCMAKE_INSTALL_PREFIX=" + shell_quoted(prefix) +
        " -DGLIMBRA_LAUNCHER_TEMPLATE=" + shell_quoted(GLIMBRA_SOURCE_DIR "/desktop/com.glimapp.GlimbraPro.desktop") +
        " -DGLIMBRA_LAUNCHER_NAME=com.glimapp.GlimbraPro.desktop -P " +
        shell_quoted(GLIMBRA_SOURCE_DIR "/cmake/install_launcher.cmake"));
    ASSERT_EQ(written.exit_code, 0) << written.output;
    const fs::path staged = destdir.path().string() + prefix;
    EXPECT_EQ(launcher_command(staged), std::vector<std::string>{prefix + "/bin/glimbra-pro"});
    const auto desktop = run_command("desktop-file-validate " + shell_quoted((staged / kLauncher).string()));
    EXPECT_EQ(desktop.exit_code, 0) << desktop.output;
    EXPECT_EQ(desktop.output, "");
  }
}

// ~/.local/bin is on PATH only from a login after it exists, and the first install makes it: the launcher still
// starts the installed program, which the shell's tools then find by its name.
TEST(Install, UnderHomeTheLauncherStartsTheProgramWithItsBinOffPath) {
  testing::TempFolder root;
  const fs::path home = root.path() / "the user";
  const fs::path prefix = home / ".local";
  install("", prefix.string());
  const fs::path executable = prefix / "bin/glimbra-pro";

  // gtk-launch ends once the program has started; the program, orphaned, comes to this process.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const auto launched = run_command(
      "env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME -u DESKTOP_STARTUP_ID HOME=" +
      shell_quoted(home.string()) + " XDG_DATA_DIRS=/usr/share PATH=/usr/bin:/bin gtk-launch com.glimapp.GlimbraPro >" +
      shell_quoted(root / "launch.txt") + " 2>&1");
  EXPECT_EQ(launched.exit_code, 0) << testing::read_file(root / "launch.txt");
  pid_t program = -1;
  EXPECT_TRUE(testing::wait_until([&] {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::error_code unreadable;
      if (fs::read_symlink(entry.path() / "exe", unreadable) == executable) {
        program = std::stoi(entry.path().filename().string());
        return true;
      }
    }
    return false;
  })) << "the installed program never ran: "
      << testing::read_file(root / "launch.txt");

  if (program > 0) {
    EXPECT_TRUE(testing::wait_until([&] {
      return testing::bus_peer_pid(testing::bus_name_owner("com.glimapp.GlimbraPro")) == program;
    })) << "the program should run as the user's one Glimbra Pro";
    // The process keeps its own name, by which pgrep, killall and ps -C look for it.
    std::istringstream found(run_command("pgrep -x glimbra-pro").output);
    std::set<std::string> pids;
    for (std::string pid; std::getline(found, pid);) pids.insert(pid);
    EXPECT_TRUE(pids.contains(std::to_string(program)))
        << testing::read_file(fs::path("/proc") / std::to_string(program) / "comm");
    kill(program, SIGTERM);
    int status = -1;
    EXPECT_TRUE(testing::wait_until([&] { return waitpid(program, &status, WNOHANG) == program; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << ": " << testing::read_file(root / "launch.txt");
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(Bundle, HoldsBothExecutablesTheIconsAndItsMarkerAndFindsItsHelperBesideItself) {
  testing::TempFolder parent;
  const fs::path bundle = parent.path() / "glimbra-pro";
  const auto made = run_command("cmake --install " + shell_quoted(kBuildDir.string()) +
                                " --component bundle --prefix " + shell_quoted(bundle.string()));
  ASSERT_EQ(made.exit_code, 0) << made.output;
  std::set<std::string> expected = {"glimbra-pro", "glimbra-pdf-helper", "glimbra-pro.bundle"};
  expected.merge(icon_files("icons/hicolor"));
  EXPECT_EQ(files_under(bundle), expected);
  for (const char* executable : {"glimbra-pro", "glimbra-pdf-helper"}) {
    EXPECT_FALSE(has_debug_information(bundle / executable)) << executable;
  }
  EXPECT_EQ(decode::pdf_helper_for(bundle / "glimbra-pro"), (bundle / "glimbra-pdf-helper").string());
  // Only a self-contained folder offers updates; the build folder, like an installed program, does not.
  EXPECT_TRUE(updates_set_up(context_with_updates(), platform::self_install_for(bundle / "glimbra-pro")));
  EXPECT_FALSE(updates_set_up(context_with_updates(), platform::self_install_for(GLIMBRA_BINARY)));
  EXPECT_FALSE(updates_set_up(build_app_context(), platform::self_install_for(bundle / "glimbra-pro")));
}

}  // namespace
}  // namespace glimbra
