// Scan speed and memory on a generated mixed library of 20,000 captures (PNG of 1-200 KB, 4000x3000 camera JPEGs,
// PDFs of 1-3 pages, a few files that are not captures), each figure from paired, alternating repetitions:
// - a first scan in a fresh process (PDF helper start-up included), cold and warm, against a reader of the first
//   64 KiB of every file on as many threads as the scan probes with;
// - the full rescan of `library_rescan` (every file probed again) and the quick rescan (probes reused) against
//   `find -printf '%s %T@\n'`;
// - the same files with 90% of them in one project against the spread layout;
// - the peak resident memory after 20 full rescans against after the first scan.
// The processor time of the warm first scan and of the reader is printed beside them.
// The library is generated once beside the benchmark executable and kept for later runs.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "library/library.h"
#include "platform/allocator.h"
#include "support/pdf_bytes.h"
#include "support/processes.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCaptures = 20'000;
constexpr int kProjects = 50;
constexpr int kPairs = 5;
constexpr int kRescansForMemory = 20;
constexpr const char* kFixtureVersion = "mixed-v2";

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- The fixture ----

void put_be32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
  put_be32(out, static_cast<uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  put_be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

void put_noise(std::mt19937_64& rng, std::string& out, size_t n) {
  const size_t at = out.size();
  out.resize(at + n);
  for (size_t i = 0; i < n; i += 8) {
    const uint64_t v = rng();
    std::memcpy(out.data() + at + i, &v, std::min<size_t>(8, n - i));
  }
}

// Log-uniform between lo and hi.
size_t spread_size(std::mt19937_64& rng, double lo, double hi) {
  std::uniform_real_distribution<double> d(std::log(lo), std::log(hi));
  return static_cast<size_t>(std::exp(d(rng)));
}

std::string details(int i) {
  return R"({"schema":"glimbra-capture-metadata","version":1,"capturedAt":"2024-05-01T10:20:30Z",)"
         R"("pageUrl":"https://example.com/page/)" +
         std::to_string(i) +
         R"(","hostname":"example.com","viewport":{"width":1920,"height":1080},"capture":{"type":"visible"}})";
}

// A screenshot-like PNG of `bytes` in all: sRGB and pHYs, capture details in one of ten, image data in 64 KiB chunks.
std::string png(std::mt19937_64& rng, int i, size_t bytes) {
  static const uint32_t sizes[][2] = {{1920, 1080}, {2880, 1800}, {1170, 2532}, {1440, 9000}, {800, 600}};
  const auto& wh = sizes[i % 5];
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  put_be32(ihdr, wh[0]);
  put_be32(ihdr, wh[1]);
  ihdr += std::string(i % 4 == 1 ? "\x08\x06\x00\x00\x00" : "\x08\x02\x00\x00\x00", 5);
  put_chunk(out, "IHDR", ihdr);
  put_chunk(out, "sRGB", std::string(1, '\0'));
  put_chunk(out, "pHYs", std::string("\x00\x00\x16\x25\x00\x00\x16\x25\x01", 9));
  if (i % 10 == 3) put_chunk(out, "tEXt", std::string("glimbra.metadata") + '\0' + details(i));
  while (out.size() + 12 < bytes) {
    std::string data;
    put_noise(rng, data, std::min<size_t>(65536, bytes - out.size() - 12));
    put_chunk(out, "IDAT", data);
  }
  put_chunk(out, "IEND", "");
  return out;
}

void put_le16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put_le32(std::string& out, uint32_t v) {
  put_le16(out, static_cast<uint16_t>(v & 0xFFFF));
  put_le16(out, static_cast<uint16_t>(v >> 16));
}

void put_entry(std::string& out, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  put_le16(out, tag);
  put_le16(out, type);
  put_le32(out, count);
  put_le32(out, value);
}

