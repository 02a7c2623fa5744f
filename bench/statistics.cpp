// Recording statistics events into a full queue (500 entries; a quarter of the events are new and dropped)
// from 1, 4 and 8 threads, against the same
// number of appends to a mutex-protected vector; and the 99th-percentile latency of one recording while the
// queue is being saved, against the same figure with no save running.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analytics/analytics_state.h"
#include "analytics/day.h"
#include "analytics/recording.h"

using namespace glimbra;
using namespace glimbra::analytics;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int kRecordings = 800000;
constexpr int kLatencySamples = 200000;
constexpr std::int64_t kDays = 5;

double nanos(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

// Expands one immediately invoked lambda per alternative of ViewControl through the fold over the
// index pack; each lambda pushes one ViewChanged for every value named in that alternative's
// ValueSet, building the variant with std::in_place_index so the alternative is chosen by
// position, not by type deduction.
template <std::size_t... I>
void add_view_changes(std::vector<Event>& out, std::index_sequence<I...>) {
  (
      [&] {
        using Value = std::variant_alternative_t<I, ViewControl>;
        for (std::size_t m = 0; m < ValueSet<Value>::names.size(); ++m) {
          out.push_back(ViewChanged{ViewControl(std::in_place_index<I>, static_cast<Value>(m))});
        }
      }(),
      ...);
}

// A hundred different events of the kinds the page reports most, none of them a first meaningful use.
std::vector<Event> catalogue() {
  std::vector<Event> events;
  add_view_changes(events, std::make_index_sequence<std::variant_size_v<ViewControl>>());
  for (std::size_t i = 0; i < ValueSet<ScreenName>::names.size(); ++i) events.push_back(ScreenViewed{ScreenName(i)});
  for (std::size_t i = 0; i < ValueSet<OnboardingStep>::names.size(); ++i) {
    events.push_back(OnboardingProgressed{OnboardingStep(i)});
  }
  for (std::size_t i = 0; i < ValueSet<Language>::names.size(); ++i) events.push_back(SettingChanged{Language(i)});
  for (std::size_t i = 0; i < ValueSet<SearchSurface>::names.size(); ++i) {
    events.push_back(SearchPerformed{SearchSurface(i), SearchResults::None});
  }
  for (std::size_t i = 0; i < ValueSet<NoteAction>::names.size(); ++i) events.push_back(NoteChanged{NoteAction(i)});
  for (std::size_t i = 0; i < ValueSet<MetadataField>::names.size(); ++i) {
    events.push_back(MetadataChanged{MetadataField(i)});
  }
  for (std::size_t i = 0; i < ValueSet<OpenAction>::names.size(); ++i) events.push_back(CaptureOpened{OpenAction(i)});
  for (std::size_t i = 0; i < ValueSet<Method>::names.size(); ++i) {
    for (OrganiseAction action : {OrganiseAction::Renamed, OrganiseAction::Recycled, OrganiseAction::Unfavourited}) {
      events.push_back(CaptureOrganised{action, Method(i)});
    }
  }
  // Cut to kMaxQueueEntries / kDays so that kDays days of the catalogue fill the queue exactly;
  // fill checks the resulting entry count and exits if it is off.
  events.resize(kMaxQueueEntries / kDays);
  return events;
}

// Events that the full queue does not hold: each is dropped after a look at every entry.
std::vector<Event> newcomers() {
  std::vector<Event> events;
  for (std::size_t t = 0; t < ValueSet<ScanTrigger>::names.size(); ++t) {
    for (std::size_t d = 0; d < ValueSet<ScanDuration>::names.size(); ++d) {
      for (std::size_t c = 0; c < ValueSet<CountBucket>::names.size(); ++c) {
        events.push_back(LibraryScan{ScanTrigger(t), ScanDuration(d), CountBucket(c)});
      }
    }
  }
  return events;
}

struct Bench {
  std::shared_ptr<AnalyticsState> state;
  // Atomic because the clock lambda given to the analytics state reads it from every recording
  // thread while fill writes it.
  std::atomic<std::int64_t> now;
  std::vector<Event> events = catalogue();
  std::vector<Event> dropped = newcomers();

  // Three of four recordings count up one of today's entries, the fourth is new and dropped.
  const Event& event_at(int i) const {
    // The fourth of every four indices takes a newcomer, stepping through them in turn: i = 3
    // gives dropped[0], i = 7 gives dropped[1]. The rest step through the catalogue by seven, so
    // consecutive recordings touch scattered entries: i = 1 gives events[7].
    if (i % 4 == 3) return dropped[static_cast<std::size_t>(i / 4) % dropped.size()];
    return events[static_cast<std::size_t>(i * 7) % events.size()];
  }
};

// A queue holding the catalogue for each of five days, today's last: every recording today walks most of it.
void fill(Bench& bench, const fs::path& folder) {
  StatisticsSettings settings;
  settings.stats_notice_seen = true;
  settings.analytics_milestones = {Milestone::FirstMeaningfulUse};
  // Noon of the given day in seconds: its day number times 86400, plus 43200.
  const std::int64_t today = *days_from_civil(2026, 3, 7) * 86400 + 43200;
  // Starts kDays - 1 days back so the last day filled is today: days at today - 4, -3, -2, -1 and
  // 0 days. The loop leaves now one day past today, hence the reset after it.
  bench.now = today - (kDays - 1) * 86400;
  bench.state = open_analytics_state({.app_version = "1.0.1",
                                      .os = "linux",
                                      .service_address = "https://stats.example",
                                      .settings_path = folder / "settings.json",
                                      .queue_path = folder / "analytics-queue.json",
                                      .settings = settings,
                                      .clock = [&bench] { return bench.now.load(std::memory_order_relaxed); }});
  for (std::int64_t day = 0; day < kDays; ++day, bench.now += 86400) {
    for (const Event& event : bench.events) analytics_record_event(*bench.state, event, 1);
  }
  bench.now = today;
  // Any other count means the catalogue or the day spacing no longer fills the queue, and every
  // later figure would measure a different queue.
  if (bench.state->queue.entries.size() != kMaxQueueEntries) {
    std::fprintf(stderr, "queue holds %zu entries\n", bench.state->queue.entries.size());
    std::exit(1);
  }
}

// Each worker counts itself ready and spins on go; the clock starts only once all threads exist,
// so thread creation is left out of the time, while the joins are included.
template <class Work>
double run_threads(int threads, Work work) {
  std::vector<std::thread> workers;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      ++ready;
      while (!go) std::this_thread::yield();
      work(t);
    });
  }
  while (ready < threads) std::this_thread::yield();
  const auto start = Clock::now();
  go = true;
  for (auto& worker : workers) worker.join();
  return nanos(Clock::now() - start);
}

