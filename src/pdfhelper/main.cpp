// glimbra-pdf-helper: opens PDF files with poppler for Glimbra Pro, one request at a time over its standard input
// and output (the messages of decode/pdf_protocol.h), so that a file that crashes, hangs or bloats poppler takes
// down only this process. The program kills it when a request runs past its budget.
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "decode/image.h"
#include "decode/pdf_protocol.h"
#include "pdfhelper/pdf_pages.h"

namespace {

namespace wire = glimbra::decode::pdf_wire;
namespace pdfhelper = glimbra::pdfhelper;

// How long past a request's budget the helper lets itself run when nobody killed it (the program is gone).
constexpr long kOverrunMs = 2000;

// The address space is capped in every build (the helper is never built with the address sanitizer, whose shadow
// memory could not live under a cap): an allocation past it fails, and the request with it.
void limit_resources() {
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  const rlimit space{rlim_t(1) << 30, rlim_t(1) << 30};
  ::setrlimit(RLIMIT_AS, &space);
}

// SIGALRM at its default ends the process: a request can never run on for ever, even when the program that should
// kill it has gone.
void set_alarm(long ms) {
  itimerval timer{};
  timer.it_value.tv_sec = ms / 1000;
  timer.it_value.tv_usec = (ms % 1000) * 1000;
  ::setitimer(ITIMER_REAL, &timer, nullptr);
}

bool write_all(const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

enum class ReadEnd { whole, end_of_stream, broken };

ReadEnd read_all(void* out, size_t size) {
  auto* p = static_cast<char*>(out);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(STDIN_FILENO, p + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && got == 0) return ReadEnd::end_of_stream;
    if (n <= 0) return ReadEnd::broken;
    got += size_t(n);
  }
  return ReadEnd::whole;
}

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
    const auto* bgr = reinterpret_cast<const uint8_t*>(image->const_data()) + size_t(y) * size_t(image->bytes_per_row());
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
  limit_resources();
  pdfhelper::prepare_poppler();
  if (!write_all(&wire::kReady, 1)) return 1;
  for (;;) {
    wire::Request request;
    const ReadEnd end = read_all(&request, sizeof request);
    if (end == ReadEnd::end_of_stream) return 0;
    if (end != ReadEnd::whole || request.magic != wire::kMagic || request.path_size == 0 ||
        request.path_size > wire::kMaxPathBytes || (request.op != wire::Op::info && request.op != wire::Op::render)) {
      return 2;
    }
    std::string path(request.path_size, '\0');
    if (read_all(path.data(), path.size()) != ReadEnd::whole || path.find('\0') != std::string::npos) return 2;
    set_alarm(long(request.budget_ms) + kOverrunMs);
    if (!answer(request, path)) return 3;
    set_alarm(0);
  }
}
