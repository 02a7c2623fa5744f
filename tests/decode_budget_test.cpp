// The memory budget that thumbnail decodes share: waiting in turn, what each route holds, and the reduced reads of
// images too large to be decoded whole within it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "decode/decode_budget.h"
#include "decode/full_decode.h"
#include "decode/jpeg_decode.h"
#include "decode/png_decode.h"
#include "support/image_fixtures.h"
#include "thumbnails/job_queue.h"
#include "thumbnails/render.h"

namespace glimbra::decode {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using testing::make_jpeg;
using testing::make_png;
using testing::painted_image;

constexpr uint64_t kMiB = uint64_t(1) << 20;

// Waits until `done` holds, for at most a minute.
template <typename Condition>
bool eventually(Condition done) {
  const auto deadline = Clock::now() + 60s;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A file in memory, read by the decoders as they read captures.
struct MemoryFile {
  explicit MemoryFile(const std::string& bytes) : data(bytes), file(::fmemopen(data.data(), data.size(), "rb")) {}
  ~MemoryFile() { std::fclose(file); }
  std::string data;
  std::FILE* file;
};

// Colours that differ from pixel to pixel, with an alpha that varies too when there is one.
std::function<void(uint32_t, uint32_t, uint16_t*)> busy_paint(uint8_t channels, uint8_t depth) {
  const uint32_t top = depth == 16 ? 65535 : 255;
  return [=](uint32_t x, uint32_t y, uint16_t* s) {
    for (uint32_t c = 0; c < channels; ++c) s[c] = uint16_t(((x * 7 + y * 13 + c * 50) * 37 + (x ^ y)) % (top + 1));
    if (channels == 2 || channels == 4) s[channels - 1] = uint16_t((x + y) % 3 == 0 ? 0 : (x * 3 + y) % (top + 1));
  };
}

TEST(DecodeBudget, WaitersAreServedInTurnAndLaterSmallOnesLeaveRoomForEarlierOnes) {
  DecodeBudget budget(100);
  DecodeGrant first(budget);
  ASSERT_TRUE(first.reserve(60));
  EXPECT_FALSE(DecodeGrant(budget).reserve(101)) << "more than the whole budget is refused at once";

  std::mutex m;
  std::vector<std::string> order;
  const auto take = [&](const char* name, uint64_t bytes, std::unique_ptr<DecodeGrant>& out) {
    return std::thread([&, name, bytes] {
      auto grant = std::make_unique<DecodeGrant>(budget);
      EXPECT_TRUE(grant->reserve(bytes));
      std::lock_guard lock(m);
      order.push_back(name);
      out = std::move(grant);
    });
  };
  std::unique_ptr<DecodeGrant> large, small;
  std::thread a = take("large", 70, large);
  ASSERT_TRUE(eventually([&] { return budget.waiters() == 1; }));
  // The small one would fit beside the first grant, but not beside it and the large one that came earlier.
  std::thread b = take("small", 40, small);
  ASSERT_TRUE(eventually([&] { return budget.waiters() == 2; }));
  {
    std::lock_guard lock(m);
    EXPECT_TRUE(order.empty());
  }
  first.release();
  a.join();
  {
    std::lock_guard lock(m);
    EXPECT_EQ(order, std::vector<std::string>{"large"});
  }
  EXPECT_EQ(budget.waiters(), 1u) << "the small one does not fit beside the large one";
  large.reset();
  b.join();
  EXPECT_EQ(order, (std::vector<std::string>{"large", "small"}));
  EXPECT_EQ(budget.peak_held(), 70u);
}

// Each route holds at least the raster it makes and, for a progressive JPEG, the frame's coefficients.
TEST(DecodeBudget, EachRouteHoldsWhatItAllocates) {
  struct Case {
    std::string name;
    std::string bytes;
    bool whole;           // through the whole-image reader, else the thumbnail's own route
    uint64_t least_held;  // bytes
    uint32_t width, height;
  };
  const auto rgba = painted_image(1000, 800, 4, 8, busy_paint(4, 8));
  const auto rgb = painted_image(1600, 1200, 3, 8, busy_paint(3, 8));
  const std::vector<Case> cases = {
      {"interlaced PNG whole", make_png(rgba, {true, 0}), true, 1000 * 800 * 4, 1000, 800},
      {"PNG turned a quarter", make_png(rgba, {false, 6}), true, 2 * 1000 * 800 * 4, 800, 1000},
      {"progressive JPEG scaled", make_jpeg(rgb, {true, false, 0}), false, 1600 * 1200 * 3 * 2, 800, 600},
      {"JPEG turned a quarter, whole", make_jpeg(rgb, {false, false, 6}), true, 2 * 1600 * 1200 * 3, 1200, 1600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeBudget budget(512 * kMiB);
    MemoryFile in(c.bytes);
    std::optional<Image> image;
    {
      DecodeGrant grant(budget);
      image = c.whole ? decode_full_image(in.file, 560, 1.0, grant) : decode_jpeg_scaled(in.file, 400, 1.0, grant);
    }
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_GE(budget.peak_held(), c.least_held);
  }
}

// The passes of an interlaced image, reduced as they arrive, give exactly what the streamed rows of the same image
// give: every pixel lands in its block once, colour weighted by alpha.
TEST(DecodeBudget, InterlacedPassesReduceLikeStreamedRows) {
  struct Case {
    uint32_t width, height;
    uint8_t channels, depth;
    uint32_t target;
    double ratio;
  };
  const std::vector<Case> cases = {
      {1400, 1400, 3, 8, 70, 1.0},   // s = 10
      {1403, 1397, 4, 8, 70, 1.0},   // partial blocks at both edges
      {1403, 2500, 2, 8, 100, 1.4},  // grey with alpha, cropped to 1964 rows
      {997, 601, 1, 8, 35, 1.0},     // grey, s = 14
      {700, 500, 4, 16, 100, 1.0},   // 16 bits taken to 8
      {13, 9, 3, 8, 560, 1.0},       // s = 1: the pixels as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.channels));
    const Image source = painted_image(c.width, c.height, c.channels, c.depth, busy_paint(c.channels, c.depth));
    DecodeBudget budget(256 * kMiB);
    DecodeGrant grant(budget);
    MemoryFile plain(make_png(source)), interlaced(make_png(source, {true, 0}));
    PngRoute streamed = decode_png_subsampled(plain.file, c.target, c.ratio, grant);
    ASSERT_TRUE(streamed.image.has_value());
    const std::optional<Image> reduced = decode_png_reduced(interlaced.file, c.target, c.ratio, grant);
    ASSERT_TRUE(reduced.has_value());
    EXPECT_EQ(reduced->width, streamed.image->width);
    EXPECT_EQ(reduced->height, streamed.image->height);
    EXPECT_EQ(reduced->channels, streamed.image->channels);
    EXPECT_TRUE(reduced->pixels == streamed.image->pixels);
  }
}

// An image whose whole decode alone passes the budget is read reduced; one whose reduction passes it too gets
// nothing. Neither waits.
TEST(DecodeBudget, TooLargeToDecodeWholeIsReadReducedOrNotAtAll) {
  const Image source = painted_image(1400, 1000, 3, 8, busy_paint(3, 8));
  struct Case {
    std::string name;
    std::string bytes;
    uint64_t budget;
    bool decodes;
    uint32_t width, height;
  };
  const std::vector<Case> cases = {
      {"interlaced PNG", make_png(source, {true, 0}), 3 * kMiB, true, 140, 100},
      {"PNG turned a quarter", make_png(source, {false, 8}), 3 * kMiB, true, 143, 200},  // s = 1000 / 140
      {"reduction too large as well", make_png(source, {true, 0}), kMiB, false, 0, 0},
      {"JPEG scaled by its codec", make_jpeg(source), 12 * kMiB, true, 175, 125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeBudget budget(c.budget);
    DecodeGrant grant(budget);
    MemoryFile in(c.bytes);
    const std::optional<Image> image = decode_full_image(in.file, 70, 1.0, grant);
    ASSERT_EQ(image.has_value(), c.decodes);
    if (!image) continue;
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
  }
}

// Several large images requested together take turns within the budget: every one of them gets its thumbnail.
TEST(DecodeBudget, LargeImagesRequestedTogetherWaitTheirTurn) {
  testing::TempFolder dir;
  const Image source = painted_image(1200, 1200, 4, 8, busy_paint(4, 8));
  const std::string bytes = make_png(source, {true, 0});
  // Room for one whole decode of 5.5 MiB, not two.
  DecodeBudget budget(9 * kMiB);
  auto state = std::make_shared<thumbnails::ThumbnailState>(dir.path() / "Thumbnails", budget);
  auto queue = thumbnails::start_thumbnail_workers(4);
  constexpr int kImages = 6;
  std::mutex m;
  std::condition_variable done;
  int answered = 0, made = 0;
  for (int i = 0; i < kImages; ++i) {
    const fs::path path = dir.path() / ("big-" + std::to_string(i) + ".png");
    testing::write_file(path, bytes);
    thumbnails::ThumbnailSource capture{"c" + std::to_string(i), path, "png", 1, bytes.size(), false};
    thumbnails::push_thumbnail_job(*queue, [&, capture] {
      auto thumbnail =
          thumbnails::render_thumbnail(*state, capture, dir.path() / "library", thumbnails::ThumbnailSize::grid);
      std::lock_guard lock(m);
      ++answered;
      if (thumbnail) ++made;
      done.notify_all();
    });
  }
  std::unique_lock lock(m);
  ASSERT_TRUE(done.wait_for(lock, 120s, [&] { return answered == kImages; }));
  EXPECT_EQ(made, kImages);
  EXPECT_GT(budget.peak_held(), 5 * kMiB) << "each was decoded whole";
}

}  // namespace
}  // namespace glimbra::decode
