// The pool of PDF helper processes: poppler runs only inside them, so a hostile file can crash, hang or bloat a
// helper but never this program.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "decode/pdf_protocol.h"
#include "platform/child_process.h"

namespace glimbra::decode {

// Helpers stay running between requests, so poppler builds its global tables once per helper rather than once per
// file. Each caller holds one helper for one request; at most `max_helpers` run at once. Each helper caps its own
// address space at 1 GiB; beyond that, the resident memory of the busy helpers together is kept within
// `memory_budget` by a watching thread ("pdf-memory"), which ends the largest of them whenever the sum passes it: that
// request fails. A helper that comes back holding more than its share of the budget is ended rather than kept.
struct PdfHelperPool {
  PdfHelperPool(std::string program, size_t max_helpers, uint64_t memory_budget);
  ~PdfHelperPool();  // stops the watcher and ends the idle helpers; no request may be running
  PdfHelperPool(const PdfHelperPool&) = delete;
  PdfHelperPool& operator=(const PdfHelperPool&) = delete;

  const std::string program;
  const size_t max_helpers;
  const uint64_t memory_budget;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<platform::ChildProcess> idle;
  size_t handed_out = 0;                     // helpers held by callers or being started
  std::vector<platform::ChildProcess> busy;  // running helpers held by callers: watched, never reaped while here
  size_t ended_over_budget = 0;
  bool stopping = false;
  std::condition_variable watch;
  std::thread watcher;
};

// Where the program finds its PDF helper: beside `executable` (the build folder, the self-contained folder),
// else where an installation puts it, libexec/glimbra-pro/ beside the executable's bin/ (cmake/install.cmake).
std::string pdf_helper_for(const std::filesystem::path& executable);

// The program's pool: glimbra-pdf-helper where pdf_helper_for finds it for our own executable, up to 8 at once,
// within the machine's memory budget (machine_memory_budget). Never destroyed: helpers end by themselves when this
// process is gone and their socket closes.
PdfHelperPool& pdf_helpers();

// Only `failed` says something about the file; the scan remembers it until the file changes.
enum class PdfRequestOutcome {
  answered,   // the helper replied in time, well formed
  no_helper,  // not answered, through no fault of the file: no helper could be started, none came free within
              // the budget, or the helper was lost and none could be started in its place
  failed,     // the file made its helper fail: it ran out of time or memory, ended or replied nonsense (it was
              // killed and will be replaced), or the path cannot be sent: empty, longer than a helper takes, or
              // holding a NUL
};

// Reads one reply before the deadline; false when it is cut short or not well formed.
using PdfReplyReader = std::function<bool(const platform::ChildProcess& helper, platform::Deadline deadline)>;

// Sends one request for the file at `path` (raw bytes) to a helper and gives `read_reply` until `budget` has passed
// since the helper was ready. Waiting for a free helper is bounded by `budget` too. An idle helper is looked at
// before it is handed out, and one found gone only once the request is sent (killed while idle, not yet ended)
// gets the request again in a newly started helper, with a budget of its own.
PdfRequestOutcome run_pdf_request(PdfHelperPool& pool, pdf_wire::Request request, const std::string& path,
                                  std::chrono::milliseconds budget, const PdfReplyReader& read_reply);

// Reads the reply to the request for `paths[index]`.
using PdfBatchReplyReader =
    std::function<bool(size_t index, const platform::ChildProcess& helper, platform::Deadline deadline)>;

// The same request for several files, sent to one helper at once: it answers them one after another without a
// round trip in between, each within `budget` of the answer before it. Meant for short replies: every request is
// sent before the first reply is read. Every file gets the outcome it would get
// alone: a file that makes the helper fail is the one to blame, and the files after it go to another helper.
std::vector<PdfRequestOutcome> run_pdf_requests(PdfHelperPool& pool, pdf_wire::Request request,
                                                const std::vector<std::string>& paths, std::chrono::milliseconds budget,
                                                const PdfBatchReplyReader& read_reply);

}  // namespace glimbra::decode
