// Renders the top of a PDF's first page on white, in a helper process bounded in time and memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "decode/image.h"
#include "decode/pdf_helpers.h"

namespace glimbra::decode {

// The first page, turned by its /Rotate and scaled so that the page is `target_width` px wide, as 8-bit RGB;
// only its top `max_rows` rows are rendered. Nothing when the file cannot be opened or rendered, when the helper
// runs past the time budget, maps more than 1 GiB or crashes, or when no helper came free within the budget.
std::optional<Image> render_pdf_first_page(const std::filesystem::path& path, uint32_t target_width, uint32_t max_rows,
                                           std::chrono::milliseconds budget = std::chrono::seconds(10));

// The same with helpers of the given pool.
std::optional<Image> render_pdf_first_page(PdfHelperPool& pool, const std::filesystem::path& path,
                                           uint32_t target_width, uint32_t max_rows, std::chrono::milliseconds budget);

}  // namespace glimbra::decode
