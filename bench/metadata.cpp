// Loading, listing and saving 100,000 capture records: the load and the start-up against parsing the same bytes
// with nlohmann's own reader, metadata_all against serialising the same records with it, the save against writing
// the same bytes with one write and one fsync into a fresh file (the freeing of the replaced file, which the
// saver does after the save, kept out of both). The latency of metadata_set as the page sees it, through the
// program, is measured by bench/page_program.mjs.
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "metadata/metadata_commands.h"
#include "metadata/metadata_file.h"
#include "metadata/metadata_store.h"
#include "platform/allocator.h"
#include "platform/atomic_write.h"
#include "platform/memory_facts.h"

using namespace glimbra;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 100000;
constexpr int kRounds = 7;

// A prefix followed by a number.
std::string numbered(const char* prefix, long long number) {
  std::string text = prefix;
  text += std::to_string(number);
  return text;
}

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

CaptureMetadata sample_record(int i) {
  CaptureMetadata record;
  record.isFavorite = i % 3 == 0;
  record.tags = {"design", numbered("tag", i % 50)};
  if (i % 4 == 0) record.notes = numbered("A note about capture number ", i);
  record.sourceURL = numbered("https://example.com/page/", i);
  record.viewport = "1440x900";
  if (i % 2 == 0) record.kind = CaptureKind::Desktop;
  record.lastViewedAt = 1767225600000 + i;
  if (i % 5 == 0) record.appliedRuleIDs = {numbered("r", i % 7)};
  return record;
}

std::string capture_id(int i) { return numbered("f", 1000000000 + i) + "0123456789abcdef0123456789abcdef"; }

// The reference: the same bytes with one write and one fsync into a file that did not exist before.
double fresh_write_and_fsync(const fs::path& path, const std::string& bytes) {
  ::unlink(path.c_str());
  const auto start = Clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0) {
    std::perror("reference write");
    std::exit(1);
  }
  ::close(fd);
  return millis(Clock::now() - start);
}