// A camera JPEG: JFIF, an Exif segment with orientation, an optional UserComment and a 12-24 KiB preview, tables,
// a 4000x3000 frame and `bytes` of scan data.
std::string jpeg(std::mt19937_64& rng, int i, size_t bytes) {
  const std::string comment = i % 10 == 3 ? std::string("ASCII\0\0\0", 8) + details(i) : std::string();
  std::string tiff = "II*";
  tiff.push_back('\0');
  put_le32(tiff, 8);
  put_le16(tiff, 2);  // IFD0: orientation, Exif IFD pointer
  put_entry(tiff, 0x0112, 3, 1, i % 7 == 0 ? 6 : 1);
  put_entry(tiff, 0x8769, 4, 1, 8 + 2 + 2 * 12 + 4);
  put_le32(tiff, 0);
  const uint32_t exif_ifd_size = 2 + 12 + 4;
  put_le16(tiff, 1);  // Exif IFD: UserComment (maybe empty)
  put_entry(tiff, 0x9286, 7, static_cast<uint32_t>(comment.size()), 8 + 2 + 2 * 12 + 4 + exif_ifd_size);
  put_le32(tiff, 0);
  tiff += comment;
  put_noise(rng, tiff, 12 * 1024 + rng() % (12 * 1024));  // the camera's preview image
  std::string out("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
  const std::string exif = std::string("Exif\0\0", 6) + tiff;
  out += "\xFF\xE1";
  out.push_back(static_cast<char>((exif.size() + 2) >> 8));
  out.push_back(static_cast<char>((exif.size() + 2) & 0xFF));
  out += exif;
  out += std::string("\xFF\xDB\x00\x43\x00", 5);
  put_noise(rng, out, 64);
  out += std::string("\xFF\xC0\x00\x11\x08\x0B\xB8\x0F\xA0\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 19);
  out += std::string("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14);
  if (out.size() + 2 < bytes) put_noise(rng, out, bytes - out.size() - 2);
  out += "\xFF\xD9";
  return out;
}

// A document of 1-3 pages of filled rectangles ("words"), some pages turned.
std::string pdf(std::mt19937_64& rng, int i) {
  const int pages = 1 + i % 3;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int p = 0; p < pages; ++p) {
    const int page_object = 3 + 2 * p;
    kids += std::to_string(page_object) + " 0 R ";
    std::string content;
    for (int line = 0; line < 30 + static_cast<int>(rng() % 40); ++line) {
      for (double x = 50; x < 520; x += 30)
        content += std::to_string(x) + " " + std::to_string(740 - line * 11) + " 24 7 re f\n";
    }
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " +
                      std::to_string(i % 11 == 0 ? 90 : 0) + " /Contents " + std::to_string(page_object + 1) +
                      " 0 R /Resources << >> >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return glimbra::testing::pdf_from_objects(objects);
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The folder of capture `i` in each layout: spread (a fifth loose, the rest over 50 projects, some nested) and
// skewed (nine in ten in one project, the rest as in the spread layout).
std::string spread_folder(int i) {
  if (i % 5 == 0) return "";
  std::string folder = "Project " + std::to_string(i % kProjects);
  if (i % 7 == 0) folder += "/nested";
  return folder;
}

std::string skewed_folder(int i) {
  if (i % 10 != 0) return i % 13 == 0 ? "Inbox/older" : "Inbox";
  return spread_folder(i);
}

// Both layouts hold the same files: the skewed one as hard links to the spread one's.
bool generate(const fs::path& fixture) {
  const fs::path spread = fixture / "spread", skewed = fixture / "skewed";
  fs::remove_all(fixture);
  std::mt19937_64 rng(42);
  for (int i = 0; i < kCaptures; ++i) {
    std::string name, bytes;
    if (i % 20 == 7) {
      name = "doc-" + std::to_string(i) + ".pdf";
      bytes = pdf(rng, i);
    } else if (i % 20 == 11) {
      name = "IMG_" + std::to_string(i) + ".jpg";
      bytes = jpeg(rng, i, 1'000'000 + rng() % 1'500'000);
    } else {
      name = "Screenshot " + std::to_string(i) + ".png";
      bytes = png(rng, i, spread_size(rng, 1024, 200 * 1024));
    }
    const fs::path a = spread / spread_folder(i), b = skewed / skewed_folder(i);
    fs::create_directories(a);
    fs::create_directories(b);
    write_bytes(a / name, bytes);
    fs::create_hard_link(a / name, b / name);
    if (i % 40 == 0) {
      write_bytes(a / ("notes-" + std::to_string(i) + ".txt"), std::string(2000, 'n'));
      fs::create_hard_link(a / ("notes-" + std::to_string(i) + ".txt"), b / ("notes-" + std::to_string(i) + ".txt"));
    }
  }
  ::sync();
  write_bytes(fixture / "complete", kFixtureVersion);
  return true;
}

std::vector<std::string> files_below(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files.push_back(e.path().string());
  }
  return files;
}

// ---- Cold reads ----

// Drops the cached pages of every file (they are all clean after the fixture's sync); true when a sample shows
// them gone. The kernel's directory and inode caches stay warm.
bool evict(const std::vector<std::string>& files) {
  for (const auto& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
  size_t resident = 0, pages = 0;
  for (size_t i = 0; i < files.size(); i += 97) {
    const int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size == 0) {
      if (fd >= 0) ::close(fd);
      continue;
    }
    void* map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) continue;
    std::vector<unsigned char> vec((static_cast<size_t>(st.st_size) + 4095) / 4096);
    if (::mincore(map, static_cast<size_t>(st.st_size), vec.data()) == 0) {
      for (unsigned char v : vec) resident += v & 1;
      pages += vec.size();
    }
    ::munmap(map, static_cast<size_t>(st.st_size));
  }
  return pages > 0 && resident * 100 < pages;
}

// ---- The sides ----

unsigned probe_threads() {
  const unsigned processors = std::thread::hardware_concurrency();
  return std::min(processors == 0 ? 4u : processors, 8u);
}

// Every file opened and its first 64 KiB read, the files taken one by one by the next free thread.
double reader(const std::vector<std::string>& files) {
  const auto start = Clock::now();
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < probe_threads(); ++t) {
    workers.emplace_back([&] {
      std::vector<char> buffer(64 * 1024);
      for (size_t i; (i = next++) < files.size();) {
        const int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        [[maybe_unused]] const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        ::close(fd);
      }
    });
  }
  for (auto& w : workers) w.join();
  return seconds_since(start);
}

double run_process(const std::vector<std::string>& argv, std::string* output = nullptr) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  if (output == nullptr) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; rc == 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  if (rc != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  if (output) *output = text;
  return seconds_since(start);
}

double find_listing(const fs::path& root) { return run_process({"find", root.string(), "-printf", "%s %T@\n"}); }

std::string self_path() { return fs::read_symlink("/proc/self/exe").string(); }

// A first scan in a fresh process, as the program makes it when it opens a folder: helpers start on demand.
// Processor seconds (user and system) of this process's threads so far.
double own_cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processor seconds of this process's running children (the PDF helpers), from /proc.
double helpers_cpu_seconds() {
  double total = 0;
  for (const pid_t child : glimbra::bench::child_processes()) {
    std::ifstream in("/proc/" + std::to_string(child) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    unsigned long user = 0, system = 0;
    if (close != std::string::npos &&
        std::sscanf(line.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) ==
            2) {
      total += double(user + system) / double(::sysconf(_SC_CLK_TCK));
    }
  }
  return total;
}

// The processor time of the last first scan run in a child, its PDF helpers included.
double last_first_scan_cpu = 0;

double first_scan_in_child(const fs::path& root) {
  std::string out;
  if (run_process({self_path(), "--first-scan", root.string()}, &out) < 0) return -1;
  double seconds = -1;
  if (std::sscanf(out.c_str(), "%lf %*u %lf", &seconds, &last_first_scan_cpu) != 2) return -1;
  return seconds;
}

struct Scanner {
  std::shared_ptr<glimbra::library::Library> library;
  std::thread thread;

  explicit Scanner(const std::string& root)
      : library(std::make_shared<glimbra::library::Library>(root, false, glimbra::library::LibrarySink{})),
        thread([lib = library] { glimbra::library::run_library_scanner(lib); }) {
    glimbra::library::wait_for_scans(*library, 1, std::chrono::minutes(10));
  }
  ~Scanner() {
    glimbra::library::stop_library(*library);
    thread.join();
  }
  double pass(bool full) {
    const uint64_t done = glimbra::library::library_scans_completed(*library);
    const auto start = Clock::now();
    glimbra::library::request_rescan(*library, full);
    glimbra::library::wait_for_scans(*library, done + 1, std::chrono::minutes(10));
    return seconds_since(start);
  }
  size_t captures() { return glimbra::library::current_index_snapshot(*library)->captures.size(); }
};

long status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
  }
  return 0;
}

