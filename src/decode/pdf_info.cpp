#include "decode/pdf_info.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "platform/threads.h"

namespace glimbra::decode {

namespace {

constexpr int kMaxAbandonedWorkers = 2;
std::atomic<int> abandoned_workers{0};

// Poppler builds its global tables when the first document opens and drops them when the last one closes, which
// made every PDF of a scan pay the whole set-up again. One small document kept open for the life of the process
// keeps the tables. Poppler's error output is silenced: a damaged capture file is not worth a message.
void prepare_poppler() {
  static std::once_flag once;
  std::call_once(once, [] {
    poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    static const char kTiny[] =
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\n"
        "trailer<</Root 1 0 R>>\n%%EOF\n";
    static poppler::document* keeper = poppler::document::load_from_raw_data(kTiny, sizeof kTiny - 1);
    (void)keeper;
  });
}

// Points rounded half away from zero, clamped to the 32-bit range.
uint32_t whole_points(double points) {
  const float value = static_cast<float>(points);
  if (!(value > 0)) return 0;
  const float rounded = std::round(value);
  if (rounded >= 4294967295.0f) return 4294967295u;
  return static_cast<uint32_t>(rounded);
}

std::optional<PdfInfo> read_now(const std::string& path) {
  const auto doc = open_pdf_document(path);
  if (!doc) return std::nullopt;
  const int pages = doc->pages();
  if (pages <= 0) return std::nullopt;
  const std::unique_ptr<poppler::page> page(doc->create_page(0));
  if (!page) return std::nullopt;
  const poppler::rectf box = page->page_rect(poppler::media_box);
  const uint32_t w = whole_points(box.width());
  const uint32_t h = whole_points(box.height());
  const auto orientation = page->orientation();
  const bool quarter_turn = orientation == poppler::page::landscape || orientation == poppler::page::seascape;
  return PdfInfo{static_cast<uint32_t>(pages), quarter_turn ? h : w, quarter_turn ? w : h};
}

struct Outcome {
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  bool abandoned = false;
  std::optional<PdfInfo> info;
};

}  // namespace

std::unique_ptr<poppler::document> open_pdf_document(const std::string& path) {
  prepare_poppler();
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
  if (!doc || doc->is_locked()) return nullptr;
  return doc;
}

PdfInfoResult read_pdf_info(const std::string& path, std::chrono::milliseconds budget) {
  return read_pdf_info_with(path, budget, read_now);
}

PdfInfoResult read_pdf_info_with(const std::string& path, std::chrono::milliseconds budget, const PdfReader& reader) {
  if (abandoned_workers.load() >= kMaxAbandonedWorkers) return PdfInfoResult{std::nullopt, true};
  auto outcome = std::make_shared<Outcome>();
  std::thread worker;
  try {
    worker = platform::spawn_named_thread("pdf-info", [outcome, path, reader] {
      std::optional<PdfInfo> info;
      try {
        info = reader(path);
      } catch (...) {
        info.reset();
      }
      std::lock_guard lock(outcome->mutex);
      outcome->info = info;
      outcome->done = true;
      if (outcome->abandoned) abandoned_workers.fetch_sub(1);
      outcome->done_changed.notify_all();
    });
  } catch (const std::system_error&) {
    return PdfInfoResult{std::nullopt, true};
  }
  std::unique_lock lock(outcome->mutex);
  if (outcome->done_changed.wait_for(lock, budget, [&] { return outcome->done; })) {
    lock.unlock();
    worker.join();
    return PdfInfoResult{outcome->info, false};
  }
  outcome->abandoned = true;
  abandoned_workers.fetch_add(1);
  lock.unlock();
  worker.detach();
  return PdfInfoResult{};
}

}  // namespace glimbra::decode
