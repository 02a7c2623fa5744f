// Installing the program as a desktop program and making its self-contained folder, from this very build: what
// lands where, stripped of debug information, that the desktop's own validators accept the launcher and the
// metadata, that the program finds its helper in both layouts, that only the self-contained folder offers updates,
// and that uninstalling removes exactly one install and leaves nothing of it behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "decode/pdf_helpers.h"
#include "platform/self_replace.h"
#include "program/app_context.h"
#include "support/command_output.h"
#include "support/temp_folder.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::run_command;
using testing::shell_quoted;

const fs::path kBuildDir = fs::path(GLIMBRA_BINARY).parent_path();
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

  const auto desktop = run_command(
      "desktop-file-validate " + shell_quoted((prefix / "share/applications/com.glimapp.GlimbraPro.desktop").string()));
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