double record_time(Bench& bench, int threads) {
  // 800000 divides evenly by 1, 4 and 8, so the total is always kRecordings and the per-event
  // figure in main is exact.
  const int each = kRecordings / threads;
  return run_threads(threads, [&](int t) {
    for (int i = 0; i < each; ++i) {
      // Offsetting by the thread number starts each thread on a different event.
      analytics_record_event(*bench.state, bench.event_at(i + t), 1);
    }
  });
}

double append_time(int threads) {
  std::mutex mutex;
  std::vector<std::uint64_t> values;
  values.reserve(kRecordings);
  const int each = kRecordings / threads;
  return run_threads(threads, [&](int t) {
    for (int i = 0; i < each; ++i) {
      std::lock_guard lock(mutex);
      // i * 8 + t gives a distinct value per thread and step for up to eight threads; reserve
      // keeps reallocation out of the timed appends.
      values.push_back(static_cast<std::uint64_t>(i) * 8 + static_cast<std::uint64_t>(t));
    }
  });
}

// Takes the smallest of the rounds, the run least disturbed by other load.
double best_of(int rounds, auto measure) {
  double best = measure();
  for (int i = 1; i < rounds; ++i) best = std::min(best, measure());
  return best;
}

// Nanoseconds of each of kLatencySamples recordings made one after another.
std::vector<double> latencies(Bench& bench) {
  std::vector<double> samples;
  samples.reserve(kLatencySamples);
  for (int i = 0; i < kLatencySamples; ++i) {
    const Event& event = bench.event_at(i);
    const auto start = Clock::now();
    analytics_record_event(*bench.state, event, 1);
    samples.push_back(nanos(Clock::now() - start));
  }
  return samples;
}

// Index size * 99 / 100, e.g. 198000 of 200000 sorted samples; the vector must not be empty.
double p99(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() * 99 / 100];
}

}  // namespace

int main() {
  // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a string
  // literal.
  char pattern[] = "/tmp/glimbra-bench-statistics-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path folder = pattern;
  Bench bench;
  fill(bench, folder);

  for (int threads : {1, 4, 8}) {
    const double ours = best_of(3, [&] { return record_time(bench, threads); });
    const double reference = best_of(3, [&] { return append_time(threads); });
    std::printf("recording into a full queue, %d thread%s: %.0f ns per event; a locked vector append: %.0f ns\n",
                threads, threads == 1 ? "" : "s", ours / kRecordings, reference / kRecordings);
    std::printf("RATIO statistics_record_full_queue_%d_thread%s %.2f target <= 20\n", threads, threads == 1 ? "" : "s",
                ours / reference);
  }

  // A discarded warm-up pass, so the idle figure does not include first-touch costs.
  latencies(bench);
  const double idle = p99(latencies(bench));
  std::atomic<bool> saving{true};
  std::atomic<int> saves{0};
  // Marks the queue dirty under the state's mutex before every save, so each save_analytics_queue
  // call sees a queue that needs writing, and saves run back to back until stopped.
  std::thread saver([&] {
    while (saving) {
      {
        std::lock_guard lock(bench.state->mutex);
        bench.state->queue_dirty = true;
      }
      save_analytics_queue(*bench.state);
      ++saves;
    }
  });
  while (saves == 0) std::this_thread::yield();
  const double during = p99(latencies(bench));
  saving = false;
  saver.join();
  std::printf("p99 of one recording: %.0f ns with no save, %.0f ns while the queue is saved (%d saves)\n", idle, during,
              saves.load());
  std::printf("RATIO statistics_record_p99_during_save %.2f target <= 5\n", during / idle);

  // The error_code overload keeps a failed cleanup from throwing at the end of the run.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
