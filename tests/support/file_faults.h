// Decorators over the file calls: one that makes chosen calls fail (the Nth call of a kind, counted only over the
// paths a fault names, with a chosen errno, or pretending to succeed without doing anything), one that announces
// each call before it is made, and one that stops them all after a number of calls.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_calls.h"

namespace glimbra::testing {

enum class FileCall {
  open,
  read,
  write,
  writev,
  fsync,
  close,
  rename,
  rename_no_replace,
  link,
  unlink,
  mkdir,
  rmdir,
  trash,
  read_lease
};

struct FileFault {
  FileCall call;
  int nth = 1;            // 1 for the first matching call; 0 for every matching call
  int error = 0;          // errno of the failure; 0 with `pretend`
  bool pretend = false;   // report success (a write reports every byte) without doing anything
  bool after = false;     // do the call, then report the failure
  std::string path_part;  // counts only calls whose path (or the path the descriptor was opened with) holds it
  // Runs first when set; a fault with an action and neither an error nor `pretend` then makes the call.
  std::function<void()> action;
  // When set, counts only the calls for which it answers true, given the path as `path_part` sees it ("from\nto" for
  // a call with two).
  std::function<bool(const std::string& path)> when;
};

// The Nth matching call fails with `error` and does nothing.
FileFault failing(FileCall call, int nth, int error, std::string path_part = "");
// The Nth matching call is made, then reports `error`.
FileFault failing_after(FileCall call, int nth, int error, std::string path_part = "");
// The Nth matching call reports success and does nothing.
FileFault pretending(FileCall call, int nth, std::string path_part = "");
// `action` runs before the Nth matching call, which is then made.
FileFault acting(FileCall call, int nth, std::string path_part, std::function<void()> action);

// A volume as the file calls make it look: one that refuses the no-replace rename with `flag_error` (EINVAL, as
// FUSE and network file systems answer), has no hard links either when `link_error` is set (EPERM, as FAT and
// exFAT answer), and whose plain rename will not replace an item at the new name when `replace_error` is set (EEXIST,
// or EPERM as fusefat answers for a folder); 0 leaves that call to the system.
struct VolumeKind {
  std::string name;
  int flag_error = 0;
  int link_error = 0;
  int replace_error = 0;
};

// The faults that make a volume behave as `volume`. `take`, when given, runs once, before the last call that can
// still see a name taken before any item of the rename's own holds it (the no-replace rename, else the link, which
// comes before the name is taken or looked at where links are refused), the first whose paths hold `path_part`:
// another process taking the name meanwhile.
std::vector<FileFault> volume_faults(const VolumeKind& volume, std::function<void()> take = {},
                                     const std::string& path_part = "");

// The calls of `base` with the faults applied; each fault counts its own matching calls.
platform::FileCalls faulty_file_calls(std::vector<FileFault> faults,
                                      const platform::FileCalls& base = platform::system_file_calls());

// The calls of `base`, each announced to `before` by its name ("open", "rename", ...) before it is made: a test
// that kills a process before each of its calls in turn counts them with it.
platform::FileCalls announced_file_calls(const std::function<void(const char* call)>& before,
                                         const platform::FileCalls& base = platform::system_file_calls());

// The calls of `base` for the first `alive_for` calls; from then on every call fails with EIO and changes nothing
// on disk (a descriptor is still closed), as if the process had been killed just before it: what such a process
// left is what a kill there leaves.
platform::FileCalls dying_file_calls(std::size_t alive_for,
                                     const platform::FileCalls& base = platform::system_file_calls());

// The same, dying at the first call that `at` matches (its kind, path and `when`; its action runs first): that call
// and every call after it fail so.
platform::FileCalls dying_file_calls_at(FileFault at, const platform::FileCalls& base = platform::system_file_calls());

// For FileFault::when: a call whose last path (the new name of a rename) is `target`, however the call reaches the
// folder (the Trash reaches its folders through the descriptors it holds).
std::function<bool(const std::string& paths)> naming(const std::filesystem::path& target);

}  // namespace glimbra::testing
