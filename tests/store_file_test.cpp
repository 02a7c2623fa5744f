#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_calls.h"
#include "platform/os_error.h"
#include "stores/store_file.h"
#include "stores/store_json.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"

using namespace glimbra;
using glimbra::testing::FileCall;
using glimbra::testing::FileFault;
using glimbra::testing::golden;
using glimbra::testing::read_file;
using glimbra::testing::VolumeKind;
using glimbra::testing::write_file;
namespace fs = std::filesystem;

namespace {

using StoreFile = glimbra::testing::TempFolderTest;

// The system's file calls with one of them made to fail with an errno.
platform::FileCalls failing(const std::string& which, int error_number) {
  platform::FileCalls calls = platform::system_file_calls();
  auto fail = [error_number](auto...) {
    errno = error_number;
    return -1;
  };
  if (which == "open") calls.open = fail;
  if (which == "read") calls.read = [fail](int, void*, size_t) -> ssize_t { return fail(); };
  if (which == "write") calls.write = [fail](int, const void*, size_t) -> ssize_t { return fail(); };
  if (which == "writev") calls.writev = [fail](int, const struct iovec*, int) -> ssize_t { return fail(); };
  if (which == "fsync") calls.fsync = fail;
  if (which == "rename") calls.rename = fail;
  if (which == "rename_no_replace") calls.rename_no_replace = fail;
  if (which == "mkdir") calls.mkdir = fail;
  return calls;
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

}  // namespace

TEST_F(StoreFile, ReadOutcomes) {
  write_file(root / "plain.json", "{\"a\":1}");
  write_file(root / "bom.json", "\xEF\xBB\xBF{}");
  write_file(root / "bom-only.json", "\xEF\xBB\xBF");
  write_file(root / "bom-twice.json", "\xEF\xBB\xBF\xEF\xBB\xBFx");
  write_file(root / "empty.json", "");
  write_file(root / "short.json", "\xEF\xBB");
  write_file(root / "a-file", "x");
  fs::create_directory(root / "folder.json");

  EXPECT_EQ(read_store_file(root / "plain.json"), StoreRead(std::string("{\"a\":1}")));
  EXPECT_EQ(read_store_file(root / "bom.json"), StoreRead(std::string("{}")));
  EXPECT_EQ(read_store_file(root / "bom-only.json"), StoreRead(std::string()));
  EXPECT_EQ(read_store_file(root / "bom-twice.json"), StoreRead(std::string("\xEF\xBB\xBFx")));
  EXPECT_EQ(read_store_file(root / "empty.json"), StoreRead(std::string()));
  EXPECT_EQ(read_store_file(root / "short.json"), StoreRead(std::string("\xEF\xBB")));
  EXPECT_EQ(read_store_file(root / "none.json"), StoreRead(StoreMissing{}));
  EXPECT_EQ(read_store_file(root / "no-folder/none.json"), StoreRead(StoreMissing{}));
  EXPECT_EQ(read_store_file(root / "a-file/none.json"), StoreRead(StoreMissing{}));  // ENOTDIR
  EXPECT_EQ(read_store_file(root / "folder.json"), StoreRead(StoreProblem::OpenFailed));
  ASSERT_EQ(::mkfifo((root / "fifo.json").c_str(), 0600), 0);
  EXPECT_EQ(read_store_file(root / "fifo.json"), StoreRead(StoreProblem::OpenFailed));  // and does not block
}

TEST_F(StoreFile, ReadProblemsByErrno) {
  write_file(root / "rules.json", "[]");
  struct Case {
    std::string call;
    int error;
    StoreProblem problem;
  };
  const std::vector<Case> cases = {
      {"open", EBUSY, StoreProblem::InUse},         {"open", ETXTBSY, StoreProblem::InUse},
      {"open", EACCES, StoreProblem::AccessDenied}, {"open", EPERM, StoreProblem::AccessDenied},
      {"open", EIO, StoreProblem::OpenFailed},      {"open", EMFILE, StoreProblem::OpenFailed},
      {"read", EACCES, StoreProblem::AccessDenied}, {"read", EIO, StoreProblem::OpenFailed},
  };
  for (const auto& c : cases) {
    platform::ScopedFileCalls calls(failing(c.call, c.error));
    EXPECT_EQ(read_store_file(root / "rules.json"), StoreRead(c.problem)) << c.call << " " << c.error;
  }
  EXPECT_EQ(read_file(root / "rules.json"), "[]");
}

TEST(ReadProblemText, EveryNounAndReason) {
  EXPECT_EQ(read_problem_text(kSettingsNoun, StoreProblem::InUse),
            "Glimbra Pro can\u2019t read your settings right now because another app is using the file where Glimbra "
            "Pro keeps it (often antivirus or backup software). Nothing has been lost, and nothing will be saved over "
            "it. Glimbra Pro keeps trying, and changes can be saved again as soon as it can read the file.");
  const std::vector<std::pair<StoreProblem, std::string>> reasons = {
      {StoreProblem::InUse,
       "another app is using the file where Glimbra Pro keeps it (often antivirus or backup software)"},
      {StoreProblem::AccessDenied, "the system is not letting Glimbra Pro open the file where it keeps it"},
      {StoreProblem::OpenFailed, "the system could not open the file where Glimbra Pro keeps it"},
  };
  for (std::string_view noun : {kSettingsNoun, kMetadataNoun, kCollectionsNoun, kRulesNoun}) {
    for (const auto& [problem, reason] : reasons) {
      EXPECT_EQ(read_problem_text(noun, problem),
                "Glimbra Pro can\xE2\x80\x99t read " + std::string(noun) + " right now because " + reason +
                    ". Nothing has been lost, and nothing will be saved over it. Glimbra Pro keeps trying, and changes "
                    "can be saved again as soon as it can read the file.");
    }
  }
  EXPECT_EQ(kMetadataNoun, "your favorites, tags, notes and Project looks");
  EXPECT_EQ(kCollectionsNoun, "your Collections");
}

TEST_F(StoreFile, WriteCreatesPrivateFoldersAndFile) {
  const fs::path path = root / "a/b/c/collections.json";
  ASSERT_FALSE(write_store_atomically(path, "{\n  \"version\": 1\n}"));
  EXPECT_EQ(read_file(path), "{\n  \"version\": 1\n}");
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(mode_of(root / "a"), 0700u);
  EXPECT_EQ(mode_of(root / "a/b/c"), 0700u);
  EXPECT_FALSE(fs::exists(root / "a/b/c/collections.json.tmp"));

  ASSERT_FALSE(write_store_atomically(path, "second"));
  EXPECT_EQ(read_file(path), "second");
  ASSERT_FALSE(write_store_atomically(root / "noext", "x"));
  EXPECT_EQ(read_file(root / "noext"), "x");
}

// A write that fails at any step, on a full disk above all, leaves the target as it was and takes its temporary file
// with it, whether the text comes whole or in pieces; the next write goes through. One a killed process left (the
// next write truncates and reuses it) is gone after that write too.
TEST_F(StoreFile, FailedWriteLeavesTheTargetAndNoTemporaryFile) {
  const fs::path path = root / "settings.json";
  const fs::path temporary = root / "settings.json.tmp";
  write_file(path, "old");
  struct Case {
    std::string call;
    int error;
  };
  const std::vector<Case> cases = {
      {"open", EACCES}, {"write", ENOSPC}, {"fsync", ENOSPC}, {"fsync", EIO}, {"rename", EBUSY}, {"mkdir", EACCES},
  };
  const std::vector<std::string_view> pieces = {"n", "e", "w"};
  for (const bool in_pieces : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.call + (in_pieces ? " (pieces)" : ""));
      std::error_code error;
      {
        const std::string call = in_pieces && c.call == "write" ? "writev" : c.call;
        platform::ScopedFileCalls calls(failing(call, c.error));
        const fs::path target = c.call == "mkdir" ? root / "new/settings.json" : path;
        error = in_pieces ? write_store_atomically(target, std::span<const std::string_view>(pieces))
                          : write_store_atomically(target, "new");
      }
      EXPECT_EQ(error.value(), c.error);
      EXPECT_EQ(platform::os_error_text(error), platform::os_error_text(c.error));
      EXPECT_EQ(read_file(path), "old");
      EXPECT_FALSE(fs::exists(temporary));
    }
  }
  write_file(temporary, "left by a process killed before its rename, and longer than what comes");
  ASSERT_FALSE(write_store_atomically(path, "newer"));
  EXPECT_EQ(read_file(path), "newer");
  EXPECT_FALSE(fs::exists(temporary));
}

