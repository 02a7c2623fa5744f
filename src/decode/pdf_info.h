// The facts the scan reads from a PDF file, read by a helper process under a time budget.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decode/pdf_helpers.h"

namespace glimbra::decode {

struct PdfInfo {
  uint32_t page_count = 0;
  uint32_t width = 0;  // first page in points, rotation applied
  uint32_t height = 0;
  bool operator==(const PdfInfo&) const = default;
};

struct PdfInfoResult {
  std::optional<PdfInfo> info;
  bool busy = false;  // not read through no fault of the file (no PDF helper could be had): try again later
};

// Reads the page count and the first page's size in a helper of the program's pool, waiting at most `budget` for
// its answer. A file that takes longer, crashes the helper, has no page or cannot be loaded gives no info.
PdfInfoResult read_pdf_info(const std::string& path,
                            std::chrono::milliseconds budget = std::chrono::milliseconds(5000));

// The same with helpers of the given pool.
PdfInfoResult read_pdf_info(PdfHelperPool& pool, const std::string& path, std::chrono::milliseconds budget);

// The same for several files, read by one helper back to back (see run_pdf_requests); results in the same order.
std::vector<PdfInfoResult> read_pdf_infos(const std::vector<std::string>& paths,
                                          std::chrono::milliseconds budget = std::chrono::milliseconds(5000));
std::vector<PdfInfoResult> read_pdf_infos(PdfHelperPool& pool, const std::vector<std::string>& paths,
                                          std::chrono::milliseconds budget);

}  // namespace glimbra::decode
