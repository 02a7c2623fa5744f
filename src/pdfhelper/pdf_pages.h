// What the PDF helper does with poppler: open a file, read its first page's facts, render the top of that page.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <poppler-document.h>
#include <poppler-image.h>

namespace glimbra::pdfhelper {

// Silences poppler's error output (a damaged capture is not worth a message) and keeps one small document open
// for the life of the helper: poppler builds its global tables when the first document opens and drops them when
// the last one closes, which made every file pay the whole set-up again.
void prepare_poppler();

// Opens a PDF file; none when it is not a regular file, when poppler cannot load it or when it needs a password.
std::unique_ptr<poppler::document> open_pdf_document(const std::string& path);

struct PageFacts {
  uint32_t page_count = 0;
  uint32_t width = 0;  // first page in whole points, rotation applied
  uint32_t height = 0;
};

// None for a file that cannot be opened or has no page.
std::optional<PageFacts> read_page_facts(const std::string& path);

// The first page, turned by its /Rotate and scaled so that the page is `target_width` px wide, on white: its top
// `max_rows` rows at most, as BGR24 no wider than `target_width`. None when it cannot be opened or rendered.
std::optional<poppler::image> render_first_page(const std::string& path, uint32_t target_width, uint32_t max_rows);

}  // namespace glimbra::pdfhelper
