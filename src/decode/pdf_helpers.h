// The pool of PDF helper processes: poppler runs only inside them, so a hostile file can crash, hang or bloat a
// helper but never this program.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "decode/pdf_protocol.h"
#include "platform/child_process.h"

namespace glimbra::decode {

// Helpers stay running between requests, so poppler builds its global tables once per helper rather than once per
// file. Each caller holds one helper for one request; at most `max_helpers` run at once.
struct PdfHelperPool {
  PdfHelperPool(std::string program, size_t max_helpers);
  ~PdfHelperPool();  // ends the idle helpers; no request may be running
  PdfHelperPool(const PdfHelperPool&) = delete;
  PdfHelperPool& operator=(const PdfHelperPool&) = delete;

  const std::string program;
  const size_t max_helpers;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<platform::ChildProcess> idle;
  size_t handed_out = 0;  // helpers held by callers or being started
};

// The program's pool: glimbra-pdf-helper from the folder of our own executable, up to 8 at once. Never destroyed:
// helpers end by themselves when this process is gone and their socket closes.
PdfHelperPool& pdf_helpers();

// Only `failed` says something about the file; the scan remembers it until the file changes.
enum class PdfRequestOutcome {
  answered,   // the helper replied in time, well formed
  no_helper,  // not answered, through no fault of the file: no helper could be started, none came free within
              // the budget, or the helper was lost and none could be started in its place
  failed,     // the file made its helper fail: it ran out of time, ended or replied nonsense (it was killed and
              // will be replaced), or the path cannot be sent: empty, longer than a helper takes, or holding a NUL
};

// Reads one reply before the deadline; false when it is cut short or not well formed.
using PdfReplyReader = std::function<bool(const platform::ChildProcess& helper, platform::Deadline deadline)>;

// Sends one request for the file at `path` (raw bytes) to a helper and gives `read_reply` until `budget` has passed
// since the helper was ready. Waiting for a free helper is bounded by `budget` too. An idle helper is looked at
// before it is handed out, and one found gone only once the request is sent (killed while idle, not yet ended)
// gets the request again in a newly started helper, with a budget of its own.
PdfRequestOutcome run_pdf_request(PdfHelperPool& pool, pdf_wire::Request request, const std::string& path,
                                  std::chrono::milliseconds budget, const PdfReplyReader& read_reply);

}  // namespace glimbra::decode