// Writes that stop short or are interrupted are continued, for one buffer and for pieces (gathered writes that
// end inside a piece, skip empty pieces and take more pieces than one call allows).
TEST_F(StoreFile, ShortWritesAreContinued) {
  platform::FileCalls calls = platform::system_file_calls();
  int interrupted = 0;
  calls.write = [&](int fd, const void* data, size_t size) -> ssize_t {
    if (interrupted++ % 2 == 0) {
      errno = EINTR;
      return -1;
    }
    return ::write(fd, data, std::min<size_t>(size, 3));
  };
  calls.writev = [&](int fd, const struct iovec* pieces, int count) -> ssize_t {
    if (interrupted++ % 2 == 0) {
      errno = EINTR;
      return -1;
    }
    // At most three pieces, and at most 5 bytes of the last of them.
    std::vector<struct iovec> some(pieces, pieces + std::min(count, 3));
    some.back().iov_len = std::min<size_t>(some.back().iov_len, 5);
    return ::writev(fd, some.data(), static_cast<int>(some.size()));
  };
  const std::string bytes(100, 'z');
  std::vector<std::string> texts = {"", "{", "", "\"a\": 1,", "x", "", std::string(40, 'b')};
  for (int i = 0; i < 3000; ++i) texts.push_back(i % 7 == 0 ? "" : std::to_string(i));
  texts.push_back("}");
  std::string joined;
  for (const std::string& text : texts) joined += text;
  const std::vector<std::string_view> pieces(texts.begin(), texts.end());
  {
    platform::ScopedFileCalls scoped(calls);
    ASSERT_FALSE(write_store_atomically(root / "rules.json", bytes));
    ASSERT_FALSE(write_store_atomically(root / "library-metadata.json", pieces));
  }
  EXPECT_EQ(read_file(root / "rules.json"), bytes);
  EXPECT_EQ(read_file(root / "library-metadata.json"), joined);
}

