// Thumbnails of a mixed corpus of 200 captures in both sizes: our workers against libvips' vips_thumbnail (what
// vipsthumbnail runs), each side in its own fresh process, with the same number of parallel single-threaded jobs,
// in paired rounds that alternate which side goes first. Our memory counts the PDF helper processes too.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <vips/vips.h>

#include "decode/resize.h"
#include "platform/allocator.h"
#include "support/pdf_bytes.h"
#include "support/processes.h"
#include "thumbnails/cache_files.h"
#include "thumbnails/job_queue.h"
#include "thumbnails/render.h"

namespace {

namespace fs = std::filesystem;
using glimbra::thumbnails::ThumbnailSize;

// The order matters: run_vips maps an even job number to grid and an odd one to inspector.
constexpr ThumbnailSize kSizes[] = {ThumbnailSize::grid, ThumbnailSize::inspector};

// Screen-like content: flat panels, bars of "text" and a few soft gradients, so PNG sizes are realistic.
std::vector<uint8_t> screen_pixels(int w, int h, int bands, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(size_t(w) * h * bands);
  // Each channel of the panel colour falls between 192 and 255, giving a light background.
  const uint8_t panel[3] = {uint8_t(rng() % 64 + 192), uint8_t(rng() % 64 + 192), uint8_t(rng() % 64 + 192)};
  for (int y = 0; y < h; ++y) {
    // Rows come in bands of 14. In every third band none of the rows are text: y=0..13 is blank
    // and y=14..22 is text.
    const bool text_row = (y / 14) % 3 != 0 && (y % 14) < 9;
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * bands];
      const bool sidebar = x < w / 6;
      // The (x/60)%5 term leaves a gap every 300 px, so the glyphs form words in columns. The
      // sidebar (x < w/6, or 320 for 1920) carries no text.
      const bool glyph = text_row && !sidebar && ((x * 7 + y * 3 + (x / 9) * 13) % 11) < 5 && (x / 60) % 5 != 4;
      for (int c = 0; c < 3; ++c) {
        uint8_t v = sidebar ? uint8_t(40 + c * 10) : panel[c];
        // The top 60 rows are a horizontal gradient title bar, but glyphs drawn after it can still
        // overwrite it.
        if (y < 60) v = uint8_t(90 + (x * 60) / w + c * 20);
        if (glyph) v = uint8_t(30 + (rng() % 20));
        p[c] = v;
      }
      // Alpha is always opaque, so run_vips finds no transparency in the RGBA captures and saves
      // them as JPEG.
      if (bands == 4) p[3] = 255;
    }
  }
  return px;
}

// Photo-like content: smooth colour fields with grain, as a camera JPEG.
std::vector<uint8_t> photo_pixels(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(size_t(w) * h * 3);
  // fx ranges over 0.002 to 0.0047 and fy over 0.003 to 0.0048, which sets how wide the colour
  // waves are. The grain adds -8 to 8 per pixel, clamped to 0..255.
  const double fx = 0.002 + (rng() % 10) * 0.0003, fy = 0.003 + (rng() % 10) * 0.0002;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 3];
      const int grain = int(rng() % 17) - 8;
      p[0] = uint8_t(std::clamp(int(128 + 100 * std::sin(x * fx) * std::cos(y * fy)) + grain, 0, 255));
      p[1] = uint8_t(std::clamp(int(128 + 90 * std::sin((x + y) * fx * 0.7)) + grain, 0, 255));
      p[2] = uint8_t(std::clamp(int(120 + 80 * std::cos(y * fy * 1.3)) + grain, 0, 255));
    }
  }
  return px;
}

bool save(const std::vector<uint8_t>& px, int w, int h, int bands, const fs::path& path, bool progressive) {
  // libvips wraps `px` without copying it, so `px` must outlive the image. It does, because the
  // image is released before the function returns.
  VipsImage* image = vips_image_new_from_memory(px.data(), px.size(), w, h, bands, VIPS_FORMAT_UCHAR);
  if (image == nullptr) return false;
  int rc;
  if (path.extension() == ".png") {
    rc = vips_pngsave(image, path.c_str(), "compression", 6, nullptr);
  } else {
    rc = vips_jpegsave(image, path.c_str(), "Q", 90, "interlace", progressive ? TRUE : FALSE, nullptr);
  }
  g_object_unref(image);
  return rc == 0;
}