// Waits until the saver has freed the file that a save replaced.
void wait_until_replaced_file_freed(const fs::path& path) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (fs::exists(platform::replaced_copy_path(path))) {
    if (Clock::now() > deadline) {
      std::fprintf(stderr, "the replaced file was never freed\n");
      std::exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

int main() {
  glimbra::platform::limit_allocator_arenas();  // as the program's main does
  char pattern[] = "/tmp/glimbra-bench-metadata-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path folder = pattern;
  const fs::path path = folder / "library-metadata.json";

  CaptureRecords captures;
  captures.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) captures.emplace(capture_id(i), sample_record(i));
  ProjectLooks projects;
  for (int i = 0; i < 20; ++i) projects.emplace(numbered("p", i), ProjectAppearance{"star", "blue"});
  const std::string bytes = metadata_store_text(captures, projects);

  // Loading the file, as start-up does, against parsing its bytes into a plain nlohmann value.
  if (write_metadata_store(path, captures, projects)) return 1;
  std::vector<double> plain_parses;
  std::vector<double> loads;
  for (int round = 0; round < 5; ++round) {
    auto start = Clock::now();
    const nlohmann::json parsed = nlohmann::json::parse(bytes);
    plain_parses.push_back(millis(Clock::now() - start));
    if (parsed.size() != 3) return 1;
    start = Clock::now();
    auto loaded = load_metadata_store(path);
    loads.push_back(millis(Clock::now() - start));
    const auto* maps = std::get_if<MetadataMaps>(&loaded);
    if (maps == nullptr || maps->captures.size() != captures.size()) return 1;
  }
  const double plain_parse_ms = median(plain_parses);
  const double load_ms = median(loads);

  // What the loaded records hold against what the plain parse holds, freed memory handed back before each.
  ::malloc_trim(0);
  uint64_t before = platform::resident_bytes(::getpid()).value_or(0);
  uint64_t plain_held = 0, loaded_held = 0;
  {
    const nlohmann::json parsed = nlohmann::json::parse(bytes);
    plain_held = platform::resident_bytes(::getpid()).value_or(0) - before;
  }
  ::malloc_trim(0);
  before = platform::resident_bytes(::getpid()).value_or(0);
  {
    const auto loaded = load_metadata_store(path);
    ::malloc_trim(0);
    loaded_held = platform::resident_bytes(::getpid()).value_or(0) - before;
  }

  // Laying out every record, as the saver does once when it starts.
  const auto cold_start = Clock::now();
  if (write_metadata_store(path, captures, projects)) return 1;
  const double cold_ms = millis(Clock::now() - cold_start);

  // Start-up: opening the store (the load and the saver thread) until a first command is answered.
  const auto open_start = Clock::now();
  MetadataStoreHandle handle = open_metadata_store(path);
  MetadataStore& store = *handle.store;
  if (!metadata_get(store, capture_id(3)).isFavorite) return 1;
  const double open_ms = millis(Clock::now() - open_start);

  // metadata_all against laying out the same records as a plain nlohmann object and dumping it.
  std::vector<double> plain_dumps;
  std::vector<double> alls;
  for (int round = 0; round < 5; ++round) {
    auto start = Clock::now();
    nlohmann::json plain = nlohmann::json::object();
    for (const auto& [id, record] : captures) {
      nlohmann::json fields = {{"isFavorite", record.isFavorite},
                               {"tags", record.tags},
                               {"notes", record.notes},
                               {"sourceURL", record.sourceURL},
                               {"viewport", record.viewport}};
      if (record.kind) fields["kind"] = serialize_capture_kind(*record.kind);
      if (record.lastViewedAt) fields["lastViewedAt"] = *record.lastViewedAt;
      if (!record.appliedRuleIDs.empty()) fields["appliedRuleIDs"] = record.appliedRuleIDs;
      plain[id] = std::move(fields);
    }
    const std::string plain_text = plain.dump();
    plain_dumps.push_back(millis(Clock::now() - start));
    start = Clock::now();
    const CommandResult all = metadata_all(store);
    const std::string reply = all.value.dump(-1, ' ', false, Json::error_handler_t::replace);
    alls.push_back(millis(Clock::now() - start));
    if (reply.size() < plain_text.size() / 2) return 1;
  }
  const double plain_dump_ms = median(plain_dumps);
  const double all_ms = median(alls);

  // Paired, alternating rounds of a save after one change (the work of every save: lay out what changed, write,
  // fsync, rename) and the reference write. Each side starts on a quiet file system: the other side's leftovers
  // (the reference file, the file the save replaced, which the saver frees after the save) removed and everything
  // written out, so neither pays for what the other left behind.
  const auto settle = [&] {
    wait_until_replaced_file_freed(path);
    ::unlink((folder / "reference.json").c_str());
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
      ::syncfs(fd);
      ::close(fd);
    }
  };
  std::vector<double> saves, references, ratios;
  for (int round = 0; round < kRounds; ++round) {
    double reference = 0;
    const auto measure_reference = [&] {
      settle();
      reference = fresh_write_and_fsync(folder / "reference.json", bytes);
    };
    if (round % 2 == 1) measure_reference();
    CaptureMetadata changed = sample_record(round);
    changed.viewport = numbered("save ", round);
    metadata_set_one(store, capture_id(round), changed);
    settle();
    const auto start = Clock::now();
    flush_metadata_if_dirty(store);
    const double save = millis(Clock::now() - start);
    if (round % 2 == 0) measure_reference();
    saves.push_back(save);
    references.push_back(reference);
    ratios.push_back(save / reference);
  }

  release_metadata_saver(handle);

  std::printf(
      "file %.1f MiB; fresh write+fsync %.2f ms; save after a change %.2f ms (medians of %d alternating pairs; "
      "laying out every record: %.2f ms)\n",
      static_cast<double>(bytes.size()) / (1 << 20), median(references), median(saves), kRounds, cold_ms);
  std::printf(
      "load %.2f ms, plain parse %.2f ms, open until the first answer %.2f ms; metadata_all %.2f ms, plain "
      "serialisation %.2f ms\n",
      load_ms, plain_parse_ms, open_ms, all_ms, plain_dump_ms);
  std::printf("RATIO metadata_load %.3f target <= 3\n", load_ms / plain_parse_ms);
  std::printf("loaded records hold %.1f MiB, the plain parse %.1f MiB\n", double(loaded_held) / (1 << 20),
              double(plain_held) / (1 << 20));
  std::printf("RATIO metadata_open %.3f target <= 3\n", open_ms / plain_parse_ms);
  std::printf("RATIO metadata_load_memory %.3f target <= 1\n", double(loaded_held) / double(plain_held));
  std::printf("RATIO metadata_all %.3f target <= 3\n", all_ms / plain_dump_ms);
  std::printf("RATIO metadata_save %.3f target <= 1.5\n", median(ratios));
  fs::remove_all(folder);
  return 0;
}
