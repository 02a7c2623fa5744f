// An idle rules run: 20 switched-on rules over a scanned Glimbra folder of 50,000 captures, none of which any rule
// matches, so nothing is written or moved. Measured against one pass over the same snapshot that only reads each
// capture's metadata record, in paired, alternating rounds.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "collections/collections_store.h"
#include "library/library.h"
#include "library/library_handle.h"
#include "metadata/metadata_file.h"
#include "metadata/metadata_store.h"
#include "rules/rule_failures.h"
#include "rules/rules_run.h"
#include "rules/rules_store.h"

using namespace glimbra;
using namespace glimbra::rules;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int kProjects = 20;
constexpr int kPerProject = 2400;
constexpr int kLoose = 2000;  // 20 x 2,400 + 2,000 = 50,000 captures
constexpr int kRules = 20;
// An odd count makes the median one measured round: of nine values it takes index 4, the fifth.
constexpr int kRounds = 9;

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts a copy and takes the middle element; with an even count that is the upper of the two
// middle values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// For example, 3 gives "Project 03". The same names are used for the folders and for the
// MoveToProject targets, so each move rule names a project that exists.
std::string project_name(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "Project %02d", i);
  return name;
}

// O_EXCL makes this fail if the file already exists. It returns false if the 7-byte write or the
// close fails.
bool make_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  const bool written = ::write(fd, "capture", 7) == 7;
  return ::close(fd) == 0 && written;
}

// Conditions that none of the captures (1920x1080 PNG files of a few bytes from example.com pages, none of them a
// screenshot) meets, each as cheap or dear as it is in the program.
Condition unmet_condition(int i) {
  switch (i % 10) {
    case 0:
      return FormatIs{index::CaptureFormat::jpeg};
    case 1:
      return FormatIs{index::CaptureFormat::pdf};
    case 2:
      return ShapeIs{CaptureShape::portrait};
    case 3:
      return ShapeIs{CaptureShape::veryTall};
    case 4:
      // 5 MB is far above the 7 bytes of each file.
      return FileSizeGreaterThanMb{5};
    case 5:
      return SourceDomainEquals{"docs.example.org"};
    case 6:
      return SourceDomainContains{"dribbble"};
    case 7:
      return ShapeIs{CaptureShape::square};
    case 8:
      return IsScreenshot{};
    default:
      return SourceDomainEquals{"https://www.figma.com/files"};
  }
}

Action some_action(int i) {
  // Twenty rules over i % 4 give five of each action. AddToCollection names "c1", the collection
  // created in main.
  switch (i % 4) {
    case 0:
      return Favourite{};
    case 1:
      return AddTag{"Later"};
    case 2:
      return MoveToProject{project_name(i % kProjects), std::nullopt};
    default:
      return AddToCollection{"c1"};
  }
}

}  // namespace

