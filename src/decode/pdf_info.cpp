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

void silence_poppler() {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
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
  silence_poppler();
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
  if (!doc || doc->is_locked()) return nullptr;
  return doc;
}

std::optional<PdfInfo> read_pdf_info(const std::string& path, std::chrono::milliseconds budget) {
  if (abandoned_workers.load() >= kMaxAbandonedWorkers) return std::nullopt;
  auto outcome = std::make_shared<Outcome>();
  std::thread worker;
  try {
    worker = platform::spawn_named_thread("pdf-info", [outcome, path] {
      std::optional<PdfInfo> info;
      try {
        info = read_now(path);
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
    return std::nullopt;
  }
  std::unique_lock lock(outcome->mutex);
  if (outcome->done_changed.wait_for(lock, budget, [&] { return outcome->done; })) {
    lock.unlock();
    worker.join();
    return outcome->info;
  }
  outcome->abandoned = true;
  abandoned_workers.fetch_add(1);
  lock.unlock();
  worker.detach();
  return std::nullopt;
}

}  // namespace glimbra::decode
