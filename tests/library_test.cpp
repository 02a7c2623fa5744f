/*
 * Tests the library scanner: platform helpers (time conversion, folder probing, file ids, mount
 * roots, folder volumes), the volume memory, and scan passes of a real folder. EventLog turns each
 * event a library sends into a short string, so a test can compare the order of events with a
 * literal list. TestLibrary starts `run_library_scanner` on its own thread and wraps the probes so
 * a test can see which files were opened. NextAnswers feeds scripted answers to injected
 * callbacks. Some tests call `run_scan_pass`, `find_replaced_captures` or `SharedListings`
 * directly with fixed snapshots and clock values, with no thread at all.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "index/capture_id.h"
#include "library/library.h"
#include "library/library_handle.h"
#include "library/root_volumes.h"
#include "library/scan_pass.h"
#include "platform/file_ids.h"
#include "platform/mount_root.h"
#include "support/capture_fixtures.h"
#include "support/capture_records.h"
#include "support/scoped_mounts.h"
#include "support/wait.h"

namespace glimbra::library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::kPatience;
using testing::TempFolder;
using testing::write_file;

// Records every event a library sends, and lets a test wait for a number of them.
struct EventLog {
  // Guards `events` and `last_scanned`. The sink runs on the scan thread while the test thread
  // calls `take`.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;
  // The most recent non-null snapshot carried by any event; events without one leave it as it was.
  SnapshotPtr last_scanned;

  // The returned callback captures `this`, so the EventLog must outlive every library it is given
  // to. TestLibrary declares `log` first, and its destructor joins the thread before any member is
  // destroyed.
  LibrarySink sink() {
    return [this](const LibraryEvent& e) {
      std::string text;
      switch (e.kind) {
        case LibraryEvent::Kind::scanning:
          text = e.scanning ? "scanning:true" : "scanning:false";
          break;
        case LibraryEvent::Kind::scanned:
          text = "scanned";
          break;
        case LibraryEvent::Kind::changed:
          // A revision of 2 gives "changed:2"; the tests use this to check that unchanged passes
          // do not raise the revision.
          text = "changed:" + std::to_string(e.revision);
          break;
        case LibraryEvent::Kind::unavailable:
          // The status is logged as its integer value; the tests expect 1 for
          // `FolderStatus::missing` and 4 for `FolderStatus::overlapping`.
          text = "unavailable:" + std::to_string(static_cast<int>(e.status));
          break;
        case LibraryEvent::Kind::left:
          // Replaced pairs are written as "replaced:old>new" joined by commas, then each gone id
          // as "gone:id". For example, one pair and one gone id give "replaced:a>b,gone:c". The
          // "gone:" prefix is repeated because a gone id never shares the replaced label.
          for (const ReplacedCapture& one : e.left.replaced)
            text += (text.empty() ? "replaced:" : ",") + one.old_id + ">" + one.new_id;
          for (const std::string& id : e.left.gone) text += (text.empty() ? "gone:" : ",gone:") + id;
          break;
      }
      // The text is built before the lock is taken, so the lock covers only the append and the
      // notify.
      std::lock_guard lock(mutex);
      events.push_back(text);
      if (e.snapshot) last_scanned = e.snapshot;
      changed.notify_all();
    };
  }
  // Swaps the list out, so each call returns only the events since the previous call. Tests call
  // it once just to discard the first pass's events.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return std::exchange(events, {});
  }
};

// A library whose scan thread is started and stopped by the test, with a probe that counts what it opens.
struct TestLibrary {
  EventLog log;
  // Counts files handed to either probe; a PDF batch adds its whole size.
  std::atomic<int> probes{0};
  std::mutex probed_mutex;
  // Base filenames only, in a multiset, so a file probed twice shows up twice and two files of the
  // same name in different folders are not told apart.
  std::multiset<std::string> probed;
  // Shared so the scanner thread's lambda holds its own reference while it runs.
  std::shared_ptr<Library> library;
  std::thread thread;

  // Each probe is wrapped so it records the file and then calls the probe the options already
  // held. A test's own probe still decides the result, and with default options the library's own
  // probe does.
  TestLibrary(const std::string& root, bool flat, LibraryOptions options = {}) {
    auto inner = options.probe;
    options.probe = [this, inner](const std::string& path, index::CaptureFormat format) {
      ++probes;
      {
        std::lock_guard lock(probed_mutex);
        probed.insert(fs::path(path).filename().string());
      }
      return inner(path, format);
    };
    // The PDF batch probe is wrapped only when one is set; an empty one stays empty, so the
    // library's choice of whether to batch is unchanged.
    if (auto inner_pdfs = options.probe_pdfs) {
      options.probe_pdfs = [this, inner_pdfs](const std::vector<std::string>& paths) {
        probes += static_cast<int>(paths.size());
        {
          std::lock_guard lock(probed_mutex);
          for (const auto& path : paths) probed.insert(fs::path(path).filename().string());
        }
        return inner_pdfs(paths);
      };
    }
    // Built after the probes are wrapped, because the library takes the options by value and would
    // not see later changes. The thread starts last, so the first pass sees a fully built library.
    library = std::make_shared<Library>(root, flat, log.sink(), std::move(options));
    thread = std::thread([lib = library] { run_library_scanner(lib); });
  }
  // `stop_library` asks the scanner to end, and `join` then waits for the thread. Joining first
  // would wait on a thread nobody told to stop.
  ~TestLibrary() {
    stop_library(*library);
    thread.join();
  }
  // Runs one more pass and waits for it.
  void rescan(bool full = false) {
    // The completed count is read before the request, so the wait is for exactly one pass beyond
    // it. For example, after the first pass `done` is 1 and the wait ends at 2. Reading it after
    // the request could miss a pass that had already finished.
    const uint64_t done = library_scans_completed(*library);
    request_rescan(*library, full);
    // An ASSERT inside a helper returns only from the helper; the calling test carries on after a
    // timeout, with the failure recorded.
    ASSERT_TRUE(wait_for_scans(*library, done + 1, kPatience));
  }
  // Waits until at least one pass has completed since the library started.
  void wait_first() { ASSERT_TRUE(wait_for_scans(*library, 1, kPatience)); }
  SnapshotPtr snapshot() { return current_index_snapshot(*library); }
  // Swaps the probed names out, so each call reports only the probes since the last call.
  std::multiset<std::string> take_probed() {
    std::lock_guard lock(probed_mutex);
    return std::exchange(probed, {});
  }
};

// What a library's thread is told when it asks, one answer a question and the last one repeating; the test sets
// the answers to come.
template <class T>
class NextAnswers {
 public:
  // `take` reads `front()`, so the vector given here and to `set` must not be empty.
  explicit NextAnswers(std::vector<T> first) : answers_(std::move(first)) {}
  T take() {
    std::lock_guard lock(mutex_);
    // The last answer is never erased, so it repeats. For example, {a, b} answers a, b, b, b and
    // so on.
    T answer = answers_.front();
    if (answers_.size() > 1) answers_.erase(answers_.begin());
    return answer;
  }
  // Replaces every answer still waiting, including the one that was repeating.
  void set(std::vector<T> next) {
    std::lock_guard lock(mutex_);
    answers_ = std::move(next);
  }

 private:
  std::mutex mutex_;
  std::vector<T> answers_;
};

// Returns the first capture with that base filename, or nullptr. Filenames can repeat across
// folders, so tests call it only with names that are unique in their folder.
const index::Capture* by_name(const SnapshotPtr& s, const std::string& filename) {
  for (const auto& c : s->captures) {
    if (c.filename == filename) return &c;
  }
  return nullptr;
}

// The seconds and nanoseconds are combined and then truncated toward zero, not floored. -1 s +
// 0.9985 s is -1.5 ms, which gives -1. -2 s + 0.5 s gives -1500. 1.999999999 s gives 1999.
TEST(FolderListing, TimesRoundTowardZeroAndFolderProbe) {
  EXPECT_EQ(platform::unix_time_to_millis(-1, 998'500'000), -1);
  EXPECT_EQ(platform::unix_time_to_millis(-2, 500'000'000), -1500);
  EXPECT_EQ(platform::unix_time_to_millis(1, 999'999'999), 1999);
  TempFolder root;
  write_file(root / "file.png", "x");
  fs::create_directory(root / "dir");
  fs::create_directory_symlink(root / "dir", root / "dir-link");
  EXPECT_EQ(platform::probe_folder(root / "dir"), platform::FolderStatus::available);
  // A symlink to a folder counts as an available folder, so probing follows the link.
  EXPECT_EQ(platform::probe_folder(root / "dir-link"), platform::FolderStatus::available);
  EXPECT_EQ(platform::probe_folder(root / "file.png"), platform::FolderStatus::not_a_folder);
  EXPECT_EQ(platform::probe_folder(root / "absent"), platform::FolderStatus::missing);
  // The listing has a separate `error` field: a missing folder sets it to ENOENT rather than
  // throwing.
  EXPECT_TRUE(platform::read_directory_entries(root / "dir").entries.empty());
  EXPECT_EQ(platform::read_directory_entries(root / "absent").error, ENOENT);
}

TEST(FileIds, TextAndFileSystems) {
  platform::FileId id{};
  for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(i + 1);
  // The text is "f", then the volume serial as 16 lower-case hex digits, then the 16 id bytes in
  // hex from last to first. Bytes 1..16 therefore appear as "100f0e...01". That makes 49
  // characters, the length the scan tests expect of every id.
  EXPECT_EQ(platform::file_id_text(0x1234ABCD, id), "f000000001234abcd100f0e0d0c0b0a090807060504030201");
  // Only these names count as supporting file ids here; an empty name and an unknown type
  // (nullopt) do not.
  for (const char* name : {"ext4", "xfs", "btrfs", "f2fs"}) EXPECT_TRUE(platform::supports_file_ids(std::string(name)));
  for (const char* name : {"tmpfs", "vfat", "nfs", "overlay", ""})
    EXPECT_FALSE(platform::supports_file_ids(std::string(name)));
  EXPECT_FALSE(platform::supports_file_ids(std::nullopt));
  TempFolder root;
  const auto volume = platform::volume_identity(root.path());
  ASSERT_TRUE(volume);
  // Reading the same folder's volume twice gives the same serial.
  EXPECT_EQ(platform::volume_identity(root.path())->serial, volume->serial);
}

// An id read before serves an entry only while every field that tells one life of an inode from another is the same.
TEST(FileIds, KnownIdsServeOnlyTheSameLifeOfAnInode) {
  platform::DirectoryEntry seen;
  seen.device = 0x801;
  seen.inode = 42;
  seen.birth_ns = 1'700'000'000'123'456'789;
  seen.modified_ns = 1'700'000'100'000'000'001;
  seen.size = 4096;
  // The id bytes given are followed by zeros in the rest of the 16-byte id.
  seen.file_id = platform::FileId{7, 7, 7};
  platform::DirectoryEntry neighbour = seen;
  neighbour.inode = 41;
  neighbour.file_id = platform::FileId{4, 1};
  // The volume serial given here is what `volume_serial()` reports after sealing.
  platform::KnownFileIds known(99);
  known.add(neighbour);
  known.add(seen);
  // An entry with no id of its own is added too, on an inode of its own.
  platform::DirectoryEntry no_id = seen;
  no_id.inode = 43;
  no_id.file_id.reset();
  known.add(no_id);
  // Ids gathered separately, one part per worker; `seal` merges them into `known`, after which an
  // entry added to a part is found like the others.
  std::vector<platform::KnownFileIds> parts(1);
  platform::DirectoryEntry later = seen;
  later.inode = 44;
  parts[0].add(later);
  known.seal(parts);
  EXPECT_EQ(known.volume_serial(), 99u);
  EXPECT_EQ(known.size(), 3u);
  EXPECT_EQ(known.find(later), seen.file_id);

  // An entry that has not had its id read yet (its `file_id` is reset) matches `seen` on every
  // identifying field, so it gets `seen`'s id.
  platform::DirectoryEntry same = seen;
  same.file_id.reset();
  EXPECT_EQ(known.find(same), seen.file_id);
  // Each change alters one field of an otherwise matching entry, and every one must miss. "born
  // again" dereferences `birth_ns`, which `seen` sets.
  const std::pair<const char*, std::function<void(platform::DirectoryEntry&)>> changes[] = {
      {"another device", [](platform::DirectoryEntry& e) { e.device = 0x802; }},
      {"another inode", [](platform::DirectoryEntry& e) { e.inode = 43; }},
      {"born again", [](platform::DirectoryEntry& e) { *e.birth_ns += 1; }},
      {"no birth time", [](platform::DirectoryEntry& e) { e.birth_ns.reset(); }},
      {"modified", [](platform::DirectoryEntry& e) { e.modified_ns += 1; }},
      {"resized", [](platform::DirectoryEntry& e) { e.size += 1; }},
  };
  for (const auto& [what, change] : changes) {
    platform::DirectoryEntry e = same;
    change(e);
    EXPECT_EQ(known.find(e), std::nullopt) << what;
  }
}

TEST(LibraryScan, EmptyFolderPublishesAnEmptySnapshotOnceAndThenNoChange) {
  TempFolder root;
  TestLibrary lib(root.path(), false);
  lib.wait_first();
  // The first pass of an empty folder still publishes a snapshot and raises the revision to 1.
  // "scanning:false" comes before "scanned".
  EXPECT_EQ(lib.log.take(), (std::vector<std::string>{"scanning:true", "scanning:false", "scanned", "changed:1"}));
  EXPECT_TRUE(lib.snapshot()->captures.empty());
  EXPECT_TRUE(lib.snapshot()->projects.empty());
  EXPECT_EQ(lib.snapshot()->folder_bytes, 0u);
  EXPECT_TRUE(library_last_scanned_at(*lib.library));
  lib.rescan();
  // An unchanged folder gives a pass with no "changed" event, and the revision stays 1.
  EXPECT_EQ(lib.log.take(), (std::vector<std::string>{"scanning:true", "scanning:false", "scanned"}));
  EXPECT_EQ(library_revision(*lib.library), 1u);
}

TEST(LibraryScan, ProjectsAtAnyDepthSkipRulesAndBytes) {
  TempFolder root;
  // The tree has a project with a capture two folders down, a hidden folder, an empty folder,
  // files that are not captures, and symlinks to a file and to a folder.
  fs::create_directories(root / "Trip/day1/morning");
  fs::create_directories(root / ".hidden");
  fs::create_directories(root / "Empty");
  write_file(root / "loose.png", testing::png_file(1920, 1080));
  write_file(root / "notes.txt", std::string(5000, 'n'));
  write_file(root / ".secret.png", testing::png_file(2, 2));
  write_file(root / ".hidden/in-hidden.png", testing::png_file(2, 2));
  write_file(root / "Trip/top.jpg", testing::jpeg_file(390, 844));
  write_file(root / "Trip/day1/morning/deep.pdf", testing::pdf_file({{612, 792, 0}}));
  write_file(root / "Trip/day1/readme.md", "x");
  fs::create_symlink(root / "loose.png", root / "link.png");
  fs::create_directory_symlink(root / "Trip", root / "TripLink");

  TestLibrary lib(root.path(), false);
  lib.wait_first();
  const SnapshotPtr s = lib.snapshot();
  // Only three captures: hidden files, files inside hidden folders, non-image text files and both
  // symlinks are left out. The symlinked folder does not show Trip's files a second time.
  ASSERT_EQ(s->captures.size(), 3u);
  EXPECT_EQ(by_name(s, "loose.png")->project_name, std::nullopt);
  EXPECT_EQ(by_name(s, "top.jpg")->project_name, "Trip");
  const index::Capture* deep = by_name(s, "deep.pdf");
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->project_name, "Trip");
  EXPECT_EQ(deep->page_count, 1u);
  EXPECT_EQ(deep->path, root / "Trip/day1/morning/deep.pdf");
  // The kind is inferred from pixel size: a 1920x1080 PNG counts as desktop and a 390x844 JPEG as
  // mobile.
  EXPECT_EQ(by_name(s, "loose.png")->inferred_kind, index::CaptureKind::desktop);
  EXPECT_EQ(by_name(s, "top.jpg")->inferred_kind, index::CaptureKind::mobile);
  // Captures are ordered by id, the order `snapshot_of` copies below.
  EXPECT_TRUE(
      std::is_sorted(s->captures.begin(), s->captures.end(), [](const auto& a, const auto& b) { return a.id < b.id; }));

  std::set<std::string> project_names;
  for (const auto& p : s->projects) project_names.insert(p.name);
  // Only top-level folders are projects. An empty folder is still one, while the hidden folder and
  // the folder symlink are not.
  EXPECT_EQ(project_names, (std::set<std::string>{"Trip", "Empty"}));
  for (const auto& p : s->projects) {
    // A project counts captures at any depth beneath it: Trip has top.jpg and the nested deep.pdf.
    EXPECT_EQ(p.capture_count, p.name == "Trip" ? 2u : 0u);
    EXPECT_EQ(p.id.size(), 49u);
    EXPECT_EQ(p.path, root / p.name);
  }

  uint64_t expected_bytes = 0;
  for (const char* counted :
       {"loose.png", "notes.txt", "Trip/top.jpg", "Trip/day1/morning/deep.pdf", "Trip/day1/readme.md"}) {
    // `st_blocks` is in 512-byte units, so the total is the space allocated on disk, not the file
    // lengths. The text and markdown files count; hidden files and symlinks do not.
    struct stat st {};
    ::stat((root / counted).c_str(), &st);
    expected_bytes += static_cast<uint64_t>(st.st_blocks) * 512;
  }
  EXPECT_EQ(s->folder_bytes, expected_bytes);
  // The temporary folder's file system must support file ids for the snapshot to use them.
  EXPECT_EQ(s->identity, IdentityForm::file_id);
}

TEST(LibraryScan, MountPointsAreSkipped) {
  TempFolder root;
  fs::create_directories(root / "Mounted");
  // Mounting needs privileges, so the test is skipped where the mount fails.
  if (::mount("tmpfs", (root / "Mounted").c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount here";
  write_file(root / "Mounted/inside.png", testing::png_file(2, 2));
  {
    // The library is destroyed in this block, which stops and joins its thread before the folder
    // is unmounted under it.
    TestLibrary lib(root.path(), false);
    lib.wait_first();
    // The mounted folder is neither a project nor a source of captures.
    EXPECT_TRUE(lib.snapshot()->captures.empty());
    EXPECT_TRUE(lib.snapshot()->projects.empty());
  }
  ::umount((root / "Mounted").c_str());
}

// The one test of a mount's root, as the kernel's answers allow: its mount-root attribute where given (a btrfs
// subvolume, a device of its own, is no mount), else the mount id, else the device.
TEST(FolderVolume, AMountRootIsToldByTheAttributeThenTheMountIdThenTheDevice) {
  // Builds the statx fields that `is_mount_root` reads. A zero mount id leaves STATX_MNT_ID out of
  // the mask, meaning the kernel gave none, and `device` sets only the minor number.
  const auto look = [](bool attribute_given, bool root, uint64_t mount_id, unsigned device) {
    struct statx sx {};
    sx.stx_attributes_mask = attribute_given ? STATX_ATTR_MOUNT_ROOT : 0;
    sx.stx_attributes = root ? STATX_ATTR_MOUNT_ROOT : 0;
    sx.stx_mask = mount_id != 0 ? STATX_MNT_ID : 0;
    sx.stx_mnt_id = mount_id;
    sx.stx_dev_minor = device;
    return sx;
  };
  const struct {
    const char* what;
    struct statx here, above;
    bool root;
  } cases[] = {
      {"the attribute says so", look(true, true, 5, 1), look(true, false, 5, 1), true},
      {"the attribute says not, on a device of its own", look(true, false, 5, 2), look(true, false, 5, 1), false},
      {"no attribute: another mount id", look(false, false, 6, 1), look(false, false, 5, 1), true},
      {"no attribute: the same mount id on a device of its own", look(false, false, 5, 2), look(false, false, 5, 1),
       false},
      {"neither: another device", look(false, false, 0, 2), look(false, false, 0, 1), true},
      {"neither: the same device", look(false, false, 0, 1), look(false, false, 0, 1), false},
  };
  // Each case gives the folder's statx and its parent's; the message names the case on failure.
  for (const auto& c : cases) EXPECT_EQ(platform::is_mount_root(c.here, c.above), c.root) << c.what;
}

// A tmpfs mounted on a folder, and a bind mount of another folder of the same file system (the same device): each
// is the mount of the folder and of what lies in it, and once unmounted the folder lies on the mount above again.
TEST(FolderVolume, MountsOfTheFolderAndAbove) {
  TempFolder root;
  const fs::path target = root.path() / "G";
  fs::create_directories(target);
  fs::create_directories(root.path() / "volume");
  // The mount point above the folder, taken before anything is mounted, to compare against after
  // each unmount.
  const std::string above = platform::folder_volume(root.path())->mount_point;
  testing::ScopedMounts mounts;
  // Two rounds on the same target, a tmpfs first and then a bind mount of a folder on the same
  // file system. Each round must undo what it made so the next round can make it again.
  for (const bool bind : {false, true}) {
    SCOPED_TRACE(bind ? "bind" : "tmpfs");
    // A non-zero error means the mount failed; the whole test is then skipped, including the
    // second round.
    if (const int error = mounts.tmpfs_or_bind(bind, root.path() / "volume", target)) {
      GTEST_SKIP() << "mounting needs root (CAP_SYS_ADMIN): " << std::strerror(error);
    }
    fs::create_directories(target / "inside");
    // A link from outside the mount into it; `folder_volume` must resolve it and report the mount
    // it lands on.
    fs::create_directory_symlink(target / "inside", root.path() / "link");
    const auto volume = platform::folder_volume(target.string());
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->resolved, fs::canonical(target).string());
    EXPECT_EQ(volume->mount_point, fs::canonical(target).string());
    const auto inside = platform::folder_volume((root.path() / "link").string());
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->resolved, fs::canonical(target / "inside").string());
    EXPECT_EQ(inside->mount_point, fs::canonical(target).string());
    // After the unmount, the target lies on the mount above again. `inside` was on the unmounted
    // file system, so the link now leads nowhere and gives nullopt.
    ASSERT_TRUE(mounts.unmount(target));
    EXPECT_EQ(platform::folder_volume(target.string())->mount_point, above);
    EXPECT_EQ(platform::folder_volume((root.path() / "link").string()), std::nullopt);
    // Removed so the next round can create the link again.
    fs::remove(root.path() / "link");
  }
}

// What a library folder's remembered volume makes of the volumes read later (through a stand-in reader): each look
// is a pass that read the folder (confirm, which remembers) or a look alone (on_its_volume, as a start's check).
TEST(RootVolumes, OnlyTheSameFolderOnAMountFurtherUpOrOnAnotherVolumeIsOffIt) {
  using platform::FolderVolume;
  // The fields are the resolved folder, its mount point and the volume serial. A serial of 0 is
  // the case of a volume read without one.
  const std::optional<FolderVolume> mounted = FolderVolume{"/media/usb", "/media/usb", 0x11};
  const std::optional<FolderVolume> empty_mount_point = FolderVolume{"/media/usb", "/", 0x22};
  const std::optional<FolderVolume> other_volume = FolderVolume{"/media/usb", "/media/usb", 0x33};
  const std::optional<FolderVolume> without_serial = FolderVolume{"/media/usb", "/media/usb", 0};
  const std::optional<FolderVolume> inside = FolderVolume{"/media/usb/Glimbra", "/media/usb", 0x11};
  const std::optional<FolderVolume> inside_left_behind = FolderVolume{"/media/usb/Glimbra", "/", 0x22};
  const std::optional<FolderVolume> inside_other_volume = FolderVolume{"/media/usb/Glimbra", "/media/usb", 0x33};
  const std::optional<FolderVolume> plain = FolderVolume{"/home/u/Glimbra", "/", 0x22};
  const std::optional<FolderVolume> mounted_over = FolderVolume{"/home/u/Glimbra", "/home/u/Glimbra", 0x11};
  const std::optional<FolderVolume> nested = FolderVolume{"/media/a/b", "/media/a/b", 0x11};
  const std::optional<FolderVolume> nested_gone = FolderVolume{"/media/a/b", "/media/a", 0x33};
  const std::optional<FolderVolume> elsewhere = FolderVolume{"/srv/other", "/srv", 0x44};
  // No value stands for a folder whose volume could not be read.
  const std::optional<FolderVolume> unreadable;
  // `pass` calls `confirm`, which may remember the volume. `look` calls `on_its_volume` and never
  // remembers. `chosen_again` clears the memory before a `confirm`, as when the user chooses the
  // folder again.
  enum Kind { pass, look, chosen_again };
  struct Look {
    std::optional<FolderVolume> now;
    bool on_its_volume;
    Kind kind = pass;
  };
  const struct {
    const char* what;
    std::vector<Look> looks;
  } cases[] = {
      {"the same mount", {{mounted, true}, {mounted, true}}},
      {"the volume unmounted: its empty mount point, until it is mounted again",
       {{mounted, true}, {empty_mount_point, false}, {empty_mount_point, false, look}, {mounted, true}}},
      {"nothing remembered yet: every look is fine, and only a pass remembers",
       {{empty_mount_point, true, look}, {mounted, true}, {empty_mount_point, false, look}}},
      {"another volume mounted where the folder's own was, until the user chooses the folder again",
       {{mounted, true}, {other_volume, false}, {other_volume, false, look}, {other_volume, true, chosen_again}}},
      {"a volume without a serial is told by its mount alone",
       {{without_serial, true}, {other_volume, true}, {empty_mount_point, false}}},
      {"a folder inside the volume left behind on the mount above",
       {{inside, true}, {inside_left_behind, false}, {inside, true}}},
      {"a folder inside another volume mounted there: not a volume's own folder, taken as it is",
       {{inside, true}, {inside_other_volume, true}}},
      {"the inner of two stacked volumes unmounted", {{nested, true}, {nested_gone, false}}},
      {"something mounted over the folder is taken, and its unmount then leaves the folder",
       {{plain, true}, {mounted_over, true}, {plain, false}}},
      {"a link now leading to another folder", {{mounted, true}, {elsewhere, true}, {mounted, true}}},
      {"a folder that cannot be looked at: fine while nothing was remembered",
       {{unreadable, true}, {mounted, true}, {unreadable, false}, {unreadable, false, look}}},
  };
  for (const auto& c : cases) {
    std::optional<FolderVolume> now;
    std::optional<FolderVolume> kept;
    // The memory's reader and writer both act on `kept`, which lets the loop see exactly when a
    // look remembers something. Each lambda checks it is asked about the one folder path.
    const VolumeMemory memory{[&kept](const std::string& folder) {
                                EXPECT_EQ(folder, "/media/usb/");
                                return kept;
                              },
                              [&kept](const std::string& folder, const FolderVolume& volume) {
                                EXPECT_EQ(folder, "/media/usb/");
                                kept = volume;
                              }};
    // The volume reader returns whatever `now` holds for the current look.
    RootVolumes volumes(memory, [&now](const std::string& folder) {
      EXPECT_EQ(folder, "/media/usb/");
      return now;
    });
    for (size_t i = 0; i < c.looks.size(); ++i) {
      const Look& look = c.looks[i];
      // Forgetting the memory first is what lets the next `confirm` accept a different volume.
      if (look.kind == chosen_again) kept.reset();
      now = look.now;
      // Copied before the call so a look that must not remember can be checked against it.
      const std::optional<FolderVolume> before = kept;
      const bool answer =
          look.kind == Kind::look ? volumes.on_its_volume("/media/usb/") : volumes.confirm("/media/usb/");
      EXPECT_EQ(answer, look.on_its_volume) << c.what << ", look " << i;
      // Only a pass that found the folder on its volume, and could look at it, leaves what it lies on now.
      EXPECT_EQ(kept, look.kind != Kind::look && answer && now ? now : before) << c.what << ", look " << i;
    }
  }
}

// A library whose folder is found on the mount above the one it was on (its volume unmounted before the pass, or
// during it) reports the folder missing and keeps its last snapshot; mounted again, it goes on as before.
TEST(LibraryScan, AFolderOffItsVolumeIsMissingAndKeepsItsSnapshot) {
  TempFolder root;
  write_file(root / "a.png", testing::png_file(2, 2));
  // The mount points read by the looks to come.
  NextAnswers<std::string> mount_points({"/media/usb"});
  LibraryOptions options;
  // The reader reports the folder itself as resolved, with the scripted mount point and no serial
  // given.
  options.root_volumes = std::make_shared<RootVolumes>(volume_memory_of_this_run(), [&](const std::string& folder) {
    return platform::FolderVolume{folder, mount_points.take()};
  });
  TestLibrary lib(root.path(), false, options);
  lib.wait_first();
  const SnapshotPtr first = lib.snapshot();
  ASSERT_EQ(first->captures.size(), 1u);
  lib.log.take();
  // A pass that finds the folder off its volume logs "unavailable:1" in place of "scanned" and
  // publishes nothing.
  const std::vector<std::string> missing = {"scanning:true", "scanning:false", "unavailable:1"};

  for (const auto& [what, points] :
       {std::pair<const char*, std::vector<std::string>>{"before", {"/"}}, {"during", {"/media/usb", "/"}}}) {
    SCOPED_TRACE(std::string("unmounted ") + what + " the pass");
    mount_points.set(points);
    lib.rescan();
    EXPECT_EQ(lib.log.take(), missing);
    EXPECT_EQ(library_root_status(*lib.library), platform::FolderStatus::missing);
    EXPECT_EQ(lib.snapshot(), first);
    // Mounted again; the next pass finds the same file, so it logs "scanned" with no "changed".
    mount_points.set({"/media/usb"});
    lib.rescan();
    EXPECT_EQ(lib.log.take(), (std::vector<std::string>{"scanning:true", "scanning:false", "scanned"}));
    EXPECT_EQ(library_root_status(*lib.library), platform::FolderStatus::available);
  }
}

// The program's own check of the folder is asked before a pass reads it and again after: refused either time, the
// pass fails with the check's status and publishes nothing of what it read.
TEST(LibraryScan, AFolderTheCheckRefusesFailsThePassAndKeepsItsSnapshot) {
  using platform::FolderStatus;
  TempFolder root;
  write_file(root / "a.png", testing::png_file(2, 2));
  // The answers of the checks to come.
  NextAnswers<FolderStatus> answers({FolderStatus::available});
  LibraryOptions options;
  // Every check the library makes takes the next scripted status; the last one repeats.
  options.folder_check = [&](const std::string&) { return answers.take(); };
  TestLibrary lib(root.path(), true, options);
  lib.wait_first();
  const SnapshotPtr first = lib.snapshot();
  ASSERT_EQ(first->captures.size(), 1u);
  lib.log.take();
  // Written before the refused passes, so any snapshot they published would hold two captures;
  // `snapshot()` staying `first` shows nothing was published.
  write_file(root / "b.png", testing::png_file(3, 3));

  for (const auto& [what, next] :
       {std::pair<const char*, std::vector<FolderStatus>>{"before", {FolderStatus::overlapping}},
        {"after", {FolderStatus::available, FolderStatus::overlapping}}}) {
    SCOPED_TRACE(std::string("refused ") + what + " the folder is read");
    answers.set(next);
    lib.rescan();
    // Overlapping is logged as status 4, and the library keeps that status until a pass succeeds.
    EXPECT_EQ(lib.log.take(), (std::vector<std::string>{"scanning:true", "scanning:false", "unavailable:4"}));
    EXPECT_EQ(library_root_status(*lib.library), FolderStatus::overlapping);
    EXPECT_EQ(lib.snapshot(), first);
  }
  answers.set({FolderStatus::available});
  lib.rescan();
  // The first accepted pass publishes b.png and raises the revision to 2.
  EXPECT_EQ(lib.log.take(), (std::vector<std::string>{"scanning:true", "scanning:false", "scanned", "changed:2"}));
  EXPECT_EQ(lib.snapshot()->captures.size(), 2u);
}

TEST(LibraryScan, FlatLibraryReadsTopLevelImagesOnly) {
  TempFolder root;
  fs::create_directories(root / "sub");
  write_file(root / "sub/inner.png", testing::png_file(2, 2));
  write_file(root / "doc.pdf", testing::pdf_file({{612, 792, 0}}));
  write_file(root / "shot.png", testing::png_file(2, 2));
  TestLibrary lib(root.path(), true);
  lib.wait_first();
  const SnapshotPtr s = lib.snapshot();
  // A flat library takes only top-level images: the PDF is not a capture, and the subfolder is
  // neither a project nor read for captures.
  ASSERT_EQ(s->captures.size(), 1u);
  EXPECT_EQ(s->captures[0].filename, "shot.png");
  EXPECT_TRUE(s->projects.empty());
  struct stat a {
  }, b{};
  ::stat((root / "doc.pdf").c_str(), &a);
  ::stat((root / "shot.png").c_str(), &b);
  // Both top-level files count toward the folder's size, the PDF included; the subfolder's file
  // does not.
  EXPECT_EQ(s->folder_bytes, static_cast<uint64_t>(a.st_blocks + b.st_blocks) * 512);
}

TEST(LibraryScan, IdsSurviveRenameAndMoveButNotDeleteAndRecreate) {
  TempFolder root;
  fs::create_directories(root / "P");
  write_file(root / "a.png", testing::png_file(5, 5));
  TestLibrary lib(root.path(), false);
  lib.wait_first();
  const std::string id = lib.snapshot()->captures.at(0).id;
  // A file id is 49 characters and starts with 'f'; path-hash ids start with 'p', as a later test
  // shows.
  ASSERT_EQ(id.size(), 49u);
  ASSERT_EQ(id[0], 'f');
  // Clears the first pass's probes so the next check sees only what the rename caused.
  lib.take_probed();

  fs::rename(root / "a.png", root / "P/renamed.png");
  lib.rescan();
  ASSERT_EQ(lib.snapshot()->captures.size(), 1u);
  EXPECT_EQ(lib.snapshot()->captures[0].id, id);
  EXPECT_EQ(lib.snapshot()->captures[0].project_name, "P");
  // A rename into a project keeps the id, takes the new project name and reuses the probe result.
  EXPECT_TRUE(lib.take_probed().empty()) << "a moved file keeps its probe result";

  // Deleting and re-creating often reuses the inode number; the handle's generation still tells them apart.
  fs::remove(root / "P/renamed.png");
  write_file(root / "P/renamed.png", testing::png_file(5, 5));
  lib.rescan();
  ASSERT_EQ(lib.snapshot()->captures.size(), 1u);
  // The re-created file has the same name, bytes and project, yet gets a new id.
  EXPECT_NE(lib.snapshot()->captures[0].id, id);
}

// A file id of volume `volume` (one hex digit repeated) and file `file`, as a scan makes them.
std::string file_id(char volume, int file) {
  // The file number is left-padded with zeros to 32 digits. For example, file_id('1', 3) is "f",
  // sixteen '1's, 31 zeros and "3": 49 characters, the same shape as `file_id_text` makes.
  const std::string number = std::to_string(file);
  return "f" + std::string(16, volume) + std::string(32 - number.size(), '0') + number;
}

// A snapshot of captures given by id, path and inode (0: a file of its own), sorted as a pass sorts them.
LibrarySnapshot snapshot_of(const std::vector<std::tuple<std::string, std::string, uint64_t>>& captures) {
  std::vector<CapturePtr> records;
  for (const auto& [id, path, inode] : captures) {
    auto record = std::make_shared<index::Capture>();
    record->id = id;
    record->path = path;
    // A non-zero inode puts the record on device 1. Records sharing that inode stand for names of
    // one file, while inode 0 leaves the device at 0.
    record->device = inode == 0 ? 0 : 1;
    record->inode = inode;
    records.push_back(std::move(record));
  }
  // Sorted by id, as a real pass sorts its captures, because the comparison functions receive
  // snapshots in that order.
  std::sort(records.begin(), records.end(), [](const CapturePtr& x, const CapturePtr& y) { return x->id < y->id; });
  LibrarySnapshot snapshot;
  snapshot.captures = CaptureList(std::move(records));
  snapshot.identity = IdentityForm::file_id;
  return snapshot;
}

// Passes one after another while the program runs: which captures a file written anew took the place of, and which
// are gone for good, at once or when their window ends with nothing in their place.
TEST(ReplacedFiles, ANewFileAtThePathOfAnIdThatWentTakesItsPlace) {
  using Clock = std::chrono::steady_clock;
  struct Pass {
    // A non-zero inode marks names of one hard-linked file; see `snapshot_of`.
    std::vector<std::tuple<std::string, std::string, uint64_t>> captures;  // id, path, inode
    std::chrono::milliseconds started{0};                                  // after the first pass; each lasts 100 ms
  };
  struct Case {
    const char* label;
    std::vector<Pass> passes;
    // Pairs of (old id, new id) that were replaced, then the ids gone for good, sorted.
    LeftCaptures expected;
    // When unset, the ids still waiting are not expired, so only what the passes themselves
    // reported is checked.
    std::optional<std::chrono::milliseconds> windows_end;  // when the waiting ids are looked at after the passes
    std::set<std::string> elsewhere = {};                  // ids another library listed
  };
  // a, a2 and b are file ids on volume 1; other_volume is on volume 2, so its file cannot have
  // replaced a file of volume 1.
  const std::string a = file_id('1', 1), a2 = file_id('1', 2), b = file_id('1', 3), other_volume = file_id('2', 2);
  // Path-hash ids, the form a second name of a hard-linked file gets, tied to each path.
  const std::string x2 = index::path_hash_id("/g/x2.png"), x3 = index::path_hash_id("/g/x3.png"),
                    x4 = index::path_hash_id("/g/x4.png"), x5 = index::path_hash_id("/g/x5.png");
  const std::vector<Case> cases = {
      {"saved anew at its path",
       {{{{a, "/g/shot.png", 0}, {b, "/g/b.png", 0}}}, {{{a2, "/g/shot.png", 0}, {b, "/g/b.png", 0}}, 1s}},
       {{{a, a2}}, {}},
       std::nullopt},
      {"deleted while another file came under another name",
       {{{{a, "/g/shot.png", 0}}}, {{{a2, "/g/new.png", 0}}, 1s}},
       {{}, {}},
       std::nullopt},
      {"deleted, and nothing came within the window",
       {{{{a, "/g/shot.png", 0}}}, {{{a2, "/g/new.png", 0}}, 1s}},
       {{}, {a}},
       7s},
      {"moved away and a new file put at its path",
       {{{{a, "/g/shot.png", 0}}}, {{{a, "/g/P/shot.png", 0}, {a2, "/g/shot.png", 0}}, 1s}},
       {{}, {}},
       7s},
      {"another capture moved over it",
       {{{{a, "/g/shot.png", 0}, {b, "/g/b.png", 0}}}, {{{b, "/g/shot.png", 0}}, 1s}},
       {{}, {a}},
       std::nullopt},
      {"two captures swapped names",
       {{{{a, "/g/shot.png", 0}, {b, "/g/b.png", 0}}}, {{{a, "/g/b.png", 0}, {b, "/g/shot.png", 0}}, 1s}},
       {{}, {}},
       7s},
      {"a file of another volume at its path",
       {{{{a, "/g/shot.png", 0}}}, {{{other_volume, "/g/shot.png", 0}}, 1s}},
       {{}, {a}},
       std::nullopt},
      {"taken away in one pass, the new file there in the next",
       {{{{a, "/g/shot.png", 0}}}, {{}, 1s}, {{{a2, "/g/shot.png", 0}}, 3s}},
       {{{a, a2}}, {}},
       9s},
      {"the new file there only after the window",
       {{{{a, "/g/shot.png", 0}}}, {{}, 1s}, {{{a2, "/g/shot.png", 0}}, 7s}},
       {{}, {a}},
       std::nullopt},
      {"its id came back elsewhere meanwhile",
       {{{{a, "/g/shot.png", 0}}}, {{}, 1s}, {{{a, "/g/P/shot.png", 0}, {a2, "/g/shot.png", 0}}, 2s}},
       {{}, {}},
       9s},
      {"a name with its path's id renamed by another program",
       {{{{a, "/g/x.png", 7}, {x2, "/g/x2.png", 7}}}, {{{a, "/g/x.png", 7}, {x3, "/g/x3.png", 7}}, 1s}},
       {{{x2, x3}}, {}},
       7s},
      {"two names with their paths' ids went and two came",
       {{{{a, "/g/x.png", 7}, {x2, "/g/x2.png", 7}, {x4, "/g/x4.png", 7}}},
        {{{a, "/g/x.png", 7}, {x3, "/g/x3.png", 7}, {x5, "/g/x5.png", 7}}, 1s}},
       {{}, {x2, x4}},
       7s},
      {"a name with its path's id taken away in one pass, a new file there in the next",
       {{{{a, "/g/x.png", 7}, {x2, "/g/x2.png", 7}}},
        {{{a, "/g/x.png", 7}}, 1s},
        {{{a, "/g/x.png", 7}, {a2, "/g/x2.png", 0}}, 3s}},
       {{{x2, a2}}, {}},
       9s},
      {"a capture the other library listed moved over it",
       {{{{a, "/g/shot.png", 0}}}, {{{b, "/g/shot.png", 0}}, 1s}},
       {{}, {a}},
       std::nullopt,
       {b}},
      {"a capture the other library listed moved to its path a pass after it went",
       {{{{a, "/g/shot.png", 0}}}, {{}, 1s}, {{{b, "/g/shot.png", 0}}, 2s}},
       {{}, {a}},
       std::nullopt,
       {b}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    VanishedCaptures vanished;
    LeftCaptures found;
    std::optional<LibrarySnapshot> before;
    // A fixed clock value rather than `now()`, so every pass time and window end in a case can be
    // predicted.
    const Clock::time_point start = Clock::time_point(1h);
    for (const Pass& pass : row.passes) {
      LibrarySnapshot after = snapshot_of(pass.captures);
      const Clock::time_point started = start + pass.started;
      if (before) {
        // Each pass after the first is compared with the one before it, lasting from its start to
        // 100 ms later. Ids that leave without a replacement are kept in `vanished` across passes.
        LeftCaptures left = find_replaced_captures(*before, after, vanished, started, started + 100ms,
                                                   [&](const std::string& id) { return row.elsewhere.contains(id); });
        found.replaced.insert(found.replaced.end(), left.replaced.begin(), left.replaced.end());
        found.gone.insert(found.gone.end(), left.gone.begin(), left.gone.end());
      }
      before = std::move(after);
    }
    if (row.windows_end) {
      // Ids whose window has ended by `windows_end` count as gone. After that, nothing may still
      // be waiting.
      for (std::string& id : expire_vanished(vanished, start + *row.windows_end)) found.gone.push_back(std::move(id));
      EXPECT_EQ(next_expiry(vanished), std::nullopt);
    }
    // Gone ids are sorted because expiry and pass order need not match the expected list's order.
    // Replaced pairs keep the order in which they were found.
    std::sort(found.gone.begin(), found.gone.end());
    EXPECT_EQ(found, row.expected);
  }
}

// A library's first pass after a start, told by the records' places where captures lay: a file written anew at a
// place while the program was closed takes its place; an id whose place holds a capture the records knew elsewhere is
// gone at once, and one whose place is empty waits out its window.
TEST(ReplacedFiles, AtAStartThePlacesTellWhatTookWhosePlace) {
  using Clock = std::chrono::steady_clock;
  // Same shapes as in the test above: a and a2 on volume 1, b another file of that volume.
  const std::string a = file_id('1', 1), a2 = file_id('1', 2), b = file_id('1', 3);
  struct Case {
    const char* label;
    // The records' places: names relative to the folder paired with ids, then ids another folder's
    // records hold, with their paths.
    EarlierIds earlier;
    std::vector<std::tuple<std::string, std::string, uint64_t>> listed;
    // The expected ids include those expired when the window ends after the pass.
    LeftCaptures expected;  // the window's end counted in
  };
  const std::vector<Case> cases = {
      {"saved anew while closed", {{{"shot.png", a}}, {}}, {{a2, "/g/shot.png", 0}}, {{{a, a2}}, {}}},
      {"moved over by a capture with records",
       {{{"shot.png", a}, {"b.png", b}}, {}},
       {{b, "/g/shot.png", 0}},
       {{}, {a}}},
      {"moved over by a capture whose records lie in the other folder",
       {{{"shot.png", a}}, {{b, "/s/b.png"}}},
       {{b, "/g/shot.png", 0}},
       {{}, {a}}},
      {"deleted while closed", {{{"shot.png", a}}, {}}, {{a2, "/g/other.png", 0}}, {{}, {a}}},
      {"moved while closed", {{{"shot.png", a}}, {}}, {{a, "/g/P/shot.png", 0}}, {{}, {}}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    VanishedCaptures vanished;
    // The first pass's end; the window is counted from it.
    const Clock::time_point ended = Clock::time_point(1h);
    // The listing is compared with the places recorded in the library folder "/g" during an
    // earlier run.
    LeftCaptures found = find_replaced_since_last_run(snapshot_of(row.listed), "/g", row.earlier, vanished, ended);
    // Six seconds after the pass ends, ids waiting with nothing at their place have expired.
    for (std::string& id : expire_vanished(vanished, ended + 6s)) found.gone.push_back(std::move(id));
    EXPECT_EQ(found, row.expected);
  }
}

// An editor that saves over a capture writes a new file and renames it onto the name: the pass reports the
// replacement after it published the snapshot that shows it and before it reports its end.
TEST(ReplacedFiles, AFileSavedAnewIsReportedBeforeThePassEnds) {
  TempFolder root;
  write_file(root / "shot.png", testing::png_file(5, 5));
  TestLibrary lib(root.path(), false);
  lib.wait_first();
  const std::string old_id = lib.snapshot()->captures.at(0).id;
  lib.log.take();

  // The new content is written under another name and renamed over the old one, so the old inode
  // goes and a new one takes the name.
  write_file(root / "shot.png.new", testing::png_file(3, 3));
  fs::rename(root / "shot.png.new", root / "shot.png");
  lib.rescan();
  const std::string new_id = lib.snapshot()->captures.at(0).id;
  ASSERT_NE(new_id, old_id);
  // The "replaced" event comes between "scanning:true" and "scanning:false", and the snapshot
  // showing the new id is published with revision 2.
  EXPECT_EQ(lib.log.take(), (std::vector<std::string>{"scanning:true", "replaced:" + old_id + ">" + new_id,
                                                      "scanning:false", "scanned", "changed:2"}));
}

// The PDF files of a folder go to a helper together, and each gets its own facts: a file the helper cannot read
// among them costs only itself.
TEST(LibraryScan, PdfFilesProbedTogetherGetEachTheirOwnFacts) {
  TempFolder root;
  fs::create_directories(root / "Docs");
  // Document n has n pages, each 100·n points wide, so each capture's page count and width show
  // which file its facts came from.
  for (int pages = 1; pages <= 6; ++pages) {
    std::vector<testing::PdfPage> doc(pages, testing::PdfPage{100.0 * pages, 300, 0});
    write_file(root / ("Docs/d" + std::to_string(pages) + ".pdf"), testing::pdf_file(doc));
  }
  // A file with a PDF header and nothing else, which the helper cannot read.
  write_file(root / "Docs/broken.pdf", "%PDF-1.4 and nothing more");
  std::atomic<size_t> largest{0};
  LibraryOptions options;
  options.probe_pdfs = [&](const std::vector<std::string>& paths) {
    // Records the largest batch handed to the helper; a value above 1 shows files were probed
    // together.
    largest = std::max(largest.load(), paths.size());
    return index::probe_pdf_files(paths);
  };
  TestLibrary lib(root.path(), false, options);
  lib.wait_first();
  const SnapshotPtr s = lib.snapshot();
  ASSERT_EQ(s->captures.size(), 7u);
  for (uint32_t pages = 1; pages <= 6; ++pages) {
    const index::Capture* doc = by_name(s, "d" + std::to_string(pages) + ".pdf");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->page_count, pages);
    EXPECT_EQ(doc->pixel_width, 100 * pages);
  }
  // The unreadable file is still a capture, just without a page count, and the other six keep
  // their facts.
  EXPECT_EQ(by_name(s, "broken.pdf")->page_count, std::nullopt);
  EXPECT_GT(largest.load(), 1u);
}

// An unchanged file keeps its id on every pass without its handle being read again; a new file on a reused inode
// number, with the old file's size and modification time, still gets an id of its own.
TEST(LibraryScan, ANewFileOnAReusedInodeGetsANewId) {
  TempFolder root;
  const std::string bytes = testing::png_file(5, 5);
  write_file(root / "a.png", bytes);
  TestLibrary lib(root.path(), false);
  lib.wait_first();
  const std::string id = lib.snapshot()->captures.at(0).id;
  ASSERT_EQ(id[0], 'f');
  // Both a normal and a full rescan keep the id of an unchanged file.
  lib.rescan();
  lib.rescan(true);
  EXPECT_EQ(lib.snapshot()->captures.at(0).id, id);

  // The old file's times are kept to give the new file the same modification time.
  struct stat old {};
  ASSERT_EQ(::stat((root / "a.png").c_str(), &old), 0);
  fs::remove(root / "a.png");
  // The file system hands out a freed inode number again soon, though not always to the next file made.
  bool reused = false;
  for (int i = 0; i < 200 && !reused; ++i) {
    // Names starting with a dot, so a scan would skip them while the loop runs.
    const fs::path made = root / (".made" + std::to_string(i));
    write_file(made, bytes);
    struct stat now {};
    ASSERT_EQ(::stat(made.c_str(), &now), 0);
    // Only a file that landed on the old inode number is renamed into place; the others stay as
    // hidden leftovers.
    if (now.st_ino == old.st_ino) {
      fs::rename(made, root / "a.png");
      reused = true;
    }
  }
  if (!reused) GTEST_SKIP() << "the file system did not hand the inode number out again";
  // Same bytes, so the same size, and now the same access and modification times. Only what tells
  // one life of the inode from another can separate it from the old file.
  const timespec times[2] = {old.st_atim, old.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, (root / "a.png").c_str(), times, 0), 0);
  lib.rescan();
  ASSERT_EQ(lib.snapshot()->captures.size(), 1u);
  EXPECT_NE(lib.snapshot()->captures.at(0).id, id);
}

TEST(LibraryScan, NamesDifferingInCaseAndHardLinksAreSeparateCaptures) {
  TempFolder root;
  fs::create_directories(root / "A");
  fs::create_directories(root / "B");
  write_file(root / "Shot.png", testing::png_file(2, 2));
  // Names differing only in case are two files on a case-sensitive file system.
  write_file(root / "shot.png", testing::png_file(2, 2));
  write_file(root / "A/x.png", testing::png_file(2, 2));
  // Two names of one inode, in different folders.
  fs::create_hard_link(root / "A/x.png", root / "B/x.png");
  TestLibrary lib(root.path(), false);
  lib.wait_first();
  const SnapshotPtr s = lib.snapshot();
  ASSERT_EQ(s->captures.size(), 4u);
  std::set<std::string> ids;
  int path_form = 0;
  for (const auto& c : s->captures) {
    ids.insert(c.id);
    path_form += c.id[0] == 'p';
  }
  EXPECT_EQ(ids.size(), 4u);
  // Only one name can hold the inode's file id, so exactly one of the four captures has the path
  // form.
  EXPECT_EQ(path_form, 1) << "the second hard link falls back to its path hash";
}

// Of a file's names, the one that had its file id before keeps it, whatever the listing order: a name moved or
// renamed never takes the id (and the records) of another. Before is the last pass, or, for a library's first pass
// after a start, the places the records kept.
TEST(LibraryScan, AHardLinkedFileKeepsItsIdOnTheNameThatHadIt) {
  TempFolder root;
  fs::create_directories(root / "A");
  fs::create_directories(root / "B");
  write_file(root / "A/x.png", testing::png_file(2, 2));
  fs::create_hard_link(root / "A/x.png", root / "B/x.png");
  const LibraryOptions options;
  // A pass run directly on the test thread, with no library, last snapshot or places.
  const PassOutcome first = run_scan_pass(root.path().string(), false, options, nullptr, nullptr);
  ASSERT_TRUE(first.snapshot);
  ASSERT_EQ(first.snapshot->captures.size(), 2u);
  // The last pass as it would have been had the other name been listed first.
  std::vector<CapturePtr> swapped;
  std::string file_id;
  for (const index::Capture& capture : first.snapshot->captures) {
    // The one capture with the file id; the other name holds a path-hash id.
    if (capture.id[0] == 'f') file_id = capture.id;
  }
  ASSERT_FALSE(file_id.empty());
  std::string other_path;
  for (const index::Capture& capture : first.snapshot->captures) {
    index::Capture record = capture;
    // Swaps the two ids, so in `last` the name that did not get the file id now holds it.
    record.id = capture.id == file_id ? index::path_hash_id(capture.path) : file_id;
    if (capture.id != file_id) other_path = capture.path;
    swapped.push_back(std::make_shared<const index::Capture>(std::move(record)));
  }
  // Sorted by id, as a pass leaves its snapshot.
  std::sort(swapped.begin(), swapped.end(), [](const CapturePtr& a, const CapturePtr& b) { return a->id < b->id; });
  LibrarySnapshot last;
  last.captures = CaptureList(std::move(swapped));
  last.identity = IdentityForm::file_id;
  // The records' places for a start: the other name, relative to the folder, mapped to the file
  // id.
  const EarlierIds places{{{fs::path(other_path).lexically_relative(root.path()).string(), file_id}}, {}};
  for (const bool at_a_start : {false, true}) {
    SCOPED_TRACE(at_a_start ? "by the records' places" : "by the last pass");
    // Once with the swapped snapshot as the last pass, once with the places as the records at a
    // start. Either way the name that held the file id before must keep it.
    const PassOutcome again = at_a_start
                                  ? run_scan_pass(root.path().string(), false, options, nullptr, nullptr, {}, &places)
                                  : run_scan_pass(root.path().string(), false, options, nullptr, &last);
    ASSERT_TRUE(again.snapshot);
    for (const index::Capture& capture : again.snapshot->captures) {
      // Each capture holds the file id exactly when it sits at the name that held it before.
      EXPECT_EQ(capture.id == file_id, capture.path == other_path) << capture.path;
    }
  }
}

// A name with an id of its path (one of a file's two names) keeps it through a file written anew at the name, in a
// pass while the program runs as at a start; a capture listed before, in this folder or by another library, that was
// moved over the name keeps its own id.
TEST(LibraryScan, ANameWithItsPathsIdKeepsItThroughAFileWrittenAnewThere) {
  enum class Over { written_anew, moved_from_this_folder, moved_from_another_library };
  // Three ways a new file can arrive at the name holding a path-hash id: written anew there, moved
  // from this folder, or moved from a folder another library lists.
  for (const Over over : {Over::written_anew, Over::moved_from_this_folder, Over::moved_from_another_library}) {
    SCOPED_TRACE(static_cast<int>(over));
    TempFolder root, other_folder;
    write_file(root / "u.png", testing::png_file(2, 2));
    fs::create_hard_link(root / "u.png", root / "v.png");
    write_file(root / "other.png", testing::png_file(3, 3));
    write_file(other_folder / "s.png", testing::png_file(4, 4));
    LibraryOptions options;
    // Shared by both libraries' passes, so a pass of one can ask whether an id is listed by the
    // other.
    options.shared_listings = std::make_shared<SharedListings>();
    const PassOutcome elsewhere =
        run_scan_pass(other_folder.path().string(), true, options, nullptr, nullptr, {}, nullptr, 2);
    ASSERT_TRUE(elsewhere.snapshot);
    options.shared_listings->published(2, elsewhere.snapshot);
    const PassOutcome first = run_scan_pass(root.path().string(), false, options, nullptr, nullptr, {}, nullptr, 1);
    ASSERT_TRUE(first.snapshot);
    std::string path_id_name, path_id;
    for (const index::Capture& capture : first.snapshot->captures) {
      // The name holding a path-hash id: the second name of the hard-linked u.png/v.png pair.
      if (index::is_path_hash_id(capture.id)) std::tie(path_id_name, path_id) = std::tie(capture.path, capture.id);
    }
    ASSERT_FALSE(path_id.empty());

    // The expected id after the change: the path id when the file is written anew, otherwise the
    // moved capture's own id.
    std::string expected = path_id;
    switch (over) {
      case Over::written_anew:
        write_file(path_id_name + ".new", testing::png_file(5, 5));
        fs::rename(path_id_name + ".new", path_id_name);
        break;
      case Over::moved_from_this_folder:
        for (const index::Capture& capture : first.snapshot->captures) {
          if (capture.filename == "other.png") expected = capture.id;
        }
        fs::rename(root / "other.png", path_id_name);
        break;
      case Over::moved_from_another_library:
        expected = elsewhere.snapshot->captures.at(0).id;
        fs::rename(other_folder / "s.png", path_id_name);
        break;
    }
    const PassOutcome again =
        run_scan_pass(root.path().string(), false, options, nullptr, first.snapshot.get(), {}, nullptr, 1);
    ASSERT_TRUE(again.snapshot);
    std::string now;
    for (const index::Capture& capture : again.snapshot->captures) {
      if (capture.path == path_id_name) now = capture.id;
    }
    EXPECT_EQ(now, expected);
  }
}

// An id that left one library is still known to the others until each has ended a pass started after it left: a pass
// that finds the capture at a name of its own, whether it started before the move or after, asks while it is known.
TEST(SharedListings, AnIdThatLeftOneLibraryIsKnownToTheOthersUntilEachHasLookedAgain) {
  // Snapshots holding only ids, all `SharedListings` needs here.
  const auto snapshot = [](std::vector<std::string> ids) {
    auto made = std::make_shared<LibrarySnapshot>();
    std::vector<CapturePtr> records;
    for (std::string& id : ids) {
      auto record = std::make_shared<index::Capture>();
      record->id = std::move(id);
      records.push_back(std::move(record));
    }
    made->captures = CaptureList(std::move(records));
    return made;
  };
  const uint64_t glimbra = 1, screenshots = 2;
  SharedListings listings;
  listings.pass_started(glimbra);
  listings.published(glimbra, snapshot({"g"}));
  listings.pass_started(screenshots);
  listings.published(screenshots, snapshot({"a", "b"}));
  // Another library's id counts as listed; a library's own ids and those of the asking library do
  // not.
  EXPECT_TRUE(listings.listed_by_another(glimbra, "a")) << "listed now";
  EXPECT_FALSE(listings.listed_by_another(screenshots, "a")) << "its own";
  EXPECT_FALSE(listings.listed_by_another(glimbra, "g"));

  // A pass of library 1 begins before "a" leaves library 2's listing.
  listings.pass_started(glimbra);  // a pass of the Glimbra folder under way while "a" leaves the Screenshots folder
  listings.pass_started(screenshots);
  listings.published(screenshots, snapshot({"b"}));
  EXPECT_TRUE(listings.listed_by_another(glimbra, "a")) << "left while a pass of the other ran";
  listings.published(glimbra, snapshot({"g"}));
  // That pass of library 1 began before "a" left, so "a" stays known even after the pass ends.
  EXPECT_TRUE(listings.listed_by_another(glimbra, "a")) << "that pass started before it left";
  listings.pass_started(glimbra);
  // A pass that starts after "a" left still sees it while it runs.
  EXPECT_TRUE(listings.listed_by_another(glimbra, "a"));
  listings.published(glimbra, snapshot({"g"}));
  // Once a pass begun after "a" left has ended, "a" is forgotten.
  EXPECT_FALSE(listings.listed_by_another(glimbra, "a")) << "a pass started after it left has ended";

  // With no other library to ask, nothing that leaves is kept; a library that closed lists nothing.
  listings.release(glimbra);
  listings.pass_started(screenshots);
  listings.published(screenshots, snapshot({"c"}));
  listings.pass_started(glimbra);
  EXPECT_FALSE(listings.listed_by_another(glimbra, "b"));
  // "c" is listed by library 2 now.
  EXPECT_TRUE(listings.listed_by_another(glimbra, "c"));
  listings.release(screenshots);
  // A released library's ids are no longer listed.
  EXPECT_FALSE(listings.listed_by_another(glimbra, "c"));
}

TEST(LibraryScan, ForcedPathFormAndFileSystemType) {
  TempFolder root;
  write_file(root / "a.png", testing::png_file(2, 2));
  write_file(root / "A.png", testing::png_file(2, 2));
  LibraryOptions options;
  // Every volume reads as vfat, which has no file ids, so the pass uses the path form.
  options.volume_identity = [](const std::string&) {
    return std::optional<platform::VolumeIdentity>(platform::VolumeIdentity{7, "vfat"});
  };
  TestLibrary lib(root.path(), false, options);
  lib.wait_first();
  const SnapshotPtr s = lib.snapshot();
  EXPECT_EQ(s->identity, IdentityForm::path);
  ASSERT_EQ(s->captures.size(), 2u);
  EXPECT_EQ(by_name(s, "a.png")->id, index::path_hash_id(root / "a.png"));
  // Path ids keep the case of the name, so a.png and A.png differ.
  EXPECT_NE(by_name(s, "a.png")->id, by_name(s, "A.png")->id);

  fs::rename(root / "a.png", root / "b.png");
  lib.rescan();
  // In the path form, a rename gives the id of the new path.
  EXPECT_EQ(by_name(lib.snapshot(), "b.png")->id, index::path_hash_id(root / "b.png"));
}

TEST(LibraryScan, OnlyNewOrChangedFilesAreProbedAndAFullRescanProbesAll) {
  TempFolder root;
  for (int i = 0; i < 12; ++i) write_file(root / ("f" + std::to_string(i) + ".png"), testing::png_file(2, 2));
  LibraryOptions options;
  // f11.png is treated as stored online only: it is listed but not opened.
  options.is_online_only = [](const platform::DirectoryEntry& e) { return e.name == "f11.png"; };
  TestLibrary lib(root.path(), false, options);
  lib.wait_first();
  // Of the 12 files, the 11 not online-only were probed.
  EXPECT_EQ(lib.take_probed().size(), 11u);
  EXPECT_TRUE(by_name(lib.snapshot(), "f11.png")->is_offline);
  EXPECT_EQ(by_name(lib.snapshot(), "f11.png")->pixel_width, std::nullopt);

  lib.rescan();
  // Nothing changed, so nothing is probed.
  EXPECT_TRUE(lib.take_probed().empty());

  write_file(root / "f3.png", testing::png_file(40, 30));
  write_file(root / "new.png", testing::png_file(2, 2));
  lib.rescan();
  // Only the rewritten file and the new one are probed, and the rewrite's new width is read.
  EXPECT_EQ(lib.take_probed(), (std::multiset<std::string>{"f3.png", "new.png"}));
  EXPECT_EQ(by_name(lib.snapshot(), "f3.png")->pixel_width, 40u);
  lib.log.take();

  lib.rescan(true);
  // A full rescan probes all 12 files, f11.png included. The results match, so there is no
  // "changed" event.
  EXPECT_EQ(lib.take_probed().size(), 12u);
  EXPECT_EQ(lib.log.take(), (std::vector<std::string>{"scanning:true", "scanning:false", "scanned"}));
}

// How long a file has stood still is the program's own observation: a record keeps the moment a scan first listed
// its file as it is, through later passes and a full rescan, and a write gives a later one.
TEST(LibraryScan, AFileCountsAsStillSinceAScanFirstListedItAsItIs) {
  TempFolder root;
  fs::create_directories(root / "Trips");
  for (const char* name : {"a.png", "b.png", "Trips/c.png"}) write_file(root / name, testing::png_file(2, 2));
  // Steady-clock nanoseconds, the clock `listed_since_ns` is compared with here.
  const auto now_ns = [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  // Taken before the library starts, so every first listing time must be at or after it.
  const int64_t before = now_ns();
  TestLibrary lib(root.path(), false);
  lib.wait_first();
  const auto since = [&] {
    std::map<std::string, int64_t> all;
    for (const auto& capture : lib.snapshot()->captures) all[capture.filename] = capture.listed_since_ns;
    return all;
  };
  const std::map<std::string, int64_t> first = since();
  ASSERT_EQ(first.size(), 3u);
  for (const auto& [name, at] : first) {
    EXPECT_GE(at, before) << name;
    EXPECT_LE(at, now_ns()) << name;
  }
  lib.rescan();
  lib.rescan(true);
  // Neither a normal nor a full rescan moves the time a file was first listed as it is.
  EXPECT_EQ(since(), first);

  // b.png and a file in a subfolder are rewritten; a.png is left alone and keeps its time.
  write_file(root.path() / "b.png", testing::png_file(3, 3));
  write_file(root.path() / "Trips" / "c.png", testing::png_file(3, 3));
  lib.rescan();
  const std::map<std::string, int64_t> after = since();
  EXPECT_EQ(after.at("a.png"), first.at("a.png"));
  EXPECT_GT(after.at("b.png"), first.at("b.png"));
  EXPECT_GT(after.at("c.png"), first.at("c.png"));
}

TEST(LibraryScan, AProbeThatAsksForARetryIsRunAgainNextPass) {
  TempFolder root;
  write_file(root / "doc.pdf", testing::pdf_file({{612, 792, 0}}));
  std::atomic<int> calls{0};
  LibraryOptions options;
  options.probe = [&](const std::string&, index::CaptureFormat) {
    index::ProbeResult result;
    // The first call asks for a retry without facts; every later call gives one page.
    if (++calls == 1) {
      result.retry = true;
    } else {
      result.page_count = 1;
    }
    return result;
  };
  TestLibrary lib(root.path(), false, options);
  lib.wait_first();
  // A retry leaves the fact empty after the first pass.
  EXPECT_EQ(lib.snapshot()->captures.at(0).page_count, std::nullopt);
  lib.rescan();
  EXPECT_EQ(lib.snapshot()->captures.at(0).page_count, 1u);
  lib.rescan();
  // The second pass's answer held, so the third pass did not probe again: two calls in all.
  EXPECT_EQ(calls, 2);
}

TEST(LibraryScan, MissingFolderReportsUnavailableAndKeepsTheLastSnapshot) {
  TempFolder parent;
  const std::string root = parent / "lib";
  fs::create_directories(root);
  write_file(root + "/a.png", testing::png_file(2, 2));
  TestLibrary lib(root, false);
  lib.wait_first();
  lib.log.take();
  // The whole folder is removed, so the next pass finds it missing.
  fs::remove_all(root);
  lib.rescan();
  EXPECT_EQ(lib.log.take(), (std::vector<std::string>{"scanning:true", "scanning:false", "unavailable:1"}));
  EXPECT_EQ(library_root_status(*lib.library), platform::FolderStatus::missing);
  ASSERT_TRUE(lib.snapshot());
  EXPECT_EQ(lib.snapshot()->captures.size(), 1u);
  // The kept snapshot still answers lookups by id.
  EXPECT_TRUE(capture_index_lookup(lib.snapshot().get(), lib.snapshot()->captures[0].id));

  // A file now stands at the folder's path, which gives `not_a_folder` instead of `missing`.
  write_file(root, "now a file");
  lib.rescan();
  EXPECT_EQ(library_root_status(*lib.library), platform::FolderStatus::not_a_folder);
}

TEST(LibraryScan, StoppingDuringAPassSendsNothingMore) {
  TempFolder root;
  write_file(root / "a.png", testing::png_file(2, 2));
  std::mutex gate_mutex;
  std::condition_variable gate_changed;
  bool probing = false;
  bool release = false;
  LibraryOptions options;
  // The probe blocks until released, holding the first pass in the middle of probing.
  options.probe = [&](const std::string& path, index::CaptureFormat format) {
    std::unique_lock lock(gate_mutex);
    probing = true;
    gate_changed.notify_all();
    gate_changed.wait(lock, [&] { return release; });
    return index::probe_capture_file(path, format);
  };
  EventLog log;
  // Built directly instead of through TestLibrary, so the thread can be joined without the
  // destructor stopping it a second time.
  auto library = std::make_shared<Library>(root.path(), false, log.sink(), options);
  std::thread thread([library] { run_library_scanner(library); });
  {
    std::unique_lock lock(gate_mutex);
    ASSERT_TRUE(gate_changed.wait_for(lock, kPatience, [&] { return probing; }));
  }
  // Stopped while the probe is still blocked, so the pass is stopped before it can publish.
  stop_library(*library);
  {
    std::lock_guard lock(gate_mutex);
    release = true;
  }
  gate_changed.notify_all();
  thread.join();
  // Only "scanning:true" was sent: a stopped pass sends no end, no "scanned" and no snapshot.
  EXPECT_EQ(log.take(), (std::vector<std::string>{"scanning:true"}));
  EXPECT_FALSE(current_index_snapshot(*library));
}

TEST(LibraryScan, RequestsDuringAPassCauseExactlyOneMorePass) {
  TempFolder root;
  write_file(root / "a.png", testing::png_file(2, 2));
  std::mutex gate_mutex;
  std::condition_variable gate_changed;
  int entered = 0;
  bool release = false;
  LibraryOptions options;
  // Blocks each probe until released and counts how many passes reached it.
  options.probe = [&](const std::string& path, index::CaptureFormat format) {
    std::unique_lock lock(gate_mutex);
    ++entered;
    gate_changed.notify_all();
    gate_changed.wait(lock, [&] { return release; });
    return index::probe_capture_file(path, format);
  };
  TestLibrary lib(root.path(), false, options);
  {
    std::unique_lock lock(gate_mutex);
    ASSERT_TRUE(gate_changed.wait_for(lock, kPatience, [&] { return entered == 1; }));
  }
  // Five requests while the first pass is blocked, the third of them full.
  for (int i = 0; i < 5; ++i) request_rescan(*lib.library, i == 2);
  {
    std::lock_guard lock(gate_mutex);
    release = true;
  }
  gate_changed.notify_all();
  // The requests merge into one more pass, making two in all, and none stays pending.
  ASSERT_TRUE(wait_for_scans(*lib.library, 2, kPatience));
  EXPECT_FALSE(library_rescan_pending(*lib.library));
  EXPECT_EQ(library_scans_completed(*lib.library), 2u);
  // A normal rescan would not reprobe the unchanged a.png, so a second probe shows the merged pass
  // was full.
  EXPECT_EQ(entered, 2) << "the full request made the second pass probe again";
}

// Where two snapshots first differ, for a readable failure.
std::string first_difference(const LibrarySnapshot& a, const LibrarySnapshot& b) {
  if (a.captures.size() != b.captures.size()) {
    return std::to_string(a.captures.size()) + " captures against " + std::to_string(b.captures.size());
  }
  const std::vector<index::Capture> first = testing::listed_records(a.captures),
                                    second = testing::listed_records(b.captures);
  for (size_t i = 0; i < first.size(); ++i) {
    if (!(first[i] == second[i])) return "capture " + first[i].path + " / " + second[i].path;
  }
  if (a.projects != b.projects) return "projects";
  if (a.folder_bytes != b.folder_bytes) return "folder bytes";
  return a.identity == b.identity ? "" : "identity";
}

// Nine in ten captures in one project, nested folders, loose files and hard links whose file ids repeat across
// folders: the scan on all its threads gives what one thread gives, a rescan after changes gives what a fresh
// library's first scan gives, and the records of unchanged files are carried over rather than built again.
TEST(LibraryScan, SkewedFolderShapeGivesTheSnapshotOfOneThread) {
  TempFolder root;
  fs::create_directories(root / "Inbox/2024/May");
  fs::create_directories(root / "Trip");
  const auto shot = [&](int i) {
    // i divisible by 9 goes to May; otherwise divisible by 4 goes to 2024; the rest to Inbox. For
    // example, 36 goes to May, 8 to 2024 and 5 to Inbox. About nine in ten captures end up under
    // Inbox.
    const char* folder = i % 9 == 0 ? "Inbox/2024/May/" : i % 4 == 0 ? "Inbox/2024/" : "Inbox/";
    return root / (folder + ("shot" + std::to_string(i) + ".png"));
  };
  const auto loose = [&](int i) { return root / ("loose" + std::to_string(i) + ".png"); };
  for (int i = 0; i < 540; ++i) write_file(shot(i), testing::png_file(2 + i % 5, 2));
  for (int i = 0; i < 30; ++i) write_file(loose(i), testing::png_file(1200, 900));
  for (int i = 0; i < 30; ++i) write_file(root / ("Trip/t" + std::to_string(i) + ".jpg"), testing::jpeg_file(390, 844));
  write_file(root / "Trip/doc.pdf", testing::pdf_file({{612, 792, 0}, {612, 792, 90}}));
  for (int i = 0; i < 6; ++i) {
    // Links shots 1, 8, 15, 22, 29 and 36 into Trip, and loose files 0 to 5 into May, so one file
    // id appears in two folders.
    fs::create_hard_link(shot(i * 7 + 1), root / ("Trip/linked" + std::to_string(i) + ".png"));
    fs::create_hard_link(loose(i), root / ("Inbox/2024/May/copy" + std::to_string(i) + ".png"));
  }

  LibraryOptions one_thread;
  // Limits probing to one worker, to give the snapshot a single thread gives.
  one_thread.max_probe_workers = 1;
  // A fresh library each call, run once and destroyed when the lambda returns.
  const auto reference = [&] {
    TestLibrary lib(root.path(), false, one_thread);
    lib.wait_first();
    return lib.snapshot();
  };
  TestLibrary lib(root.path(), false);
  lib.wait_first();
  SnapshotPtr expected = reference();
  // 540 shots, 30 loose files, 30 Trip JPEGs, one PDF and 12 extra hard-link names make 613.
  ASSERT_EQ(lib.snapshot()->captures.size(), 613u);
  EXPECT_EQ(first_difference(*lib.snapshot(), *expected), "");

  const SnapshotPtr before = lib.snapshot();
  // shot 10 is rewritten, shot 11 removed, shot 12 moved to Trip, and a new file added, so the
  // count stays 613.
  write_file(shot(10), testing::png_file(640, 480));
  fs::remove(shot(11));
  fs::rename(shot(12), root / "Trip/moved.png");
  write_file(root / "Inbox/2024/new.png", testing::png_file(3, 3));
  lib.rescan();
  expected = reference();
  EXPECT_EQ(first_difference(*lib.snapshot(), *expected), "");
  size_t carried = 0;
  for (const CapturePtr& record : lib.snapshot()->captures.records()) {
    // A record counts as carried over when the new snapshot holds the same shared object that the
    // earlier snapshot held under its id.
    const CapturePtr& earlier = capture_record_lookup(before.get(), record->id);
    carried += earlier == record;
  }
  // The moved file keeps its id but gets a new record because its path changed.
  EXPECT_EQ(carried, 613u - 3) << "all but the changed, the moved and the new file";

  lib.rescan(true);
  // A full rescan rebuilds every record and must still match the reference.
  EXPECT_EQ(first_difference(*lib.snapshot(), *expected), "");
}

TEST(LibraryScan, RescanIfStale) {
  TempFolder root;
  TestLibrary lib(root.path(), false);
  lib.wait_first();
  // One hour of allowed age after a pass that just ended starts nothing.
  rescan_if_stale(*lib.library, 3600);
  EXPECT_FALSE(library_rescan_pending(*lib.library));
  EXPECT_EQ(library_scans_completed(*lib.library), 1u);
  // An age of 0 counts the last pass as stale and starts another.
  rescan_if_stale(*lib.library, 0);
  EXPECT_TRUE(wait_for_scans(*lib.library, 2, kPatience));
}

TEST(LibraryHandle, StartsScansAndWatchesUntilStopped) {
  TempFolder root;
  EventLog log;
  // `start` creates the library, runs its scanner and watches the folder.
  auto handle = LibraryHandle::start(root.path(), false, log.sink());
  ASSERT_TRUE(wait_for_scans(handle->library(), 1, kPatience));
  EXPECT_TRUE(handle->has_watcher());
  // After a pass of an existing empty folder, the ready snapshot exists and is empty.
  ASSERT_TRUE(ready_captures_snapshot(*handle));
  EXPECT_TRUE(ready_captures_snapshot(*handle)->empty());
  auto library = handle->shared_library();
  // Dropping the handle stops the library; the shared library left behind reports closing once
  // stopped.
  handle.reset();
  EXPECT_TRUE(wait_library_stopped(*library, kPatience));
  EXPECT_TRUE(library_is_closing(*library));

  EventLog missing_log;
  // A missing folder still gets a completed pass, but no watcher and no ready snapshot.
  auto missing = LibraryHandle::start(root / "absent", false, missing_log.sink());
  ASSERT_TRUE(wait_for_scans(missing->library(), 1, kPatience));
  EXPECT_FALSE(missing->has_watcher());
  EXPECT_FALSE(ready_captures_snapshot(*missing));
  auto missing_library = missing->shared_library();
  missing.reset();
  EXPECT_TRUE(wait_library_stopped(*missing_library, kPatience));
}

}  // namespace
}  // namespace glimbra::library
