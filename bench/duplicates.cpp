// The duplicate check's hashing: 2 GiB of same-size captures hashed by a first check (empty hash cache) against
// `openssl dgst -sha256` over the same files in the same run, both from the page cache; then the repeat check
// (everything from the cache) against the first, and over 20,000 captures against a walk that only stats them.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "duplicates/check.h"
#include "library/library.h"

// Handed to posix_spawnp as the environment of the openssl child, which runs with this process's
// variables.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace glimbra;

constexpr size_t kLargeFiles = 256;
// All the large files have the same size, so every one of them is a candidate that the first check
// must hash.
constexpr size_t kLargeFileBytes = 8u << 20;  // 256 x 8 MiB = 2 GiB
// These are written as equal-size pairs: 20,000 files make 10,000 sizes.
constexpr size_t kSmallFiles = 20000;

// Elapsed seconds on the steady clock, so a change of the wall clock cannot bend a timing.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Keeps the fastest of `runs` timings. Starting at 1e9 seconds means the first run always replaces
// it.
template <typename F>
double best_of(int runs, F f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) best = std::min(best, f());
  return best;
}

// Incompressible contents; every eighth file repeats the one before it, so the check also finds groups.
std::vector<std::string> write_large_files(const fs::path& folder) {
  fs::create_directories(folder);
  std::vector<std::string> paths;
  // One file's contents as 64-bit words (8 MiB / 8 = 1 Mi words), reused for every file.
  std::vector<uint64_t> words(kLargeFileBytes / sizeof(uint64_t));
  // The fixed seed gives the same contents on every run of the bench.
  std::mt19937_64 random(7);
  for (size_t i = 0; i < kLargeFiles; ++i) {
    // When i % 8 == 7 the buffer is not refilled. Files 7, 15, … then repeat files 6, 14, … byte
    // for byte, which makes 32 duplicate pairs among 256 files.
    if (i % 8 != 7) {
      for (auto& word : words) word = random();
    }
    const fs::path path = folder / ("capture-" + std::to_string(i) + ".png");
    FILE* file = std::fopen(path.c_str(), "wb");
    // A file that cannot be opened or fully written ends the bench, because a short file would
    // change the bytes hashed.
    if (file == nullptr || std::fwrite(words.data(), 1, kLargeFileBytes, file) != kLargeFileBytes) std::exit(1);
    std::fclose(file);
    paths.push_back(path.string());
  }
  return paths;
}

// Pairs of equal sizes, so every capture is a candidate.
std::vector<std::string> write_small_files(const fs::path& folder) {
  std::vector<std::string> paths;
  for (size_t i = 0; i < kSmallFiles; ++i) {
    // The captures are spread over 20 project folders by i % 20.
    const fs::path project = folder / ("Project " + std::to_string(i % 20));
    fs::create_directories(project);
    const fs::path path = project / ("shot-" + std::to_string(i) + ".png");
    FILE* file = std::fopen(path.c_str(), "wb");
    // The size is 100 + i / 2 bytes of 'x' plus the digits of i. For example, i = 4 and i = 5 both
    // give 102 'x' and one digit, so 103 bytes. The last digits differ, so the pairs share a size
    // but not their contents, and every file gets hashed.
    const std::string bytes = std::string(100 + i / 2, 'x') + std::to_string(i);
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::exit(1);
    std::fclose(file);
    paths.push_back(path.string());
  }
  return paths;
}

// A library scanned once, without probing file contents: the check reads only the capture records.
struct ScannedLibrary {
  // The probe returns an empty result, so the scan builds capture records without reading image
  // headers. The scanner thread holds its own shared_ptr copy, and the constructor waits for one
  // finished scan for up to ten minutes.
  explicit ScannedLibrary(const fs::path& root) {
    library::LibraryOptions options;
    options.probe = [](const std::string&, index::CaptureFormat) { return index::ProbeResult{}; };
    shared = std::make_shared<library::Library>(root.string(), false, library::LibrarySink{}, options);
    scanner = std::thread([library = shared] { library::run_library_scanner(library); });
    library::wait_for_scans(*shared, 1, std::chrono::minutes(10));
  }
  // Stops the library before joining. A std::thread that is still joinable when it is destroyed
  // would call std::terminate.
  ~ScannedLibrary() {
    library::stop_library(*shared);
    scanner.join();
  }
  std::shared_ptr<library::Library> shared;
  std::thread scanner;
};

// One whole check; the stats of its pass.
duplicates::DuplicatesStats run_check(const duplicates::LibraryList& libraries,
                                      const std::shared_ptr<duplicates::HashCache>& cache) {
  auto state = std::make_shared<duplicates::DuplicatesState>();
  // Both flags are set as they would be for a check the program has started.
  state->running = state->is_checking = true;
  duplicates::run_duplicates_check(duplicates::DuplicatesJob{libraries, cache, state, nullptr, {}});
  return state->stats;
}