// A document page of many filled rectangles: lines of "words" in shades of grey, a heading bar and a figure.
std::string document_pdf(unsigned seed, int rotate) {
  std::mt19937 rng(seed);
  std::string content = "0.2 0.3 0.6 rg 50 770 495 30 re f\n";
  for (int line = 0; line < 60; ++line) {
    // The 60 lines run downward from y=740 in steps of 11.5 and end at 61.5, above the figure at
    // y=80..200.
    const double y = 740 - line * 11.5;
    double x = 50;
    while (x < 520) {
      const double word = 8 + rng() % 40;
      content += "0." + std::to_string(rng() % 4) + " g " + std::to_string(x) + " " + std::to_string(y) + " " +
                 std::to_string(std::min(word, 545 - x)) + " 7 re f\n";
      x += word + 4;
    }
  }
  content += "0.9 0.4 0.1 rg 300 80 200 120 re f 0.1 0.6 0.3 rg 320 100 60 60 re f\n";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Rotate " + std::to_string(rotate) +
          " /Contents 4 0 R /Resources << >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  return glimbra::testing::pdf_from_objects(objects);
}

// 200 captures: 50 PNG 1920x1080, 40 RGBA PNG 2880x1800, 40 baseline and 30 progressive JPEG 4000x3000,
// 25 tall PNG pages 1440x9000, 15 PDFs. Each kind has four variants written under several names.
bool make_corpus(const fs::path& dir) {
  struct Kind {
    const char* name;
    int count, w, h, bands;
    const char* ext;
    bool photo, progressive;
  };
  const Kind kinds[] = {{"fhd", 50, 1920, 1080, 3, ".png", false, false},
                        {"retina", 40, 2880, 1800, 4, ".png", false, false},
                        {"photo", 40, 4000, 3000, 3, ".jpg", true, false},
                        {"progressive", 30, 4000, 3000, 3, ".jpg", true, true},
                        {"page", 25, 1440, 9000, 3, ".png", false, false}};
  for (const Kind& k : kinds) {
    for (int v = 0; v < 4; ++v) {
      const auto px =
          k.photo ? photo_pixels(k.w, k.h, unsigned(v + 1)) : screen_pixels(k.w, k.h, k.bands, unsigned(v + 1));
      const fs::path first = dir / (std::string(k.name) + "-v" + std::to_string(v) + k.ext);
      if (!save(px, k.w, k.h, k.bands, first, k.progressive)) return false;
      // Indices 0..3 are the "-vN" originals and 4..count-1 are copies. For fhd (count 50), v=0
      // copies to 4,8,…,48, which is 13 files with its original. The four variants make exactly 50
      // files.
      for (int i = 4 + v; i < k.count; i += 4) {
        fs::copy_file(first, dir / (std::string(k.name) + "-" + std::to_string(i) + k.ext));
      }
    }
  }
  // Every fifth PDF (4, 9, 14) has /Rotate 90, which exercises rotated pages.
  for (int i = 0; i < 15; ++i) {
    std::ofstream(dir / ("doc-" + std::to_string(i) + ".pdf"), std::ios::binary)
        << document_pdf(unsigned(i), i % 5 == 4 ? 90 : 0);
  }
  return true;
}

std::vector<fs::path> corpus_files(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  // Sorting gives both child processes the same order, so index i names the same file in run_ours
  // (id "c<i>") and in run_vips (job/2).
  std::sort(files.begin(), files.end());
  return files;
}

long status_field_kib(const fs::path& status, const char* key) {
  std::ifstream in(status);
  for (std::string line; std::getline(in, line);) {
    // strtol skips the spaces after the key and stops at " kB". A missing key or an unreadable
    // file gives 0.
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
  }
  return 0;
}

// The peak resident memory of our child processes (the PDF helpers), added up: they may peak at different times,
// so this never counts less than they held together.
long helpers_peak_kib() {
  long total = 0;
  for (pid_t child : glimbra::bench::child_processes()) {
    total += status_field_kib(fs::path("/proc") / std::to_string(child) / "status", "VmHWM:");
  }
  return total;
}

// Both sides run this same number of parallel jobs, derived from the hardware thread count.
unsigned parallel_jobs() { return glimbra::thumbnails::thumbnail_worker_count(std::thread::hardware_concurrency()); }

