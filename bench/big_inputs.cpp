// Peak memory of thumbnails for hostile and very large inputs, with the program's own budgets, each case in a fresh
// process: six interlaced 11585 x 11585 RGBA PNGs in both sizes requested together, and a folder of PDFs that make
// poppler hold hundreds of megabytes, requested together. The figure is the resident memory of the process and its
// PDF helpers added up, sampled every few milliseconds, in GB; the cap it is held to is 1.5 GB.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <png.h>

#include "decode/pdf_helpers.h"
#include "platform/memory_facts.h"
#include "support/pdf_bytes.h"
#include "support/processes.h"
#include "thumbnails/job_queue.h"
#include "thumbnails/render.h"

namespace {

namespace fs = std::filesystem;
using glimbra::thumbnails::ThumbnailSize;

constexpr uint32_t kHugeSide = 11585;  // 11585^2 RGBA pixels stay just under the 512 MiB cap of a whole decode
constexpr int kHugeImages = 6;
constexpr int kHostilePdfs = 12;

// An interlaced RGBA PNG of flat colour bands, written row by row for each pass so the image is never held.
bool write_huge_png(const fs::path& path, uint32_t side, unsigned seed) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  std::vector<uint8_t> row(size_t(side) * 4);
  for (int pass = 0; pass < passes; ++pass) {
    for (uint32_t y = 0; y < side; ++y) {
      const uint8_t shade = uint8_t((y / 1024 + seed) * 40);
      for (uint32_t x = 0; x < side; ++x) {
        uint8_t* p = &row[size_t(x) * 4];
        p[0] = shade, p[1] = uint8_t(x / 1024 * 20), p[2] = uint8_t(seed * 30), p[3] = 255;
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// One page whose content is a single path of `count` small rectangles, filled (or, `stroked`, one line of `count`
// segments): poppler holds it whole while it rasterises it.
std::string heavy_pdf(int count, bool stroked) {
  std::string content = stroked ? "0 0 m\n" : "";
  for (int i = 0; i < count; ++i) {
    if (stroked) {
      content += std::to_string(i * 7 % 600) + " " + std::to_string(i * 13 % 600) + " l\n";
    } else {
      content += std::to_string(i % 590) + " " + std::to_string(i / 590 % 590) + " 1 1 re\n";
    }
  }
  content += stroked ? "S\n" : "f\n";
  return glimbra::testing::pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Contents 4 0 R /Resources << >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  });
}

// The resident memory of this process and of its children (the PDF helpers), added up.
uint64_t family_resident_bytes() {
  uint64_t total = glimbra::platform::resident_bytes(::getpid()).value_or(0);
  for (pid_t child : glimbra::bench::child_processes()) total += glimbra::platform::resident_bytes(child).value_or(0);
  return total;
}

// Requests both sizes of every file of `folder` at once from the program's workers, with the program's budgets,
// and prints the seconds, the thumbnails made and the sampled peak of the process and its helpers.
int run_requests(const fs::path& folder, const char* format) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::atomic<bool> sampling{true};
  std::atomic<uint64_t> peak{0};
  std::thread sampler([&] {
    while (sampling) {
      peak = std::max(peak.load(), family_resident_bytes());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  auto state = std::make_shared<glimbra::thumbnails::ThumbnailState>(folder / "Thumbnails");
  auto queue = glimbra::thumbnails::start_thumbnail_workers(
      glimbra::thumbnails::thumbnail_worker_count(std::thread::hardware_concurrency()));
  std::mutex m;
  std::condition_variable done;
  size_t left = files.size() * 2;
  int made = 0;
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < files.size(); ++i) {
    std::string id = std::to_string(i);
    id.insert(0, 1, 'c');  // not "c" + ...: GCC 12 warns falsely about that concatenation
    glimbra::thumbnails::ThumbnailSource capture{id, files[i], format, 1, fs::file_size(files[i]), false};
    for (ThumbnailSize size : {ThumbnailSize::grid, ThumbnailSize::inspector}) {
      glimbra::thumbnails::push_thumbnail_job(*queue, [&, capture, size] {
        auto thumbnail = glimbra::thumbnails::render_thumbnail(*state, capture, folder / "library", size);
        std::lock_guard lock(m);
        if (thumbnail) ++made;
        if (--left == 0) done.notify_one();
      });
    }
  }
  {
    std::unique_lock lock(m);
    done.wait(lock, [&] { return left == 0; });
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sampling = false;
  sampler.join();
  size_t ended = 0;
  {
    glimbra::decode::PdfHelperPool& helpers = glimbra::decode::pdf_helpers();
    std::lock_guard lock(helpers.mutex);
    ended = helpers.ended_over_budget;
  }
  std::printf("%.3f %d %llu %zu\n", seconds, made, static_cast<unsigned long long>(peak.load()), ended);
  std::fflush(stdout);
  std::_Exit(0);  // the workers never end
}

struct Outcome {
  double seconds = 0;
  int made = 0;
  uint64_t peak = 0;
  size_t helpers_ended = 0;  // by the helpers' memory budget
};

bool run_child(const char* flag, const fs::path& folder, Outcome& outcome) {
  const std::optional<std::string> text = glimbra::bench::run_self({flag, folder.string()});
  unsigned long long peak = 0;
  if (!text || std::sscanf(text->c_str(), "%lf %d %llu %zu", &outcome.seconds, &outcome.made, &peak,
                           &outcome.helpers_ended) != 4) {
    return false;
  }
  outcome.peak = peak;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--pngs") == 0) return run_requests(argv[2], "png");
  if (argc == 3 && std::strcmp(argv[1], "--pdfs") == 0) return run_requests(argv[2], "pdf");
  char pattern[] = "/tmp/glimbra-bench-big-XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  const fs::path pngs = root / "pngs", pdfs = root / "pdfs";
  fs::create_directories(pngs);
  fs::create_directories(pdfs);
  for (int i = 0; i < kHugeImages; ++i) {
    if (!write_huge_png(pngs / ("huge-" + std::to_string(i) + ".png"), kHugeSide, unsigned(i))) {
      std::fprintf(stderr, "could not write the PNGs\n");
      return 1;
    }
  }
  for (int i = 0; i < kHostilePdfs; ++i) {
    std::ofstream(pdfs / ("heavy-" + std::to_string(i) + ".pdf"), std::ios::binary)
        << heavy_pdf(i % 3 == 2 ? 400000 : 400000 + i, i % 3 == 2);
  }
  Outcome png, pdf;
  const bool ok = run_child("--pngs", pngs, png) && run_child("--pdfs", pdfs, pdf);
  uint64_t png_bytes = 0;
  for (const auto& e : fs::directory_iterator(pngs)) png_bytes += e.is_regular_file() ? e.file_size() : 0;
  fs::remove_all(root);
  if (!ok) {
    std::fprintf(stderr, "a case failed\n");
    return 1;
  }
  constexpr double kGB = 1e9;
  std::printf(
      "six interlaced %u x %u RGBA PNGs (%.0f KB each), both sizes at once: %.1f s, %d of %d thumbnails, "
      "peak %.2f GB\n",
      kHugeSide, kHugeSide, double(png_bytes) / kHugeImages / 1e3, png.seconds, png.made, kHugeImages * 2,
      double(png.peak) / kGB);
  std::printf(
      "%d PDFs of 400,000 rectangles or line segments, both sizes at once: %.1f s, %d of %d thumbnails, "
      "peak %.2f GB with the helpers, %zu helpers ended over the memory budget\n",
      kHostilePdfs, pdf.seconds, pdf.made, kHostilePdfs * 2, double(pdf.peak) / kGB, pdf.helpers_ended);
  std::printf("RATIO thumbs_six_huge_pngs_peak_rss_gb %.3f target < 1.5\n", double(png.peak) / kGB);
  std::printf("RATIO thumbs_hostile_pdfs_peak_rss_gb %.3f target < 1.5\n", double(pdf.peak) / kGB);
  return 0;
}