// A write of pieces leaves the file it replaced under a second name, so the rename does not free its blocks; the
// name is taken over by the next write and freed by remove_replaced_store_copy. Without hard links the write
// goes on as an ordinary one.
TEST_F(StoreFile, WriteOfPiecesKeepsTheReplacedFileUntilItIsRemoved) {
  const fs::path path = root / "library-metadata.json";
  const fs::path copy = root / "library-metadata.json.replaced";
  const auto write = [&](std::string_view text) {
    const std::vector<std::string_view> pieces = {text.substr(0, 1), text.substr(1)};
    return write_store_atomically(path, pieces);
  };
  ASSERT_FALSE(write("first"));
  EXPECT_FALSE(fs::exists(copy)) << "nothing was replaced";
  ASSERT_FALSE(write("second"));
  EXPECT_EQ(read_file(copy), "first");
  ASSERT_FALSE(write("third"));
  EXPECT_EQ(read_file(copy), "second") << "a copy left from before is taken over";
  EXPECT_EQ(read_file(path), "third");
  remove_replaced_store_copy(path);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(read_file(path), "third");
  remove_replaced_store_copy(path);  // nothing left to remove

  platform::FileCalls no_links = platform::system_file_calls();
  no_links.link = [](const char*, const char*) {
    errno = EPERM;
    return -1;
  };
  {
    platform::ScopedFileCalls scoped(no_links);
    ASSERT_FALSE(write("fourth"));
  }
  EXPECT_EQ(read_file(path), "fourth");
  EXPECT_FALSE(fs::exists(copy));
}

TEST(StoreVersion, ComesFirst) {
  Json object = Json::object();
  write_store_version(object);
  EXPECT_EQ(pretty_json_text(object), "{\n  \"version\": 1\n}");
  Json filled = {{"rules", Json::array()}, {"version", 7}};
  write_store_version(filled);
  EXPECT_EQ(compact_json_text(filled), "{\"version\":1,\"rules\":[]}");
}

TEST(StoreJson, PrettyAndCompactFormsMatchTheGoldenBytes) {
  const std::string expected = golden("store-envelope.json");
  const auto parsed = parse_store_json(expected);
  ASSERT_TRUE(parsed.has_value());
  Json rebuilt = Json::object();
  write_store_version(rebuilt);
  rebuilt["captures"] = (*parsed)["captures"];
  EXPECT_EQ(pretty_json_text(rebuilt), expected);
  EXPECT_EQ(compact_json_text(Json::parse(expected)), Json::parse(expected).dump());
  EXPECT_EQ(compact_json_text(Json{{"a", {1, "x y"}}, {"b", Json::object()}}), "{\"a\":[1,\"x y\"],\"b\":{}}");
  // Malformed UTF-8 in a value is written as U+FFFD rather than failing the write.
  EXPECT_EQ(compact_json_text(Json("a\xFF")), "\"a\xEF\xBF\xBD\"");
}