int main() {
  // mkdtemp fills in the XXXXXX of this array in place.
  char pattern[] = "/tmp/glimbra-bench-rules-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path folder = pattern;
  // Captures live under Glimbra and the stores under data, so the scanned tree holds only capture
  // files.
  const fs::path glimbra = folder / "Glimbra";
  const fs::path data = folder / "data";
  fs::create_directories(data);
  for (int p = 0; p < kProjects; ++p) {
    const fs::path project = glimbra / project_name(p);
    fs::create_directories(project);
    for (int i = 0; i < kPerProject; ++i) {
      if (!make_file(project / ("shot-" + std::to_string(i) + ".png"))) return 1;
    }
  }
  for (int i = 0; i < kLoose; ++i) {
    if (!make_file(glimbra / ("loose-" + std::to_string(i) + ".png"))) return 1;
  }

  // The files are a few bytes each; the probe answers what a full-HD screenshot's header would say.
  library::LibraryOptions options;
  // Every file gets the same 1920×1080 answer, whatever its path or format.
  options.probe = [](const std::string&, index::CaptureFormat) {
    index::ProbeResult result;
    result.pixel_width = 1920;
    result.pixel_height = 1080;
    return result;
  };
  const auto scan_start = Clock::now();
  std::shared_ptr<library::LibraryHandle> handle = library::LibraryHandle::start(
      glimbra.string(), false, [](const library::LibraryEvent&) {}, options);
  // If the first scan does not finish within five minutes, the bench fails.
  if (!library::wait_for_scans(handle->library(), 1, std::chrono::minutes(5))) return 1;
  const double scan_ms = millis(Clock::now() - scan_start);
  // The runs and the passes read the first scan's snapshot; no rescan runs beside them.
  handle->stop();
  if (!library::wait_library_stopped(handle->library(), std::chrono::minutes(1))) return 1;
  const library::SnapshotPtr snapshot = library::current_index_snapshot(handle->library());
  // The scan must find exactly 20 × 2,400 + 2,000 = 50,000 captures.
  if (!snapshot || snapshot->captures.size() != kProjects * kPerProject + kLoose) {
    std::fprintf(stderr, "the scan found %zu captures\n", snapshot ? snapshot->captures.size() : 0);
    return 1;
  }

  // Every capture has a record, as in a library used for a while.
  CaptureRecords records;
  records.reserve(snapshot->captures.size());
  // n follows snapshot order, so every third capture is a favourite.
  int n = 0;
  for (const index::Capture& capture : snapshot->captures) {
    CaptureMetadata record;
    record.isFavorite = n % 3 == 0;
    record.tags = {"design"};
    record.sourceURL = "https://www.example.com/page/" + std::to_string(n);
    record.viewport = "1920x1080";
    records.emplace(capture.id, std::move(record));
    ++n;
  }
  // A nonzero result from the write ends the bench.
  if (write_metadata_store(data / "library-metadata.json", records, {})) return 1;
  MetadataStoreHandle metadata = open_metadata_store(data / "library-metadata.json");

  CollectionsStore collections(data / "collections.json");
  // Creates collection "c1", so the AddToCollection rules point at a collection that exists.
  if (edit_collections(collections, [](std::vector<Collection>& list) -> std::optional<CollectionError> {
        list.push_back(Collection{"c1", "Picks", "star", "blue", 0, {}});
        return std::nullopt;
      })) {
    return 1;
  }
  RulesStore store(data / "rules.json");
  if (change_rules(store, [](std::vector<Rule>& list) {
        for (int i = 0; i < kRules; ++i) {
          Rule rule;
          char id[40];
          // The id is "r" plus 32 hex digits; i = 0 gives "r" followed by 31 zeros and "1", 33
          // characters, which fits in the 40-byte buffer.
          std::snprintf(id, sizeof id, "r%032x", i + 1);
          rule.id = id;
          rule.name = "Rule " + std::to_string(i + 1);
          rule.isEnabled = true;
          rule.condition = unmet_condition(i);
          rule.action = some_action(i);
          list.push_back(std::move(rule));
        }
      })) {
    return 1;
  }

  RuleFailures failures;
  HeldBackMoves held_back;
  std::mutex run_lock;
  std::atomic<std::uint64_t> file_work{0};
  // Counts events emitted through the context's callback; the idle runs must leave it at zero.
  int events = 0;
  const RulesRunContext context{
      *metadata.store,
      collections,
      store,
      failures,
      held_back,
      {[&handle] { return handle; }, {}},
      run_lock,
      file_work,
      [] { return std::vector<std::string>{}; },
      [&events](const std::string&, const Json&) { ++events; },
      [](const Json&, std::uint32_t) {},
  };
  // The first run brings the move rules' project ids in step, and says so; the measured runs find nothing to change
  // and say nothing.
  apply_rules(context);
  // Clears the events of the first run so that only the measured runs are counted.
  events = 0;

  // Sums URL lengths so that the reads have a use, and the check after the rounds can prove they
  // happened.
  std::size_t read_bytes = 0;
  // Fetches the current snapshot, as a run does, then reads each capture's record once. The
  // snapshot fetch falls inside the timing.
  const auto reference_pass = [&] {
    const auto start = Clock::now();
    const library::SnapshotPtr current = library::current_index_snapshot(handle->library());
    for (const index::Capture& capture : current->captures) {
      const CaptureMetadata record = metadata_get(*metadata.store, capture.id);
      read_bytes += record.sourceURL.size();
    }
    return millis(Clock::now() - start);
  };
  bool idle = true;
  // Any applied count, any failure or any move clears `idle` for good.
  const auto idle_run = [&] {
    const auto start = Clock::now();
    const RulesRunResult result = apply_rules(context);
    const double elapsed = millis(Clock::now() - start);
    idle = idle && result.applied_counts.empty() && result.failures.empty() && !result.moved;
    return elapsed;
  };

  std::vector<double> runs, references, ratios;
  for (int round = 0; round < kRounds; ++round) {
    double run = 0, reference = 0;
    // The order flips each round, so neither side always runs second on warmer caches. Round 0
    // starts with the rules run.
    if (round % 2 == 0) {
      run = idle_run();
      reference = reference_pass();
    } else {
      reference = reference_pass();
      run = idle_run();
    }
    runs.push_back(run);
    references.push_back(reference);
    // The printed ratio is the median of these per-round ratios, not a ratio of the two medians.
    ratios.push_back(run / reference);
  }
  // Fails if a run changed anything, emitted an event, or the reference pass read nothing.
  if (!idle || events != 0 || read_bytes == 0) {
    std::fprintf(stderr, "a run that should find nothing to do changed something\n");
    return 1;
  }

  std::printf(
      "%zu captures, %d rules; first scan %.0f ms; idle run %.2f ms, metadata read pass %.2f ms (medians of %d "
      "alternating pairs)\n",
      snapshot->captures.size(), kRules, scan_ms, median(runs), median(references), kRounds);
  std::printf("RATIO rules_idle_run %.3f target <= 3\n", median(ratios));
  // Drops the library handle and the metadata store before their folder is deleted.
  handle.reset();
  metadata = {};
  fs::remove_all(folder);
  return 0;
}
