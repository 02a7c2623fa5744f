#include "decode/pdf_render.h"

namespace glimbra::decode {

std::optional<Image> render_pdf_first_page(const std::filesystem::path& path, uint32_t target_width, uint32_t max_rows,
                                           std::chrono::milliseconds budget) {
  return render_pdf_first_page(pdf_helpers(), path, target_width, max_rows, budget);
}

std::optional<Image> render_pdf_first_page(PdfHelperPool& pool, const std::filesystem::path& path,
                                           uint32_t target_width, uint32_t max_rows, std::chrono::milliseconds budget) {
  if (!fits_decode_budget(target_width, max_rows, 3)) return std::nullopt;
  pdf_wire::Request request;
  request.op = pdf_wire::Op::render;
  request.target_width = target_width;
  request.max_rows = max_rows;
  std::optional<Image> result;
  const auto read_reply = [&](const platform::ChildProcess& helper, platform::Deadline deadline) {
    pdf_wire::RenderReply reply;
    if (!platform::receive_from_child(helper, &reply, sizeof reply, deadline)) return false;
    if (reply.status == pdf_wire::Status::failed) return true;
    if (reply.status != pdf_wire::Status::ok || reply.width < 1 || reply.width > target_width || reply.height < 1 ||
        reply.height > max_rows) {
      return false;
    }
    Image image;
    image.width = reply.width;
    image.height = reply.height;
    image.channels = 3;
    image.pixels.resize(image.row_bytes() * image.height);
    if (!platform::receive_from_child(helper, image.pixels.data(), image.pixels.size(), deadline)) return false;
    result = std::move(image);
    return true;
  };
  const auto outcome = run_pdf_request(pool, request, path.string(), budget, read_reply);
  if (outcome != PdfRequestOutcome::answered) result.reset();
  return result;
}

}  // namespace glimbra::decode
