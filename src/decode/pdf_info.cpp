#include "decode/pdf_info.h"

namespace glimbra::decode {

PdfInfoResult read_pdf_info(const std::string& path, std::chrono::milliseconds budget) {
  return read_pdf_info(pdf_helpers(), path, budget);
}

PdfInfoResult read_pdf_info(PdfHelperPool& pool, const std::string& path, std::chrono::milliseconds budget) {
  pdf_wire::Request request;
  request.op = pdf_wire::Op::info;
  std::optional<PdfInfo> info;
  const auto read_reply = [&](const platform::ChildProcess& helper, platform::Deadline deadline) {
    pdf_wire::InfoReply reply;
    if (!platform::receive_from_child(helper, &reply, sizeof reply, deadline)) return false;
    if (reply.status == pdf_wire::Status::failed) return true;
    if (reply.status != pdf_wire::Status::ok || reply.page_count == 0) return false;
    info = PdfInfo{reply.page_count, reply.width, reply.height};
    return true;
  };
  const auto outcome = run_pdf_request(pool, request, path, budget, read_reply);
  if (outcome != PdfRequestOutcome::answered) info.reset();
  return PdfInfoResult{info, outcome == PdfRequestOutcome::no_helper};
}

}  // namespace glimbra::decode
