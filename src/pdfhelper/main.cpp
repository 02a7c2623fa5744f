// glimbra-pdf-helper: opens PDF files with poppler for Glimbra Pro, one request at a time over its standard input
// and output (the messages of decode/pdf_protocol.h), so that a file that crashes, hangs or bloats poppler takes
// down only this process. The program kills it when a request runs past its budget.
#include <cstdint>
#include <string>
#include <vector>

#include "decode/image.h"
#include "decode/pdf_protocol.h"
#include "pdfhelper/pdf_pages.h"
#include "platform/helper_side.h"

namespace {

namespace wire = glimbra::decode::pdf_wire;
namespace pdfhelper = glimbra::pdfhelper;
using glimbra::platform::ParentRead;

// How long past a request's budget the helper lets itself run when nobody killed it (the program is gone).
constexpr long kOverrunMs = 2000;

// The address space is capped in every build (the helper is never built with the address sanitizer, whose shadow
// memory could not live under a cap): an allocation past it fails, and the request with it.
constexpr std::uint64_t kAddressSpaceBytes = std::uint64_t(1) << 30;

bool write_all(const void* data, size_t size) { return glimbra::platform::send_to_parent(data, size); }

bool answer_info(const std::string& path) {
  wire::InfoReply reply;
  if (const auto facts = pdfhelper::read_page_facts(path)) {
    reply = wire::InfoReply{wire::Status::ok, facts->page_count, facts->width, facts->height};
  }
  return write_all(&reply, sizeof reply);
}

bool answer_render(const std::string& path, uint32_t target_width, uint32_t max_rows) {
  wire::RenderReply reply;
  if (!glimbra::decode::fits_decode_budget(target_width, max_rows, 3)) return write_all(&reply, sizeof reply);
  const auto image = pdfhelper::render_first_page(path, target_width, max_rows);
  if (!image) return write_all(&reply, sizeof reply);
  std::vector<uint8_t> row(size_t(image->width()) * 3);  // before the reply starts: nothing below throws
  reply = wire::RenderReply{wire::Status::ok, uint32_t(image->width()), uint32_t(image->height())};
  if (!write_all(&reply, sizeof reply)) return false;
  for (int y = 0; y < image->height(); ++y) {
    const auto* bgr =
        reinterpret_cast<const uint8_t*>(image->const_data()) + size_t(y) * size_t(image->bytes_per_row());
    for (size_t x = 0; x < size_t(image->width()); ++x) {
      row[x * 3] = bgr[x * 3 + 2];
      row[x * 3 + 1] = bgr[x * 3 + 1];
      row[x * 3 + 2] = bgr[x * 3];
    }
    if (!write_all(row.data(), row.size())) return false;
  }
  return true;
}

bool answer(const wire::Request& request, const std::string& path) {
  try {
    if (request.op == wire::Op::info) return answer_info(path);
    return answer_render(path, request.target_width, request.max_rows);
  } catch (...) {
    // Poppler ran out of memory under the cap, say; no part of the reply has gone out yet.
  }
  if (request.op == wire::Op::info) {
    const wire::InfoReply failed;
    return write_all(&failed, sizeof failed);
  }
  const wire::RenderReply failed;
  return write_all(&failed, sizeof failed);
}

}  // namespace

int main() {
  glimbra::platform::limit_own_resources(kAddressSpaceBytes);
  pdfhelper::prepare_poppler();
  if (!write_all(&wire::kReady, 1)) return 1;
  for (;;) {
    wire::Request request;
    const ParentRead end = glimbra::platform::receive_from_parent(&request, sizeof request);
    if (end == ParentRead::end_of_stream) return 0;
    if (end != ParentRead::whole || request.magic != wire::kMagic || request.path_size == 0 ||
        request.path_size > wire::kMaxPathBytes || (request.op != wire::Op::info && request.op != wire::Op::render)) {
      return 2;
    }
    std::string path(request.path_size, '\0');
    if (glimbra::platform::receive_from_parent(path.data(), path.size()) != ParentRead::whole ||
        path.find('\0') != std::string::npos) {
      return 2;
    }
    // A request can never run on for ever, even when the program that should kill it has gone.
    glimbra::platform::set_own_alarm(long(request.budget_ms) + kOverrunMs);
    if (!answer(request, path)) return 3;
    glimbra::platform::set_own_alarm(0);
  }
}