int run_ours(const fs::path& corpus, const fs::path& out) {
  glimbra::platform::limit_allocator_arenas();  // as the program's main does
  const auto files = corpus_files(corpus);
  auto state = std::make_shared<glimbra::thumbnails::ThumbnailState>(out);
  auto queue = glimbra::thumbnails::start_thumbnail_workers(parallel_jobs());
  std::mutex m;
  std::condition_variable done;
  // Two jobs per file, one per size, so 200 files give 400 jobs.
  size_t left = files.size() * 2;
  uint64_t bytes = 0;
  int failed = 0;
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < files.size(); ++i) {
    std::string id = std::to_string(i);
    id.insert(0, 1, 'c');
    glimbra::thumbnails::ThumbnailSource capture{
        id, files[i], files[i].extension() == ".pdf" ? "pdf" : "image", 1, fs::file_size(files[i]), false};
    for (ThumbnailSize size : kSizes) {
      // The job holds references to m, left, bytes, failed, state and corpus. These stay valid
      // only because this function blocks below until `left` reaches 0.
      glimbra::thumbnails::push_thumbnail_job(*queue, [&, capture, size] {
        auto thumbnail = glimbra::thumbnails::render_thumbnail(*state, capture, corpus, size);
        std::lock_guard lock(m);
        if (thumbnail) {
          bytes += thumbnail->bytes.size();
        } else {
          ++failed;
        }
        // The job notifies while still holding `m`, so the waiter cannot miss the last decrement.
        if (--left == 0) done.notify_one();
      });
    }
  }
  std::unique_lock lock(m);
  done.wait(lock, [&] { return left == 0; });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The four fields match run_side's "%lf %llu %d %ld". The helper peak is read now, while the PDF
  // helpers are still this process's children.
  std::printf("%.6f %llu %d %ld\n", seconds, static_cast<unsigned long long>(bytes), failed, helpers_peak_kib());
  std::fflush(stdout);
  std::_Exit(0);  // the workers never end
}

int run_vips(const char* argv0, const fs::path& corpus, const fs::path& out) {
  if (VIPS_INIT(argv0) != 0) return 1;
  // One libvips thread per job matches our single-threaded workers. The disabled operation cache
  // stops a second request for the same file from reusing earlier work.
  vips_concurrency_set(1);
  vips_cache_set_max(0);
  fs::create_directories(out);
  const auto files = corpus_files(corpus);
  std::atomic<size_t> next{0};
  std::atomic<uint64_t> bytes{0};
  std::atomic<int> failed{0};
  const auto start = std::chrono::steady_clock::now();
  auto work = [&] {
    // Threads take job numbers from a shared counter until all 400 are claimed. For example, job 7
    // is file 3 at the inspector size.
    for (size_t job; (job = next.fetch_add(1)) < files.size() * 2;) {
      const fs::path& file = files[job / 2];
      const ThumbnailSize size = kSizes[job % 2];
      const int target = int(glimbra::thumbnails::target_width(size));
      VipsImage *thumb = nullptr, *top = nullptr, *held = nullptr;
      bool ok =
          vips_thumbnail(file.c_str(), &thumb, target, "height", VIPS_MAX_COORD, "size", VIPS_SIZE_DOWN, nullptr) == 0;
      if (ok) {
        // Only the top is kept: at most crop_rows for this width and ratio, and never more than
        // the thumbnail's height.
        const int rows = int(std::min<uint32_t>(
            uint32_t(thumb->Ysize),
            glimbra::decode::crop_rows(uint32_t(thumb->Xsize), glimbra::thumbnails::crop_ratio(size))));
        ok = vips_crop(thumb, &top, 0, 0, thumb->Xsize, rows, nullptr) == 0 &&
             (held = vips_image_copy_memory(top)) != nullptr;
      }
      if (ok) {
        bool transparent = false;
        if (vips_image_hasalpha(held)) {
          VipsImage* alpha = nullptr;
          double least = 255;
          // An image counts as transparent only when its alpha band has a value below 255.
          // Otherwise it is saved as JPEG like an opaque one.
          if (vips_extract_band(held, &alpha, held->Bands - 1, nullptr) == 0 && vips_min(alpha, &least, nullptr) == 0) {
            transparent = least < 255;
          }
          if (alpha) g_object_unref(alpha);
        }
        const fs::path target_path =
            out / (file.filename().string() + (job % 2 ? "-inspector" : "-grid") + (transparent ? ".png" : ".jpg"));
        if (transparent) {
          ok = vips_pngsave(held, target_path.c_str(), "compression", 1, "filter", VIPS_FOREIGN_PNG_FILTER_ALL, "strip",
                            TRUE, nullptr) == 0;
        } else {
          ok = vips_jpegsave(held, target_path.c_str(), "Q", 85, "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF, "strip",
                             TRUE, nullptr) == 0;
        }
        // Bytes are counted from the file on disk, which includes container overhead, just as our
        // side counts its stored bytes.
        if (ok) bytes += fs::file_size(target_path);
      }
      for (VipsImage* image : {thumb, top, held}) {
        if (image) g_object_unref(image);
      }
      if (!ok) ++failed;
      // The error buffer and this thread's libvips state are cleared after every job, so neither
      // builds up across the 400 jobs.
      vips_error_clear();
      vips_thread_shutdown();
    }
  };
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < parallel_jobs(); ++i) threads.emplace_back(work);
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The last field is 0 because this side starts no helper processes.
  std::printf("%.6f %llu %d 0\n", seconds, static_cast<unsigned long long>(bytes.load()), failed.load());
  std::fflush(stdout);
  std::_Exit(0);  // libvips' own shutdown at exit is not what is measured, and it is not always clean
}

