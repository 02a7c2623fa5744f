// Opening PDF files with poppler, and the facts the scan reads from them under a time budget.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace poppler {
class document;
}

namespace glimbra::decode {

// Opens a PDF file; none when poppler cannot load it or it needs a password. Poppler's own error output is
// silenced. Runs in the calling thread without a time limit: callers that face untrusted files give it one.
std::unique_ptr<poppler::document> open_pdf_document(const std::string& path);

struct PdfInfo {
  uint32_t page_count = 0;
  uint32_t width = 0;   // first page in points, rotation applied
  uint32_t height = 0;
  bool operator==(const PdfInfo&) const = default;
};

struct PdfInfoResult {
  std::optional<PdfInfo> info;
  bool busy = false;  // not tried: earlier readers that ran out of time are still running; try again later
};

// Reads the page count and the first page's size on a worker thread and waits at most `budget`. A file that takes
// longer, has no page or cannot be loaded gives no info; the abandoned worker finishes on its own, and while a few
// are still running no further one is started (busy), so a run of hostile files can neither stall the caller nor
// pile up threads.
PdfInfoResult read_pdf_info(const std::string& path, std::chrono::milliseconds budget = std::chrono::milliseconds(5000));

// The same with the reading itself given (tests use one that blocks).
using PdfReader = std::function<std::optional<PdfInfo>(const std::string& path)>;
PdfInfoResult read_pdf_info_with(const std::string& path, std::chrono::milliseconds budget, const PdfReader& reader);

}  // namespace glimbra::decode
