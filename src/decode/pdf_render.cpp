/*
 * Renders the top of a PDF's first page with poppler inside a forked child, since a render cannot
 * be stopped from within. The child writes a two-word header of width and height, then RGB rows,
 * to a pipe. The parent reads them against one deadline and checks the header against the
 * requested bounds. It kills the child on any shortfall, always reaps it, and keeps the image only
 * if the child exited with status 0.
 */
#include "decode/pdf_render.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#if defined(__SANITIZE_ADDRESS__)
#define GLIMBRA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLIMBRA_ASAN 1
#endif
#endif

namespace glimbra::decode {

namespace {

// A PDF is a program: poppler offers no way to stop a render, so each one runs in a forked child that the
// parent kills when it overruns its budget, with its address space capped.
#ifndef GLIMBRA_ASAN
// What the renderer may map beyond the address space it inherits (a GTK process already maps gigabytes).
constexpr rlim_t kChildExtraAddressSpace = rlim_t(1) << 30;

// The first field of /proc/self/statm is the total program size in pages; if it cannot be read the
// result is 0 and the child's cap is just the extra gigabyte.
rlim_t current_address_space() {
  unsigned long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "re");
  if (statm != nullptr) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
}
#endif

// Loops over short writes and retries on EINTR; an error or a zero-byte write gives false.
bool write_all(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

void quiet(const std::string&, void*) {}

// Runs in the child: renders and writes width, height and the RGB rows to `fd`. Returns the exit status.
int render_in_child(const std::filesystem::path& path, uint32_t target_width, uint32_t max_rows, int fd) {
  poppler::set_debug_error_function(quiet, nullptr);
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path.string()));
  // Exit statuses are 2 for an unusable file or page, 3 for a failed render and 4 for a failed
  // write; the parent only tells 0 apart from the rest.
  if (!doc || doc->is_locked() || doc->pages() < 1) return 2;
  std::unique_ptr<poppler::page> page(doc->create_page(0));
  if (!page) return 2;
  const poppler::rectf box = page->page_rect(poppler::crop_box);
  const auto turn = page->orientation();
  const bool sideways = turn == poppler::page::landscape || turn == poppler::page::seascape;
  const double page_width = std::abs(sideways ? box.height() : box.width());
  const double page_height = std::abs(sideways ? box.width() : box.height());
  if (!(page_width > 0) || !(page_height > 0) || !std::isfinite(page_width) || !std::isfinite(page_height)) return 2;
  // For a crop box of 595 by 842 points and target_width 300, full_rows is round(424.54) = 425;
  // with max_rows 200 only 200 rows are rendered, at dpi 72 * 300 / 595, about 36.3, so 595 points
  // span 300 pixels.
  const double full_rows = std::max(1.0, std::round(page_height * target_width / page_width));
  const int rows = int(std::min<double>(full_rows, max_rows));
  const double dpi = 72.0 * target_width / page_width;
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_paper_color(0xffffffff);
  renderer.set_image_format(poppler::image::format_bgr24);
  const poppler::image img = renderer.render_page(page.get(), dpi, dpi, 0, 0, int(target_width), rows);
  if (!img.is_valid() || img.width() <= 0 || img.height() <= 0 || img.format() != poppler::image::format_bgr24) return 3;
  const uint32_t header[2] = {uint32_t(img.width()), uint32_t(img.height())};
  if (!write_all(fd, header, sizeof header)) return 4;
  std::vector<uint8_t> row(size_t(img.width()) * 3);
  for (int y = 0; y < img.height(); ++y) {
    // Rows are addressed by bytes_per_row, which may exceed width * 3, and each pixel's three
    // bytes are written back in reverse order to give RGB.
    const auto* src = reinterpret_cast<const uint8_t*>(img.const_data()) + size_t(y) * img.bytes_per_row();
    for (int x = 0; x < img.width(); ++x) {
      row[size_t(x) * 3] = src[x * 3 + 2];
      row[size_t(x) * 3 + 1] = src[x * 3 + 1];
      row[size_t(x) * 3 + 2] = src[x * 3];
    }
    if (!write_all(fd, row.data(), row.size())) return 4;
  }
  return 0;
}

// Reads exactly `size` bytes before the deadline.
bool read_until(int fd, uint8_t* out, size_t size, std::chrono::steady_clock::time_point deadline) {
  // Remaining time is truncated to whole milliseconds, so under 1 ms left counts as expired; a
  // timeout, poll error or end of file gives false.
  while (size > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::read(fd, out, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

std::optional<Image> render_pdf_first_page(const std::filesystem::path& path, uint32_t target_width, uint32_t max_rows,
                                           std::chrono::milliseconds budget) {
  if (target_width == 0 || max_rows == 0 || !fits_decode_budget(target_width, max_rows, 3)) return std::nullopt;
#ifndef GLIMBRA_ASAN
  // Measured before the fork so the child caps itself at what the process maps now plus 1 GiB.
  const rlim_t space_limit = current_address_space() + kChildExtraAddressSpace;
#endif
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(fds[0]);
#ifndef GLIMBRA_ASAN
    const rlimit space{space_limit, space_limit};
    ::setrlimit(RLIMIT_AS, &space);
#endif
    // Status 5 stands for an exception escaping the render.
    int status = 5;
    try {
      status = render_in_child(path, target_width, max_rows, fds[1]);
    } catch (...) {
    }
    ::_exit(status);
  }
  ::close(fds[1]);
  // The parent has already closed its write end, so a child that dies early yields end of file at
  // once rather than a wait until the deadline.
  const auto deadline = std::chrono::steady_clock::now() + budget;
  std::optional<Image> result;
  uint32_t header[2] = {0, 0};
  // Bounding the header by the requested width and rows keeps a misbehaving child from making the
  // parent size its buffer beyond them.
  if (read_until(fds[0], reinterpret_cast<uint8_t*>(header), sizeof header, deadline) && header[0] >= 1 &&
      header[0] <= target_width && header[1] >= 1 && header[1] <= max_rows) {
    Image image;
    image.width = header[0];
    image.height = header[1];
    image.channels = 3;
    image.pixels.resize(image.row_bytes() * image.height);
    if (read_until(fds[0], image.pixels.data(), image.pixels.size(), deadline)) result = std::move(image);
  }
  ::close(fds[0]);
  int status = 0;
  // A child that delivered everything exits by itself; any other is killed so waitpid cannot block
  // on a stuck render.
  if (!result) ::kill(child, SIGKILL);
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Even a fully read image is dropped unless the child exited normally with status 0.
  if (result && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) result.reset();
  return result;
}

}  // namespace glimbra::decode