struct Side {
  double seconds = 0;
  long peak_kib = 0;  // the process and its helpers
  uint64_t bytes = 0;
  int failed = 0;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  // With an even count, the two middle values are averaged: {1,2,3,4} gives 2.5. With kRounds = 5
  // the count is always odd.
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs one side in a fresh process; its peak resident memory is the child's own ru_maxrss.
bool run_side(const char* flag, const fs::path& corpus, const fs::path& out, Side& side) {
  rusage usage{};
  // The child receives argc 4 with `flag` first, so main sends it straight to run_ours or
  // run_vips.
  const std::optional<std::string> text = glimbra::bench::run_self({flag, corpus.string(), out.string()}, &usage);
  double seconds = 0;
  unsigned long long bytes = 0;
  int failed = 0;
  long helpers_kib = 0;
  // A child that failed, or printed fewer than four fields, leaves `side` untouched and returns
  // false.
  if (!text || std::sscanf(text->c_str(), "%lf %llu %d %ld", &seconds, &bytes, &failed, &helpers_kib) != 4) {
    return false;
  }
  side.seconds = seconds;
  // On Linux, ru_maxrss is in KiB, the same unit as VmHWM, so the two can be added.
  side.peak_kib = usage.ru_maxrss + helpers_kib;
  side.bytes = bytes;
  side.failed = failed;
  return true;
}

// Seconds per stored thumbnail of `count` new captures in a cache already holding `filled` files of others, with
// its index made first, as the workers make it when they start.
double store_seconds(const fs::path& folder, unsigned filled, unsigned count, unsigned round) {
  // Each call starts from an empty folder, so files from earlier rounds never count towards
  // `filled`.
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string bytes(24 * 1024, 'x');
  char name[64];
  for (unsigned i = 0; i < filled; ++i) {
    // Filler entries are one byte each and alternate grid and inspector. Only their names and
    // count matter to the index.
    std::snprintf(name, sizeof name, "p%016x-1700000000000-24576-%s", i, i % 2 ? "inspector" : "grid");
    std::ofstream(folder / name, std::ios::binary) << "x";
  }
  glimbra::thumbnails::ThumbnailState state(folder);
  // The index is built before the clock starts, so the timing covers only the stores.
  glimbra::thumbnails::index_thumbnail_cache(state);
  const auto start = std::chrono::steady_clock::now();
  for (unsigned i = 0; i < count; ++i) {
    // The name is "n", then 7 hex digits of round and 8 of i. Round 2, i 10 gives
    // "n00000020000000a", unique across rounds.
    std::snprintf(name, sizeof name, "n%07x%08x", round, i);
    glimbra::thumbnails::store_thumbnail(state, {name, {}, "png", 1700000000000, bytes.size(), false},
                                         ThumbnailSize::grid, bytes);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / count;
}

}  // namespace

int main(int argc, char** argv) {
  // These are the child invocations made by run_side. Any other argument list runs the whole
  // benchmark.
  if (argc == 4 && std::strcmp(argv[1], "--ours") == 0) return run_ours(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "--vips") == 0) return run_vips(argv[0], argv[2], argv[3]);
  char pattern[] = "/tmp/glimbra-bench-thumbs-XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  const fs::path corpus = root / "corpus";
  fs::create_directories(corpus);
  // libvips must be initialised here because make_corpus saves through it.
  if (VIPS_INIT(argv[0]) != 0 || !make_corpus(corpus)) {
    std::fprintf(stderr, "could not make the corpus\n");
    return 1;
  }
  constexpr int kRounds = 5;
  std::vector<double> times, memories, outputs;
  Side ours, vips;
  bool ok = true;
  for (int round = 0; round < kRounds && ok; ++round) {
    const std::string r = std::to_string(round);
    const auto run_ours = [&] { return run_side("--ours", corpus, root / ("ours-" + r), ours); };
    const auto run_vips = [&] { return run_side("--vips", corpus, root / ("vips-" + r), vips); };
    // Even rounds run libvips first and odd rounds run ours first, so over five rounds libvips
    // leads three times. Each round writes to fresh output folders.
    ok = round % 2 == 0 ? run_vips() && run_ours() : run_ours() && run_vips();
    // Every file of the corpus has a thumbnail; one a side did not make (a PDF helper missing beside the
    // benchmark, say) is time it did not spend, and the figures would flatter it.
    ok = ok && ours.failed == 0 && vips.failed == 0;
    // Each ratio is ours over libvips, so a value below 1 means ours used less time, memory or
    // output.
    times.push_back(ours.seconds / vips.seconds);
    memories.push_back(double(ours.peak_kib) / double(vips.peak_kib));
    outputs.push_back(double(ours.bytes) / double(vips.bytes));
  }
  // Storing into a full cache against an empty one.
  constexpr unsigned kFilled = 50'000;
  constexpr unsigned kStores = 2'000;
  std::vector<double> store_ratios;
  double full_store = 0, empty_store = 0;
  for (unsigned round = 0; round < kRounds && ok; ++round) {
    const auto full = [&] { full_store = store_seconds(root / "cache-full", kFilled, kStores, round); };
    const auto empty = [&] { empty_store = store_seconds(root / "cache-empty", 0, kStores, round); };
    if (round % 2 == 0) {
      // The same alternation applies here, so neither cache state always runs on a warmer disk.
      full(), empty();
    } else {
      empty(), full();
    }
    // A ratio of 1 means a full cache stores as fast as an empty one.
    store_ratios.push_back(full_store / empty_store);
  }
  // The temporary tree is removed even on failure, before any report.
  fs::remove_all(root);
  if (!ok) {
    std::fprintf(stderr, "a side failed or made fewer thumbnails than the corpus holds (ours %d, libvips %d missing)\n",
                 ours.failed, vips.failed);
    return 1;
  }
  // `ours` and `vips` are overwritten every round, so the detail lines show the last pair, while
  // the RATIO lines give medians over all rounds.
  std::printf(
      "corpus: 200 captures x 2 sizes, %u parallel jobs per side; medians of %d alternating pairs; last pair:\n",
      parallel_jobs(), kRounds);
  std::printf("ours:   %.3f s, peak %.1f MiB with the PDF helpers, %llu bytes, %d without thumbnail\n", ours.seconds,
              ours.peak_kib / 1024.0, static_cast<unsigned long long>(ours.bytes), ours.failed);
  std::printf("libvips: %.3f s, peak %.1f MiB, %llu bytes, %d without thumbnail\n", vips.seconds,
              vips.peak_kib / 1024.0, static_cast<unsigned long long>(vips.bytes), vips.failed);
  std::printf("store: %.1f us per new thumbnail with %u files in the cache, %.1f us with none\n", full_store * 1e6,
              kFilled, empty_store * 1e6);
  std::printf("RATIO thumbs_time %.3f target < 0.5\n", median(times));
  std::printf("RATIO thumbs_peak_memory %.3f target <= 1.0\n", median(memories));
  std::printf("RATIO thumbs_output_bytes %.3f target <= 1.1\n", median(outputs));
  std::printf("RATIO thumbs_store_full_cache %.3f target <= 1.2\n", median(store_ratios));
  return 0;
}
