/*
 * Opens a PDF with poppler from a regular file, then reads its first page's facts or renders that
 * page. open_pdf_document serves read_page_facts, which gives the page count and the media-box
 * size in whole points, and render_first_page, which renders the crop box at a given width into
 * 24-bit BGR. Both swap width and height for a page turned a quarter. prepare_poppler drops
 * poppler's debug messages and loads one tiny document that it never frees; main calls it once
 * before reading requests.
 */
#include "pdfhelper/pdf_pages.h"

#include <algorithm>
#include <cmath>

#include <poppler-global.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include "platform/descriptor_path.h"
#include "platform/file_calls.h"
#include "platform/regular_file.h"

namespace glimbra::pdfhelper {

namespace {

// Points rounded half away from zero, clamped to the 32-bit range.
uint32_t whole_points(double points) {
  const float value = static_cast<float>(points);
  // Zero, negative values and NaN give 0; for example, 612.4 gives 612 and 0.5 gives 1.
  if (!(value > 0)) return 0;
  const float rounded = std::round(value);
  // Values at or past the top of the 32-bit range clamp to its maximum.
  if (rounded >= 4294967295.0f) return 4294967295u;
  return static_cast<uint32_t>(rounded);
}

bool quarter_turned(const poppler::page& page) {
  const auto orientation = page.orientation();
  // Landscape and seascape pages show their box's width and height swapped.
  return orientation == poppler::page::landscape || orientation == poppler::page::seascape;
}

}  // namespace

void prepare_poppler() {
  poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
  static const char kTiny[] =
      "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\n"
      "trailer<</Root 1 0 R>>\n%%EOF\n";
  // The document is loaded once and never deleted, so it stays loaded until the process ends.
  static poppler::document* const keeper = poppler::document::load_from_raw_data(kTiny, sizeof kTiny - 1);
  (void)keeper;
}

std::unique_ptr<poppler::document> open_pdf_document(const std::string& path) {
  // Opened here without blocking, so a file swapped for a FIFO or a device is refused instead of hanging; poppler
  // then reads that very file through its descriptor.
  const int fd = platform::open_regular_file(path).fd;
  // A path that is not a regular file, or cannot be opened, yields no document.
  if (fd < 0) return nullptr;
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(platform::descriptor_path(fd)));
  platform::file_calls().close(fd);
  // A locked document counts as unreadable, the same as one that fails to load.
  if (!doc || doc->is_locked()) return nullptr;
  return doc;
}

std::optional<PageFacts> read_page_facts(const std::string& path) {
  const auto doc = open_pdf_document(path);
  if (!doc) return std::nullopt;
  const int pages = doc->pages();
  if (pages <= 0) return std::nullopt;
  const std::unique_ptr<poppler::page> page(doc->create_page(0));
  if (!page) return std::nullopt;
  const poppler::rectf box = page->page_rect(poppler::media_box);
  const uint32_t w = whole_points(box.width());
  const uint32_t h = whole_points(box.height());
  const bool turned = quarter_turned(*page);
  // The width and height are given as the page shows, swapped for a quarter-turned page.
  return PageFacts{static_cast<uint32_t>(pages), turned ? h : w, turned ? w : h};
}

std::optional<poppler::image> render_first_page(const std::string& path, uint32_t target_width, uint32_t max_rows) {
  const auto doc = open_pdf_document(path);
  if (!doc || doc->pages() < 1) return std::nullopt;
  const std::unique_ptr<poppler::page> page(doc->create_page(0));
  if (!page) return std::nullopt;
  const poppler::rectf box = page->page_rect(poppler::crop_box);
  const bool turned = quarter_turned(*page);
  const double page_width = std::abs(turned ? box.height() : box.width());
  const double page_height = std::abs(turned ? box.width() : box.height());
  if (!(page_width > 0) || !(page_height > 0) || !std::isfinite(page_width) || !std::isfinite(page_height)) {
    return std::nullopt;
  }
  // Example: a 612 × 792 page at target_width 300 gives round(388.2) = 388 rows, which is then
  // capped at max_rows; dpi is 72 · 300 / 612 ≈ 35.3, so the page's width fills exactly
  // target_width pixels.
  const double full_rows = std::max(1.0, std::round(page_height * target_width / page_width));
  const int rows = int(std::min<double>(full_rows, max_rows));
  const double dpi = 72.0 * target_width / page_width;
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_paper_color(0xffffffff);
  renderer.set_image_format(poppler::image::format_bgr24);
  // The render covers only the top-left target_width × rows pixels at that resolution.
  poppler::image img = renderer.render_page(page.get(), dpi, dpi, 0, 0, int(target_width), rows);
  // These checks hold the image to what main's reply promises: at most target_width by max_rows
  // pixels, three bytes each in BGR order, which main reads from each row.
  if (!img.is_valid() || img.width() <= 0 || img.height() <= 0 || uint32_t(img.width()) > target_width ||
      uint32_t(img.height()) > max_rows || img.format() != poppler::image::format_bgr24) {
    return std::nullopt;
  }
  return img;
}

}  // namespace glimbra::pdfhelper