TEST(StoreJson, StrictReaderTable) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    std::string text;
    bool parses;
  };
  const std::vector<Case> cases = {
      {"{}", true},
      {" \t\r\n{} \n", true},
      {"", false},
      {"   ", false},
      {"{} x", false},
      {"{}{}", false},
      {std::string("{}\0", 3), false},  // the parser would take the NUL for the end of the text
      {std::string("{} \0 x", 6), false},
      {"{\"a\":\"\\u0000\"}", true},
      {"{\"a\":1,\"a\":2}", false},
      {"{\"a\":{\"b\":1,\"b\":1}}", false},
      {"[{\"a\":1},{\"a\":1}]", true},
      {"\xEF\xBB\xBF{}", false},
      {"{\"a\":\"\xFF\"}", false},
      {"{\"a\":1,}", false},
      {"{/*c*/}", false},
      {std::string("\xFF\xFE{\x00}\x00", 6), false},  // UTF-16 with its byte-order mark, NULs kept
      {nested(127), true},
      {nested(128), false},
      {"\"text\"", true},
      {"null", true},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_store_json(c.text).has_value(), c.parses) << c.text;

  const StoreJsonLimits top_only{.max_depth = 127, .refuse_duplicates_to_depth = 1};
  EXPECT_FALSE(parse_store_json("{\"a\":1,\"a\":2}", top_only).has_value());
  const auto kept = parse_store_json("{\"x\":{\"b\":1,\"c\":2,\"b\":3}}", top_only);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(compact_json_text(*kept), "{\"x\":{\"b\":3,\"c\":2}}");

  // Where the last value counts, the reader tells that an earlier one was lost.
  bool repeated = false;
  const auto last = parse_store_json("{\"a\":[1],\"a\":[]}", {.refuse_duplicates_to_depth = 0}, &repeated);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(compact_json_text(*last), "{\"a\":[]}");
  EXPECT_TRUE(repeated);
  repeated = false;
  ASSERT_TRUE(parse_store_json("{\"a\":1,\"b\":{\"a\":1}}", {.refuse_duplicates_to_depth = 0}, &repeated));
  EXPECT_FALSE(repeated);
}

TEST_F(StoreFile, SetAsideNeverReplacesAnotherFile) {
  write_file(root / "rules.json", "first");
  set_aside_corrupt_store(root / "rules.json", "rules", 1700000000);
  EXPECT_FALSE(fs::exists(root / "rules.json"));
  EXPECT_EQ(read_file(root / "rules.corrupt-1700000000.json"), "first");

  write_file(root / "rules.json", "second");
  set_aside_corrupt_store(root / "rules.json", "rules", 1700000000);
  write_file(root / "rules.json", "third");
  set_aside_corrupt_store(root / "rules.json", "rules", 1700000000);
  EXPECT_EQ(read_file(root / "rules.corrupt-1700000000.json"), "first");
  EXPECT_EQ(read_file(root / "rules.corrupt-1700000000-1.json"), "second");
  EXPECT_EQ(read_file(root / "rules.corrupt-1700000000-2.json"), "third");

  write_file(root / "rules.json", "stays");
  {
    platform::ScopedFileCalls calls(failing("rename_no_replace", EACCES));
    set_aside_corrupt_store(root / "rules.json", "rules", 1700000001);
  }
  EXPECT_EQ(read_file(root / "rules.json"), "stays");

  set_aside_corrupt_store(root / "rules.json", "rules");
  EXPECT_FALSE(fs::exists(root / "rules.json"));
  set_aside_corrupt_store(root / "missing.json", "rules");  // nothing to move: no effect, no failure
}