// Runs openssl once over every path, so one process start is spread over all files. Its stdout
// goes to /dev/null so printing digests costs nothing, and the time runs from before the spawn to
// the reap.
double openssl_dgst(const std::vector<std::string>& paths) {
  std::vector<char*> argv = {const_cast<char*>("openssl"), const_cast<char*>("dgst"), const_cast<char*>("-sha256")};
  for (const auto& path : paths) argv.push_back(const_cast<char*>(path.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = -1;
  if (posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = seconds_since(start);
  posix_spawn_file_actions_destroy(&actions);
  // An openssl failure or a nonzero exit ends the bench, rather than reporting the time of a run
  // that did not hash everything.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
  return seconds;
}

// Stats every path once. The repeat check of the small files is held to this time.
double stat_walk(const std::vector<std::string>& paths) {
  const auto start = Clock::now();
  for (const auto& path : paths) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) std::exit(1);
  }
  return seconds_since(start);
}

}  // namespace

int main() {
  // mkdtemp replaces the XXXXXX in place, through the string's writable buffer.
  std::string root = (fs::temp_directory_path() / "glimbra-bench-duplicates-XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) return 1;
  const fs::path large_root = fs::path(root) / "large";
  const fs::path small_root = fs::path(root) / "small";
  const std::vector<std::string> large = write_large_files(large_root);
  const std::vector<std::string> small = write_small_files(small_root);
  bool ok = true;

  {
    ScannedLibrary library(large_root);
    const duplicates::LibraryList libraries = {library.shared};
    // Each first check starts from an empty cache; the two sides take turns so both see the same page cache.
    double ours = 1e9, reference = 1e9;
    // Kept outside the rounds so the repeat checks below reuse the cache filled by the last round.
    std::shared_ptr<duplicates::HashCache> cache;
    for (int round = 0; round < 3; ++round) {
      // openssl goes first in every round. In round 0 it also brings the files into the page cache
      // before our first check reads them.
      reference = std::min(reference, openssl_dgst(large));
      // A fresh cache file in each round makes every first check hash all 256 files, which
      // stats.hashed verifies.
      cache = std::make_shared<duplicates::HashCache>(fs::path(root) / ("cache-" + std::to_string(round) + ".json"));
      const auto start = Clock::now();
      const duplicates::DuplicatesStats stats = run_check(libraries, cache);
      ours = std::min(ours, seconds_since(start));
      ok = ok && stats.hashed == kLargeFiles;
    }
    // Each repeat check must take all 256 hashes from the cache.
    const double repeat = best_of(5, [&] {
      const auto start = Clock::now();
      ok = ok && run_check(libraries, cache).from_cache == kLargeFiles;
      return seconds_since(start);
    });
    // 256 × 8 MiB / 2^30 = 2.0 GiB.
    const double gib = double(kLargeFiles * kLargeFileBytes) / double(1u << 30);
    std::printf("first check %.3f s (%.2f GiB/s), openssl dgst -sha256 %.3f s (%.2f GiB/s), repeat %.6f s\n", ours,
                gib / ours, reference, gib / reference, repeat);
    // openssl's time over ours. A value of 0.9 means our check took about 11% longer than openssl.
    std::printf("RATIO duplicates_hash_throughput %.2f target >= 0.9\n", reference / ours);
    // The repeat may take at most 1% of the first check's time.
    std::printf("RATIO duplicates_repeat_vs_first %.5f target <= 0.01\n", repeat / ours);
  }
  {
    ScannedLibrary library(small_root);
    const duplicates::LibraryList libraries = {library.shared};
    auto cache = std::make_shared<duplicates::HashCache>(fs::path(root) / "hash-cache-small.json");
    // This first check fills the cache with all 20,000 hashes; the timed repeats below then must
    // find every one cached.
    ok = ok && run_check(libraries, cache).hashed == kSmallFiles;
    uint64_t pass_millis = 0;
    const double repeat = best_of(7, [&] {
      const auto start = Clock::now();
      const duplicates::DuplicatesStats stats = run_check(libraries, cache);
      ok = ok && stats.from_cache == kSmallFiles;
      // Keeps the last run's own pass time, printed beside the measured wall time.
      pass_millis = stats.millis;
      return seconds_since(start);
    });
    const double walk = best_of(7, [&] { return stat_walk(small); });
    std::printf("captures %zu: repeat check %.4f s (last pass %llu ms), stat of every file %.4f s\n", kSmallFiles,
                repeat, static_cast<unsigned long long>(pass_millis), walk);
    std::printf("RATIO duplicates_repeat_vs_stat_walk %.2f target <= 1.0\n", repeat / walk);
  }

  // Setting GLIMBRA_BENCH_KEEP to any value keeps the temporary folder.
  if (std::getenv("GLIMBRA_BENCH_KEEP") == nullptr) fs::remove_all(root);
  // A wrong hashed or cached count fails the bench even though its times were printed.
  return ok ? 0 : 1;
}