int child_first_scan(const std::string& root) {
  const auto start = Clock::now();
  Scanner scanner(root);
  const double seconds = seconds_since(start);
  std::printf("%.6f %zu %.6f\n", seconds, scanner.captures(), own_cpu_seconds() + helpers_cpu_seconds());
  std::fflush(stdout);
  std::_Exit(scanner.captures() == static_cast<size_t>(kCaptures) ? 0 : 1);
}

int child_memory(const std::string& root) {
  Scanner scanner(root);
  const long first_peak = status_kib("VmHWM:"), first_now = status_kib("VmRSS:");
  for (int i = 0; i < kRescansForMemory; ++i) scanner.pass(true);
  std::printf("%ld %ld %ld %ld %llu\n", first_peak, first_now, status_kib("VmHWM:"), status_kib("VmRSS:"),
              static_cast<unsigned long long>(glimbra::library::library_revision(*scanner.library)));
  std::fflush(stdout);
  std::_Exit(0);
}

// Runs `ours` and `reference` in turn, the order swapped every pair, and gives the median of the ratios.
struct Paired {
  double ours = 0, reference = 0, ratio = 0;
};

Paired paired(const std::function<double()>& ours, const std::function<double()>& reference,
              const std::function<void()>& before_each = {}) {
  std::vector<double> a, b, r;
  for (int i = 0; i < kPairs; ++i) {
    double x, y;
    const auto run = [&](const std::function<double()>& side) {
      if (before_each) before_each();
      return side();
    };
    if (i % 2 == 0) {
      x = run(ours);
      y = run(reference);
    } else {
      y = run(reference);
      x = run(ours);
    }
    a.push_back(x);
    b.push_back(y);
    r.push_back(x / y);
  }
  return {median(a), median(b), median(r)};
}

}  // namespace