TEST_F(StoreFile, KeptCopiesLeaveTheStoreInPlaceAndNeverReplaceAnotherFile) {
  const fs::path path = root / "collections.json";
  write_file(path,
             "\xEF\xBB\xBF"
             "first");
  ASSERT_FALSE(keep_store_copy(path, "collections", 1700000000));
  write_file(path, "second");
  ASSERT_FALSE(keep_store_copy(path, "collections", 1700000000));
  EXPECT_EQ(read_file(root / "collections.corrupt-1700000000.json"),
            "\xEF\xBB\xBF"
            "first")
      << "byte for byte";
  EXPECT_EQ(read_file(root / "collections.corrupt-1700000000-1.json"), "second");
  EXPECT_EQ(read_file(path), "second");

  // A copy that cannot be completed is no copy: nothing is left that could pass for the user's data, neither while
  // it is written (a kill then) nor after a failure.
  {
    platform::FileCalls calls = platform::system_file_calls();
    bool named_while_written = false;
    calls.write = [&](int fd, const void* buffer, size_t size) {
      named_while_written = named_while_written || fs::exists(root / "collections.corrupt-1700000002.json");
      return ::write(fd, buffer, size);
    };
    platform::ScopedFileCalls scoped(calls);
    ASSERT_FALSE(keep_store_copy(path, "collections", 1700000002));
    EXPECT_FALSE(named_while_written);
  }
  EXPECT_EQ(read_file(root / "collections.corrupt-1700000002.json"), "second");
  {
    platform::ScopedFileCalls calls(failing("write", ENOSPC));
    EXPECT_EQ(keep_store_copy(path, "collections", 1700000001).value(), ENOSPC);
  }
  EXPECT_FALSE(fs::exists(root / "collections.corrupt-1700000001.json"));
  {
    platform::ScopedFileCalls calls(failing("open", EACCES));
    EXPECT_EQ(keep_store_copy(path, "collections", 1700000001).value(), EACCES);
  }
  EXPECT_FALSE(keep_store_copy(root / "missing.json", "collections")) << "nothing to keep";
  EXPECT_EQ(read_file(path), "second");
}

// A file another process puts at a kept copy's name while the copy is written (after the look that passed over
// taken names) is never replaced, on any volume: the copy takes the next name.
TEST_F(StoreFile, AKeptCopyNeverReplacesAFileTakingItsNameWhileItIsWritten) {
  const std::vector<VolumeKind> volumes = {
      {"the kernel's no-replace rename", 0, 0},
      {"the flag refused, hard links", EINVAL, 0},
      {"the flag refused, no hard links", EINVAL, EPERM},
      {"the flag refused, no hard links, no rename onto a name", EINVAL, EPERM, EEXIST}};
  const fs::path path = root / "collections.json";
  write_file(path, "stored");
  std::int64_t seconds = 1700000000;
  for (const VolumeKind& volume : volumes) {
    SCOPED_TRACE(volume.name);
    const std::string name = "collections.corrupt-" + std::to_string(++seconds);
    std::vector<FileFault> faults = glimbra::testing::volume_faults(volume);
    faults.push_back(glimbra::testing::acting(FileCall::write, 1, "/." + name + ".json.",
                                              [&] { write_file(root / (name + ".json"), "taken meanwhile"); }));
    {
      const platform::ScopedFileCalls calls(glimbra::testing::faulty_file_calls(faults));
      ASSERT_FALSE(keep_store_copy(path, "collections", seconds));
    }
    EXPECT_EQ(read_file(root / (name + ".json")), "taken meanwhile");
    EXPECT_EQ(read_file(root / (name + "-1.json")), "stored");
    EXPECT_EQ(read_file(path), "stored");
  }
}

TEST_F(StoreFile, NothingLargerThanTheReaderAcceptsIsWritten) {
  const ScopedMaxStoreBytes limit(1000);
  const fs::path path = root / "rules.json";
  ASSERT_FALSE(write_store_atomically(path, std::string(1000, 'a')));
  const std::error_code error = write_store_atomically(path, std::string(1001, 'b'));
  EXPECT_EQ(platform::os_error_text(error), "File too large");
  EXPECT_EQ(read_file(path), std::string(1000, 'a'));
  EXPECT_FALSE(fs::exists(root / "rules.json.tmp"));
  EXPECT_EQ(read_store_file(path), StoreRead(std::string(1000, 'a')));

  write_file(path, std::string(1001, 'c'));
  EXPECT_EQ(read_store_file(path), StoreRead(StoreProblem::TooLarge)) << "the reader's limit is the same";
}

namespace {

// The system's file calls, each announced to `before` with its name first; writes go out at most 16 KiB at a time,
// so a store file takes several of them.
platform::FileCalls announced(const std::function<void(const char* call)>& before) {
  const platform::FileCalls& system = platform::system_file_calls();
  platform::FileCalls limited = system;
  limited.write = [&system](int fd, const void* buffer, size_t size) {
    return system.write(fd, buffer, std::min<size_t>(size, 16 * 1024));
  };
  limited.writev = [&system](int fd, const struct iovec* pieces, int count) {
    return system.writev(fd, pieces, std::min(count, 2));
  };
  return glimbra::testing::announced_file_calls(before, limited);
}

}  // namespace

