// Renders the top of a PDF's first page on white, in a child process bounded in time and memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "decode/image.h"

namespace glimbra::decode {

// The first page, turned by its /Rotate and scaled so that the page is `target_width` px wide, as 8-bit RGB;
// only its top `max_rows` rows are rendered. Nothing when the file cannot be opened or rendered, or when the
// renderer runs past its time budget or maps more than 1 GiB.
std::optional<Image> render_pdf_first_page(const std::filesystem::path& path, uint32_t target_width, uint32_t max_rows,
                                           std::chrono::milliseconds budget = std::chrono::seconds(10));

}  // namespace glimbra::decode
