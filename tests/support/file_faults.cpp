/*
 * Wraps a platform::FileCalls table in layers for tests: one that fails, pretends or acts on
 * chosen calls, one that reports each call's name before making it, and one that fails every call
 * with EIO once a condition holds. The fault layer keeps one FaultState shared by all its
 * wrappers, counting matches per fault and remembering the path each open descriptor came from, so
 * descriptor calls can be matched by path. Calls with two paths are matched on the text
 * "from\nto". dying_file_calls_at stacks the fault layer on a dying layer and uses the fault's
 * action to switch the dying layer off.
 */
#include "file_faults.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

namespace glimbra::testing {

namespace {

// Shared by every wrapper of one faulty_file_calls table; the mutex guards all three members
// against calls made at the same time.
struct FaultState {
  std::mutex mutex;
  std::vector<FileFault> faults;
  // seen[i] counts the calls that matched faults[i] so far; the two vectors have the same length.
  std::vector<int> seen;
  std::map<int, std::string> open_paths;  // descriptor -> the path it was opened with
};

// The fault that applies to this call, if any (counting the call against every fault it matches).
const FileFault* fault_for(FaultState& state, FileCall call, const std::string& path) {
  std::lock_guard lock(state.mutex);
  const FileFault* hit = nullptr;
  for (std::size_t i = 0; i < state.faults.size(); ++i) {
    const FileFault& fault = state.faults[i];
    // A fault with an empty path_part matches any path, since finding an empty string gives
    // position 0.
    if (fault.call != call || path.find(fault.path_part) == std::string::npos) continue;
    if (fault.when && !fault.when(path)) continue;
    // Every matching fault counts the call, even after one has been chosen, so each fault's nth is
    // its own count. With A (nth 2) and B (nth 1) on the same calls, the first call hits B and the
    // second hits A.
    const int count = ++state.seen[i];
    if (hit == nullptr && (fault.nth == 0 || fault.nth == count)) hit = &fault;
  }
  // Points into state.faults, which is not changed after faulty_file_calls fills it, so the
  // pointer stays valid after the lock is released.
  return hit;
}

std::string path_of(FaultState& state, int fd) {
  std::lock_guard lock(state.mutex);
  auto found = state.open_paths.find(fd);
  // A descriptor not opened through this table gives an empty path, which only faults with an
  // empty path_part match.
  return found == state.open_paths.end() ? std::string() : found->second;
}

// Applies `fault` around `real`: fails before it, pretends, or fails after it.
template <class Result, class Real>
Result apply(const FileFault* fault, Result pretended, Real real) {
  if (fault == nullptr) return real();
  // The action runs even for a fault that then pretends or fails.
  if (fault->action) fault->action();
  if (fault->pretend) return pretended;
  // With neither an error nor pretend, the fault only acts: the real call is made and its result
  // returned.
  if (fault->error == 0) return real();
  // With after, the real call's result is dropped and errno is set once it has returned, so the
  // call cannot overwrite it.
  if (fault->after) real();
  errno = fault->error;
  // -1 in the call's own result type, ssize_t for reads and writes.
  return static_cast<Result>(-1);
}

}  // namespace

FileFault failing(FileCall call, int nth, int error, std::string path_part) {
  // The braces follow FileFault's member order: call, nth, error, pretend, after, path_part,
  // action, when.
  return FileFault{call, nth, error, false, false, std::move(path_part), {}, {}};
}

FileFault failing_after(FileCall call, int nth, int error, std::string path_part) {
  return FileFault{call, nth, error, false, true, std::move(path_part), {}, {}};
}

FileFault pretending(FileCall call, int nth, std::string path_part) {
  return FileFault{call, nth, 0, true, false, std::move(path_part), {}, {}};
}

FileFault acting(FileCall call, int nth, std::string path_part, std::function<void()> action) {
  return FileFault{call, nth, 0, false, false, std::move(path_part), std::move(action), {}};
}

std::vector<FileFault> volume_faults(const VolumeKind& volume, std::function<void()> take,
                                     const std::string& path_part) {
  std::vector<FileFault> faults;
  // The fault that takes the name comes first: of the faults a call matches, the first applies.
  if (take) {
    // A volume that accepts the no-replace rename takes the name at that call; one that refuses it
    // falls back on link, which here fails with link_error after the action runs, or is made when
    // link_error is 0.
    const FileCall last = volume.flag_error == 0 ? FileCall::rename_no_replace : FileCall::link;
    faults.push_back(FileFault{
        last, 1, last == FileCall::link ? volume.link_error : 0, false, false, path_part, std::move(take), {}});
  }
  // These refusals use an empty path_part and nth 0, so they hold for every such call on any path;
  // the take fault, listed first, still wins the first call it matches.
  if (volume.flag_error != 0) faults.push_back(failing(FileCall::rename_no_replace, 0, volume.flag_error));
  if (volume.link_error != 0) faults.push_back(failing(FileCall::link, 0, volume.link_error));
  if (volume.replace_error != 0) {
    FileFault refusing = failing(FileCall::rename, 0, volume.replace_error);
    // A rename is refused only when something is already at the new name; lstat looks at the name
    // itself, so a symbolic link there counts even if it points nowhere.
    refusing.when = [](const std::string& paths) {
      struct stat there {};
      return ::lstat(paths.substr(paths.find('\n') + 1).c_str(), &there) == 0;
    };
    faults.push_back(std::move(refusing));
  }
  return faults;
}

platform::FileCalls faulty_file_calls(std::vector<FileFault> faults, const platform::FileCalls& base) {
  auto state = std::make_shared<FaultState>();
  // Sized before the move below, while `faults` still holds the list.
  state->seen.assign(faults.size(), 0);
  state->faults = std::move(faults);
  // Starting from a copy of base keeps any member not wrapped below, such as await_change.
  platform::FileCalls calls = base;
  // Each lambda holds the shared state and its own copy of base, so the returned table keeps
  // working after the caller's base is gone.
  calls.open = [state, base](const char* path, int flags, mode_t mode) {
    const int fd = apply(fault_for(*state, FileCall::open, path), -1, [&] { return base.open(path, flags, mode); });
    // Only a descriptor that really opened is recorded, so later read, write, fsync and close
    // calls on it match the open's path.
    if (fd >= 0) {
      std::lock_guard lock(state->mutex);
      state->open_paths[fd] = path;
    }
    return fd;
  };
  calls.read = [state, base](int fd, void* buffer, size_t size) {
    // A pretended read returns 0 bytes, which reads as end of file.
    return apply(fault_for(*state, FileCall::read, path_of(*state, fd)), ssize_t{0},
                 [&] { return base.read(fd, buffer, size); });
  };
  calls.write = [state, base](int fd, const void* buffer, size_t size) {
    return apply(fault_for(*state, FileCall::write, path_of(*state, fd)), static_cast<ssize_t>(size),
                 [&] { return base.write(fd, buffer, size); });
  };
  calls.writev = [state, base](int fd, const struct iovec* pieces, int count) {
    ssize_t all = 0;
    // A pretended writev reports the sum of all piece lengths, as a complete write would.
    for (int i = 0; i < count; ++i) all += static_cast<ssize_t>(pieces[i].iov_len);
    return apply(fault_for(*state, FileCall::writev, path_of(*state, fd)), all,
                 [&] { return base.writev(fd, pieces, count); });
  };
  calls.fsync = [state, base](int fd) {
    return apply(fault_for(*state, FileCall::fsync, path_of(*state, fd)), 0, [&] { return base.fsync(fd); });
  };
  calls.close = [state, base](int fd) {
    // The fault is looked up while the descriptor's path is still recorded.
    const FileFault* fault = fault_for(*state, FileCall::close, path_of(*state, fd));
    {
      std::lock_guard lock(state->mutex);
      // Forgetting the path now lets a later open that reuses this number record its own path.
      state->open_paths.erase(fd);
    }
    // A descriptor is closed whatever the close reports, as the system does.
    if (fault != nullptr && !fault->after) base.close(fd);
    // With after, apply's own real call does the closing.
    return apply(fault, 0, [&] { return base.close(fd); });
  };
  calls.rename = [state, base](const char* from, const char* to) {
    // Both paths joined by a newline: path_part may match either, and `when` can split off the new
    // name after it.
    return apply(fault_for(*state, FileCall::rename, std::string(from) + "\n" + to), 0,
                 [&] { return base.rename(from, to); });
  };
  calls.rename_no_replace = [state, base](const char* from, const char* to) {
    return apply(fault_for(*state, FileCall::rename_no_replace, std::string(from) + "\n" + to), 0,
                 [&] { return base.rename_no_replace(from, to); });
  };
  calls.link = [state, base](const char* existing, const char* name) {
    return apply(fault_for(*state, FileCall::link, std::string(existing) + "\n" + name), 0,
                 [&] { return base.link(existing, name); });
  };
  calls.unlink = [state, base](const char* path) {
    return apply(fault_for(*state, FileCall::unlink, path), 0, [&] { return base.unlink(path); });
  };
  calls.mkdir = [state, base](const char* path, mode_t mode) {
    return apply(fault_for(*state, FileCall::mkdir, path), 0, [&] { return base.mkdir(path, mode); });
  };
  calls.rmdir = [state, base](const char* path) {
    return apply(fault_for(*state, FileCall::rmdir, path), 0, [&] { return base.rmdir(path); });
  };
  calls.trash = [state, base](int folder, const char* name, const char* path, dev_t device, ino_t inode) {
    const FileFault* fault = fault_for(*state, FileCall::trash, path);
    std::error_code error;
    // The real trash reports a std::error_code; the lambda turns it into the 0 or -1 that apply
    // expects and keeps the code.
    const int result = apply(fault, 0, [&] {
      error = base.trash(folder, name, path, device, inode);
      return error ? -1 : 0;
    });
    if (result == 0) return std::error_code();
    // The fault's own errno when it failed the call, else the call's own error.
    if (fault != nullptr && fault->error != 0) return std::error_code(fault->error, std::system_category());
    // Reached when the real call failed, with no fault or with one that carries no errno.
    return error;
  };
  calls.read_lease = [state, base](int fd) {
    return apply(fault_for(*state, FileCall::read_lease, path_of(*state, fd)), 0, [&] { return base.read_lease(fd); });
  };
  return calls;
}

platform::FileCalls announced_file_calls(const std::function<void(const char* call)>& before,
                                         const platform::FileCalls& base) {
  platform::FileCalls calls;
  calls.open = [before, base](const char* path, int flags, mode_t mode) {
    // Each wrapper hands its name to before on the calling thread, then passes the call through
    // unchanged.
    before("open");
    return base.open(path, flags, mode);
  };
  calls.read = [before, base](int fd, void* buffer, size_t size) {
    before("read");
    return base.read(fd, buffer, size);
  };
  calls.write = [before, base](int fd, const void* buffer, size_t size) {
    before("write");
    return base.write(fd, buffer, size);
  };
  calls.writev = [before, base](int fd, const struct iovec* pieces, int count) {
    before("writev");
    return base.writev(fd, pieces, count);
  };
  calls.fsync = [before, base](int fd) {
    before("fsync");
    return base.fsync(fd);
  };
  calls.close = [before, base](int fd) {
    before("close");
    return base.close(fd);
  };
  calls.rename = [before, base](const char* from, const char* to) {
    before("rename");
    return base.rename(from, to);
  };
  calls.rename_no_replace = [before, base](const char* from, const char* to) {
    before("rename_no_replace");
    return base.rename_no_replace(from, to);
  };
  calls.link = [before, base](const char* existing, const char* name) {
    before("link");
    return base.link(existing, name);
  };
  calls.mkdir = [before, base](const char* path, mode_t mode) {
    before("mkdir");
    return base.mkdir(path, mode);
  };
  calls.unlink = [before, base](const char* path) {
    before("unlink");
    return base.unlink(path);
  };
  calls.rmdir = [before, base](const char* path) {
    before("rmdir");
    return base.rmdir(path);
  };
  calls.trash = [before, base](int folder, const char* name, const char* path, dev_t device, ino_t inode) {
    before("trash");
    return base.trash(folder, name, path, device, inode);
  };
  calls.read_lease = [before, base](int fd) {
    before("read_lease");
    return base.read_lease(fd);
  };
  return calls;
}

namespace {

// The calls of `base` while `ended` answers false for each call; from then on, as dying_file_calls says.
platform::FileCalls dying_when(const std::function<bool()>& ended, const platform::FileCalls& base) {
  const auto dead = [ended] {
    // Asked once per call, so a counting condition advances exactly once for each call made
    // through the table; errno is set only when the call is refused.
    if (!ended()) return false;
    errno = EIO;
    return true;
  };
  platform::FileCalls calls;
  calls.open = [dead, base](const char* path, int flags, mode_t mode) {
    return dead() ? -1 : base.open(path, flags, mode);
  };
  calls.read = [dead, base](int fd, void* buffer, size_t size) {
    return dead() ? ssize_t{-1} : base.read(fd, buffer, size);
  };
  calls.write = [dead, base](int fd, const void* buffer, size_t size) {
    return dead() ? ssize_t{-1} : base.write(fd, buffer, size);
  };
  calls.writev = [dead, base](int fd, const struct iovec* pieces, int count) {
    return dead() ? ssize_t{-1} : base.writev(fd, pieces, count);
  };
  calls.fsync = [dead, base](int fd) { return dead() ? -1 : base.fsync(fd); };
  calls.close = [dead, base](int fd) {
    if (!dead()) return base.close(fd);
    // A dead close still releases the descriptor, then sets errno again because the real close may
    // have changed it.
    base.close(fd);
    errno = EIO;
    return -1;
  };
  calls.rename = [dead, base](const char* from, const char* to) { return dead() ? -1 : base.rename(from, to); };
  calls.rename_no_replace = [dead, base](const char* from, const char* to) {
    return dead() ? -1 : base.rename_no_replace(from, to);
  };
  calls.link = [dead, base](const char* existing, const char* name) { return dead() ? -1 : base.link(existing, name); };
  calls.mkdir = [dead, base](const char* path, mode_t mode) { return dead() ? -1 : base.mkdir(path, mode); };
  calls.unlink = [dead, base](const char* path) { return dead() ? -1 : base.unlink(path); };
  calls.rmdir = [dead, base](const char* path) { return dead() ? -1 : base.rmdir(path); };
  calls.trash = [dead, base](int folder, const char* name, const char* path, dev_t device, ino_t inode) {
    return dead() ? std::error_code(EIO, std::system_category()) : base.trash(folder, name, path, device, inode);
  };
  calls.read_lease = [dead, base](int fd) { return dead() ? -1 : base.read_lease(fd); };
  // Waiting for changes passes through unwrapped: it neither counts toward alive_for nor fails
  // once dead.
  calls.await_change = base.await_change;
  return calls;
}

}  // namespace

platform::FileCalls dying_file_calls(std::size_t alive_for, const platform::FileCalls& base) {
  const auto made = std::make_shared<std::atomic<std::size_t>>(0);
  // fetch_add returns the count before this call, so with alive_for 2 calls 0 and 1 go through and
  // the third fails, as does every later call, since the count only grows.
  return dying_when([made, alive_for] { return made->fetch_add(1) >= alive_for; }, base);
}

platform::FileCalls dying_file_calls_at(FileFault at, const platform::FileCalls& base) {
  const auto dead = std::make_shared<std::atomic<bool>>(false);
  // The matching call is forced to be the first and to fail with EIO without being made, as a dead
  // call does.
  at.nth = 1;
  at.error = EIO;
  at.pretend = false;
  at.after = false;
  // The action marks the layer below dead before apply fails this call, so every later call, which
  // no longer matches nth 1, fails in the dying layer.
  at.action = [dead, action = std::move(at.action)] {
    if (action) action();
    dead->store(true);
  };
  // The fault layer sits on top so it sees every call to count; the dying layer below refuses the
  // rest once dead is set.
  return faulty_file_calls({std::move(at)}, dying_when([dead] { return dead->load(); }, base));
}

std::function<bool(const std::string& paths)> naming(const std::filesystem::path& target) {
  return [target](const std::string& paths) {
    // For a one-path call find gives npos and npos + 1 wraps to 0, so the whole text is taken.
    const std::filesystem::path named = paths.substr(paths.find('\n') + 1);
    std::error_code ignored;
    // canonical resolves symbolic links and dot parts in the call's folder, so another spelling of
    // the same existing folder still matches; weakly_canonical lets the target's folder not exist
    // yet.
    return named.filename() == target.filename() &&
           std::filesystem::canonical(named.parent_path(), ignored) ==
               std::filesystem::weakly_canonical(target.parent_path(), ignored);
  };
}

}  // namespace glimbra::testing
