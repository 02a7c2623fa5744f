/*
 * Reads a PDF's page count and first-page size through pooled helper processes. Every overload
 * ends in the pool-and-list form, which sends one info request per path through run_pdf_requests.
 * Each reply is decoded into a slot at that path's index, and each outcome is then mapped to a
 * result.
 */
#include "decode/pdf_info.h"

namespace glimbra::decode {

PdfInfoResult read_pdf_info(const std::string& path, std::chrono::milliseconds budget) {
  return read_pdf_info(pdf_helpers(), path, budget);
}

PdfInfoResult read_pdf_info(PdfHelperPool& pool, const std::string& path, std::chrono::milliseconds budget) {
  // The one-path list yields a one-element result vector, so front() is its only entry.
  return read_pdf_infos(pool, {path}, budget).front();
}

std::vector<PdfInfoResult> read_pdf_infos(const std::vector<std::string>& paths, std::chrono::milliseconds budget) {
  return read_pdf_infos(pdf_helpers(), paths, budget);
}

std::vector<PdfInfoResult> read_pdf_infos(PdfHelperPool& pool, const std::vector<std::string>& paths,
                                          std::chrono::milliseconds budget) {
  pdf_wire::Request request;
  request.op = pdf_wire::Op::info;
  std::vector<std::optional<PdfInfo>> infos(paths.size());
  const auto read_reply = [&](size_t index, const platform::ChildProcess& helper, platform::Deadline deadline) {
    pdf_wire::InfoReply reply;
    if (!platform::receive_from_child(helper, &reply, sizeof reply, deadline)) return false;
    // A helper that reports failure has still answered, so true leaves the slot empty; an unknown
    // status or zero pages returns false like a failed read.
    if (reply.status == pdf_wire::Status::failed) return true;
    if (reply.status != pdf_wire::Status::ok || reply.page_count == 0) return false;
    infos[index] = PdfInfo{reply.page_count, reply.width, reply.height};
    return true;
  };
  const auto outcomes = run_pdf_requests(pool, request, paths, budget, read_reply);
  std::vector<PdfInfoResult> results(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    // A slot is copied only for an answered request, so any other outcome leaves info empty
    // whatever the lambda stored.
    if (outcomes[i] == PdfRequestOutcome::answered) results[i].info = infos[i];
    results[i].busy = outcomes[i] == PdfRequestOutcome::no_helper;
  }
  return results;
}

}  // namespace glimbra::decode