// A file above the limit is told by its size, before a byte of it is read: a store of hundreds of megabytes
// costs nothing to refuse, however often it is tried.
TEST_F(StoreFile, AFileAboveTheLimitIsRefusedUnread) {
  const fs::path sparse = root / "library-metadata.json";
  write_file(sparse, "{}");
  fs::resize_file(sparse, 300'000'000);  // sparse: its size is real to the reader, its blocks are not written
  const fs::path small = root / "settings.json";
  write_file(small, std::string(1025, ' '));
  int reads = 0;
  platform::ScopedFileCalls counted(announced([&reads](const char* call) {
    if (std::string_view(call) == "read") ++reads;
  }));
  EXPECT_EQ(read_store_file(sparse), StoreRead(StoreProblem::TooLarge));
  EXPECT_EQ(read_store_file(small, 1024, nullptr), StoreRead(StoreProblem::TooLarge));
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(read_store_file(small, 1025, nullptr), StoreRead(std::string(1025, ' ')));
}

// A writer killed at any point leaves the old complete file or the new one, never a mixture: the writer process is
// killed just before each of its file calls in turn, and once more after the last. Both forms of the write: one
// buffer, and pieces with the replaced file kept under a second name.
TEST_F(StoreFile, KilledWriterLeavesOldOrNewRecord) {
  const fs::path path = root / "library-metadata.json";
  const auto record = [](int sequence) {
    Json object = Json::object();
    write_store_version(object);
    object["sequence"] = sequence;
    object["padding"] = std::string(64 * 1024, static_cast<char>('a' + sequence % 26));
    return pretty_json_text(object);
  };
  struct Writer {
    const char* name;
    std::function<std::error_code(const std::string&)> write;
    const char* data_call;
  };
  const std::vector<Writer> writers = {
      {"one buffer", [&](const std::string& bytes) { return write_store_atomically(path, bytes); }, "write"},
      {"pieces",
       [&](const std::string& bytes) {
         const std::string_view all = bytes;
         std::vector<std::string_view> pieces;
         for (std::size_t at = 0; at < all.size(); at += 20000) pieces.push_back(all.substr(at, 20000));
         return write_store_atomically(path, pieces);
       },
       "writev"},
  };
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    ASSERT_FALSE(writer.write(record(0)));
    ASSERT_FALSE(writer.write(record(0)));

    // A copy left by an earlier writer before every write, so each takes the same path.
    const auto leave_copy = [&] { write_file(root / "library-metadata.json.replaced", "left over"); };

    // The calls of one whole write, in order; every write of a record of this size makes the same ones.
    std::vector<std::string> calls;
    leave_copy();
    {
      platform::ScopedFileCalls scoped(announced([&](const char* call) { calls.emplace_back(call); }));
      ASSERT_FALSE(writer.write(record(0)));
    }
    ASSERT_GT(std::count(calls.begin(), calls.end(), writer.data_call), 1);
    ASSERT_EQ(std::count(calls.begin(), calls.end(), "rename"), 1);

    int current = 0;
    for (size_t kill_before = 0; kill_before <= calls.size(); ++kill_before) {
      SCOPED_TRACE("killed before call " + std::to_string(kill_before) + " of " + std::to_string(calls.size()));
      const int next = static_cast<int>(kill_before) + 1;
      leave_copy();
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        size_t made = 0;
        platform::ScopedFileCalls scoped(announced([&](const char*) {
          if (made++ == kill_before) ::kill(::getpid(), SIGKILL);
        }));
        ::_exit(writer.write(record(next)) ? 1 : 0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      const bool killed = kill_before < calls.size();
      if (killed) {
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      } else {
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      }
      const auto made = calls.begin() + static_cast<std::ptrdiff_t>(std::min(kill_before, calls.size()));
      if (std::find(calls.begin(), made, "rename") != made) current = next;

      const StoreRead read = read_store_file(path);
      const auto* bytes = std::get_if<std::string>(&read);
      ASSERT_NE(bytes, nullptr);
      EXPECT_EQ(*bytes, record(current));
    }
    EXPECT_EQ(current, static_cast<int>(calls.size()) + 1) << "the last writer was not killed";
  }
}