int main(int argc, char** argv) {
  glimbra::platform::limit_allocator_arenas();  // as the program's main does, in every child too
  if (argc == 3 && std::strcmp(argv[1], "--first-scan") == 0) return child_first_scan(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) return child_memory(argv[2]);

  const fs::path fixture = fs::path(self_path()).parent_path() / "scan-fixture";
  std::string stamp;
  std::getline(std::ifstream(fixture / "complete"), stamp);
  if (stamp != kFixtureVersion) {
    const auto start = Clock::now();
    generate(fixture);
    std::printf("generated the library in %.1f s\n", seconds_since(start));
  }
  const fs::path spread = fixture / "spread", skewed = fixture / "skewed";
  const auto files = files_below(spread);

  const bool cold_possible = evict(files);
  const std::function<void()> drop = [&] { evict(files); };
  const auto cold = paired([&] { return first_scan_in_child(spread); }, [&] { return reader(files); },
                           cold_possible ? drop : std::function<void()>{});
  reader(files);
  // Processor time beside the wall times: on a machine busy with other work the two sides get the processors in
  // different shares, and this shows what each side asked of them.
  std::vector<double> scan_cpu, reader_cpu;
  const auto warm = paired(
      [&] {
        const double seconds = first_scan_in_child(spread);
        scan_cpu.push_back(last_first_scan_cpu);
        return seconds;
      },
      [&] {
        const double before = own_cpu_seconds();
        const double seconds = reader(files);
        reader_cpu.push_back(own_cpu_seconds() - before);
        return seconds;
      });
  const auto shapes = paired([&] { return first_scan_in_child(skewed); }, [&] { return first_scan_in_child(spread); });

  Paired full, quick;
  size_t captures = 0;
  {
    Scanner scanner(spread.string());
    captures = scanner.captures();
    full = paired([&] { return scanner.pass(true); }, [&] { return find_listing(spread); });
    quick = paired([&] { return scanner.pass(false); }, [&] { return find_listing(spread); });
  }

  std::vector<double> memory_ratios;
  long peak_first = 0, peak_after = 0, rss_first = 0, rss_after = 0;
  for (int i = 0; i < kPairs; ++i) {
    std::string out;
    if (run_process({self_path(), "--memory", spread.string()}, &out) < 0 ||
        std::sscanf(out.c_str(), "%ld %ld %ld %ld", &peak_first, &rss_first, &peak_after, &rss_after) != 4) {
      std::fprintf(stderr, "memory child failed\n");
      return 1;
    }
    memory_ratios.push_back(double(peak_after) / double(peak_first));
  }

  for (const Paired* p : std::initializer_list<const Paired*>{&cold, &warm, &shapes, &full, &quick}) {
    if (p->ours < 0 || p->reference < 0) {
      std::fprintf(stderr, "a side failed\n");
      return 1;
    }
  }
  std::printf("library: %zu captures, %zu files, %u probe threads; medians of %d alternating pairs\n", captures,
              files.size(), probe_threads(), kPairs);
  std::printf("cold first scan %.3f s, 64 KiB reader %.3f s (%s)\n", cold.ours, cold.reference,
              cold_possible ? "pages dropped with posix_fadvise before every run"
                            : "the page cache could not be dropped: this figure is warm");
  std::printf(
      "warm first scan %.3f s, 64 KiB reader %.3f s; processor time %.3f s (PDF helpers included) against "
      "%.3f s\n",
      warm.ours, warm.reference, median(scan_cpu), median(reader_cpu));
  std::printf("first scan, 90%% in one project %.3f s, spread %.3f s\n", shapes.ours, shapes.reference);
  std::printf("full rescan %.3f s against find %.3f s; quick rescan %.3f s against find %.3f s\n", full.ours,
              full.reference, quick.ours, quick.reference);
  std::printf("peak RSS after the first scan %.1f MiB, after %d full rescans %.1f MiB (now %.1f -> %.1f MiB)\n",
              peak_first / 1024.0, kRescansForMemory, peak_after / 1024.0, rss_first / 1024.0, rss_after / 1024.0);
  std::printf("RATIO scan_cold_first %.2f target <= 1.0\n", cold.ratio);
  std::printf("RATIO scan_warm_first %.2f target <= 2.5\n", warm.ratio);
  std::printf("RATIO scan_full_rescan %.2f target <= 1.5\n", full.ratio);
  std::printf("RATIO scan_quick_rescan %.2f target <= 1.0\n", quick.ratio);
  std::printf("RATIO scan_skewed_shape %.2f target <= 1.2\n", shapes.ratio);
  std::printf("RATIO scan_rss_after_rescans %.2f target <= 1.3\n", median(memory_ratios));
  return captures == static_cast<size_t>(kCaptures) ? 0 : 1;
}
