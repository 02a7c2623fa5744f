// Scan speed on a generated library of 20,000 captures: a first scan against the I/O floor (every file opened and
// its first 64 KiB read, on as many threads as the scan probes with), and a rescan with nothing changed against
// `find -printf '%s %T@\n'`.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "library/library.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCaptures = 20'000;
constexpr int kProjects = 50;

void put_be32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void put_chunk(std::string& out, const std::string& type, const std::string& data) {
  put_be32(out, static_cast<uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  put_be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

std::string noise(std::mt19937& rng, size_t n) {
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(rng());
  return out;
}

std::string document(int i) {
  return R"({"schema":"glimbra-capture-metadata","version":1,"capturedAt":"2024-05-01T10:20:30Z",)"
         R"("pageUrl":"https://example.com/page/)" + std::to_string(i) +
         R"(","hostname":"example.com","viewport":{"width":1920,"height":1080},"capture":{"type":"visible"}})";
}

std::string png(std::mt19937& rng, int i, bool with_details) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  put_be32(ihdr, 1920);
  put_be32(ihdr, 1080);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  put_chunk(out, "IHDR", ihdr);
  if (with_details) put_chunk(out, "tEXt", std::string("glimbra.metadata") + '\0' + document(i));
  put_chunk(out, "IDAT", noise(rng, 8192 + rng() % 24576));
  put_chunk(out, "IEND", "");
  return out;
}

std::string jpeg(std::mt19937& rng, int i, bool with_details) {
  std::string out("\xFF\xD8", 2);
  std::string exif = std::string("Exif\0\0", 6) + "II*\0" + std::string("\x08\0\0\0\0\0\0\0", 8);
  if (with_details) exif += document(i);
  out += "\xFF\xE1";
  out.push_back(static_cast<char>((exif.size() + 2) >> 8));
  out.push_back(static_cast<char>((exif.size() + 2) & 0xFF));
  out += exif;
  out += std::string("\xFF\xC0\x00\x0B\x08\x04\x38\x07\x80\x01\x01\x11\x00", 13);
  out += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
  out += noise(rng, 8192 + rng() % 24576);
  out += "\xFF\xD9";
  return out;
}

std::string pdf() {
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  const char* objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"};
  for (int i = 0; i < 3; ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 4\n0000000000 65535 f \n";
  for (const size_t o : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    out += line;
  }
  return out + "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

std::vector<std::string> generate(const std::string& root) {
  std::mt19937 rng(42);
  std::vector<std::string> files;
  for (int p = 0; p < kProjects; ++p) fs::create_directories(root + "/Project " + std::to_string(p) + "/nested");
  for (int i = 0; i < kCaptures; ++i) {
    std::string folder = root;
    if (i % 5 != 0) {
      folder += "/Project " + std::to_string(i % kProjects);
      if (i % 7 == 0) folder += "/nested";
    }
    const bool details = i % 10 == 3;
    std::string name, bytes;
    if (i % 50 == 7) {
      name = "doc-" + std::to_string(i) + ".pdf";
      bytes = pdf();
    } else if (i % 3 == 0) {
      name = "photo-" + std::to_string(i) + ".jpg";
      bytes = jpeg(rng, i, details);
    } else {
      name = "shot-" + std::to_string(i) + ".png";
      bytes = png(rng, i, details);
    }
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    files.push_back(path);
  }
  return files;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

unsigned probe_threads() {
  const unsigned processors = std::thread::hardware_concurrency();
  return std::min(processors == 0 ? 4u : processors, 8u);
}

// Every file opened and its first 64 KiB read, the list cut into one contiguous run per thread.
double io_floor(const std::vector<std::string>& files) {
  const auto start = Clock::now();
  const unsigned threads = probe_threads();
  const size_t chunk = (files.size() + threads - 1) / threads;
  std::vector<std::thread> workers;
  for (size_t begin = 0; begin < files.size(); begin += chunk) {
    workers.emplace_back([&files, begin, end = std::min(files.size(), begin + chunk)] {
      std::vector<char> buffer(64 * 1024);
      for (size_t i = begin; i < end; ++i) {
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

double find_listing(const std::string& root) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, 1);
    ::execlp("find", "find", root.c_str(), "-printf", "%s %T@\n", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return seconds_since(start);
}

template <typename F>
double best_of(int runs, F f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) best = std::min(best, f());
  return best;
}

}  // namespace

int main() {
  std::string root = (fs::temp_directory_path() / "glimbra-bench-scan-XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) return 1;
  const auto files = generate(root);

  // The library's own scan thread runs the passes; a full rescan probes every file again.
  auto library = std::make_shared<glimbra::library::Library>(root, false, glimbra::library::LibrarySink{});
  std::thread scanner([library] { glimbra::library::run_library_scanner(library); });
  const auto timed_pass = [&](bool full, bool first) {
    const uint64_t done = glimbra::library::library_scans_completed(*library);
    const auto start = Clock::now();
    if (!first) glimbra::library::request_rescan(*library, full);
    glimbra::library::wait_for_scans(*library, done + 1, std::chrono::minutes(5));
    return seconds_since(start);
  };
  bool first = true;
  const double cold = best_of(5, [&] {
    const double t = timed_pass(true, first);
    first = false;
    return t;
  });
  const size_t captures = glimbra::library::current_index_snapshot(*library)->captures.size();
  const double floor = best_of(5, [&] { return io_floor(files); });
  const double warm = best_of(7, [&] { return timed_pass(false, false); });
  const double find = best_of(7, [&] { return find_listing(root); });
  glimbra::library::stop_library(*library);
  scanner.join();

  std::printf("captures %zu, probe threads %u\n", captures, probe_threads());
  std::printf("first scan %.3f s, I/O floor %.3f s; rescan %.3f s, find %.3f s\n", cold, floor, warm, find);
  std::printf("RATIO scan_cold %.2f target <= 2.5\n", cold / floor);
  std::printf("RATIO scan_warm %.2f target <= 1.5\n", warm / find);
  if (std::getenv("GLIMBRA_BENCH_KEEP") == nullptr) fs::remove_all(root);
  return captures == static_cast<size_t>(kCaptures) ? 0 : 1;
}
