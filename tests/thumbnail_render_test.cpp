// Thumbnails made from fixture files: sizes, formats, crops, orientations and a few pixels; hostile files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <zlib.h>

#include "decode/full_decode.h"
#include "decode/jpeg_decode.h"
#include "decode/pdf_render.h"
#include "decode/png_decode.h"
#include "decode/resize.h"
#include "support/image_fixtures.h"
#include "thumbnails/render.h"

namespace glimbra::thumbnails {
namespace {

namespace fs = std::filesystem;
using decode::Image;
using testing::make_jpeg;
using testing::make_pdf;
using testing::make_png;
using testing::painted_image;

using testing::TempFolder;

// Expected 8-bit colour at one point of a decoded thumbnail. FixtureTable allows 12 either way on
// r, g and b and compares alpha exactly. A negative `a` skips the alpha check, and a point outside
// the output is skipped.
struct Pixel {
  uint32_t x, y;
  int r, g, b, a;  // a < 0: not checked
};

// A budget that every fixture here fits in whole.
decode::DecodeBudget& roomy_budget() {
  // A function-local static, so it is built once, on first use, and every decode in this test
  // binary draws its grants from the same budget of 1 << 30.
  static decode::DecodeBudget budget(uint64_t(1) << 30);
  return budget;
}

// The capture decoded by its route, with a grant of the roomy budget.
std::optional<Image> decode_with_room(const ThumbnailSource& capture, ThumbnailSize size) {
  // The grant lives until this function returns, so it covers exactly one decode_capture call.
  decode::DecodeGrant grant(roomy_budget());
  return decode_capture(capture, size, grant);
}

// Decodes encoded bytes from memory with our own whole-image decoder.
Image decode_bytes(const std::string& bytes) {
  // fmemopen takes a non-const buffer, hence the cast. The stream is opened read-only, and `bytes`
  // outlives it because it is closed before returning.
  std::FILE* f = ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  decode::DecodeGrant grant(roomy_budget());
  auto image = decode::decode_full_image(f, 560, 1.0, grant);
  std::fclose(f);
  // A non-fatal failure plus an empty Image, so the callers' width and height checks fail and
  // report, rather than the test stopping here.
  if (!image) ADD_FAILURE() << "output does not decode";
  return image ? *image : Image{};
}

// 8-bit view of one sample.
int sample(const Image& image, uint32_t x, uint32_t y, uint32_t c) {
  // Row-major samples with channels interleaved, counted in samples, not bytes. For example, width
  // 100 with 3 channels puts (x 2, y 1, channel 0) at (1 * 100 + 2) * 3 = 306.
  const size_t at = (size_t(y) * image.width + x) * image.channels + c;
  // 16-bit pixels are indexed as uint16_t so `at` stays a sample index. Shifting by 8 keeps the
  // high byte: 65535 gives 255 and 32768 gives 128.
  if (image.depth == 16) return reinterpret_cast<const uint16_t*>(image.pixels.data())[at] >> 8;
  return image.pixels[at];
}

// Solid halves: red on the top (or left), blue on the bottom (or right).
auto halves(uint32_t width, uint32_t height, bool split_vertically) {
  // Width and height are captured by value, so the painter stays usable after halves returns.
  // Split vertically, red is x < width / 2; otherwise red is y < height / 2. For 64 x 48, rows 0
  // to 23 are red.
  return [=](uint32_t x, uint32_t y, uint16_t* s) {
    const bool first = split_vertically ? x < width / 2 : y < height / 2;
    s[0] = first ? 255 : 0;
    s[1] = 0;
    s[2] = first ? 0 : 255;
    s[3] = 255;
  };
}

// One fixture. `bytes` is a generator, so each file is built only when its case runs. `width`,
// `height`, `type` and `pixels` describe the expected thumbnail. `format` is the format handed to
// the source, which may disagree with the file's contents or extension.
struct RenderCase {
  std::string name;
  std::string file_name;
  std::function<std::string()> bytes;
  ThumbnailSize size;
  uint32_t width, height;
  std::string type;
  std::vector<Pixel> pixels;
  std::string format = "png";
};

// Three 8-bit channels painted as red and blue halves: top and bottom by default, left and right
// when split_vertically.
std::string rgb_png(uint32_t w, uint32_t h, bool split_vertically = false) {
  return make_png(painted_image(w, h, 3, 8, halves(w, h, split_vertically)));
}

std::vector<RenderCase> render_cases() {
  // Grid thumbnails scale down to 560 wide and crop taller images to a square. For example, 1920 x
  // 1080 becomes 560 x (1080 * 560 / 1920) = 315. A red pixel near the bottom of a cropped tall
  // page shows the square comes from the top.
  const auto grid = ThumbnailSize::grid;
  // Inspector thumbnails scale to 960 wide and crop at a height of 1.4 times the width: 1200 x
  // 4000 gives 960 x 1344. A 1600 x 1200 image turned to portrait gives 960 x 1280, below the
  // limit, so it is not cropped.
  const auto inspector = ThumbnailSize::inspector;
  // The PDF cases paint the content stream `1 0 0 rg 0 0 100 100 re f`: a red 100 x 100 square at
  // the bottom left of a 200 x 100 page. The page renders at 560 x 280, red at the bottom left and
  // white at the top right. Files named with the wrong extension expect the decoder chosen by
  // content.
  return {
      {"small landscape kept as it is",
       "a.png",
       [] { return rgb_png(300, 200); },
       grid,
       300,
       200,
       "image/jpeg",
       {{10, 10, 255, 0, 0, -1}, {10, 190, 0, 0, 255, -1}}},
      {"screen landscape scaled",
       "a.png",
       [] { return rgb_png(1920, 1080); },
       grid,
       560,
       315,
       "image/jpeg",
       {{280, 20, 255, 0, 0, -1}, {280, 300, 0, 0, 255, -1}}},
      {"tall page cropped to a square",
       "a.png",
       [] { return rgb_png(1200, 4000); },
       grid,
       560,
       560,
       "image/jpeg",
       {{280, 550, 255, 0, 0, -1}}},
      {"tall page in the inspector",
       "a.png",
       [] { return rgb_png(1200, 4000); },
       inspector,
       960,
       1344,
       "image/jpeg",
       {{480, 1340, 255, 0, 0, -1}}},
      {"box-reduced tall page",
       "a.png",
       [] { return rgb_png(2400, 3000); },
       grid,
       560,
       560,
       "image/jpeg",
       {{10, 10, 255, 0, 0, -1}}},
      {"1 x 5000 in the grid",
       "a.png",
       [] { return rgb_png(1, 5000); },
       grid,
       1,
       1,
       "image/jpeg",
       {{0, 0, 255, 0, 0, -1}}},
      {"1 x 5000 in the inspector", "a.png", [] { return rgb_png(1, 5000); }, inspector, 1, 1, "image/jpeg", {}},
      {"5000 x 1 in the grid",
       "a.png",
       [] { return rgb_png(5000, 1, true); },
       grid,
       560,
       1,
       "image/jpeg",
       {{10, 0, 255, 0, 0, -1}, {550, 0, 0, 0, 255, -1}}},
      {"5000 x 1 in the inspector",
       "a.png",
       [] { return rgb_png(5000, 1, true); },
       inspector,
       960,
       1,
       "image/jpeg",
       {}},
      {"alpha all 255 becomes JPEG",
       "a.png",
       [] {
         // Every alpha is 255, so the alpha channel carries nothing and the output is JPEG.
         return make_png(painted_image(
             100, 80, 4, 8, [](uint32_t, uint32_t, uint16_t* s) { s[0] = 20, s[1] = 200, s[2] = 20, s[3] = 255; }));
       },
       grid,
       100,
       80,
       "image/jpeg",
       {{50, 40, 20, 200, 20, -1}}},
      {"one alpha of 254 keeps PNG with alpha",
       "a.png",
       [] {
         // A single alpha of 254 is enough to keep PNG. At 100 x 80 nothing is scaled, so that
         // pixel's alpha and its neighbour's can be compared exactly.
         return make_png(painted_image(100, 80, 4, 8, [](uint32_t x, uint32_t y, uint16_t* s) {
           s[0] = 20, s[1] = 200, s[2] = 20, s[3] = (x == 7 && y == 9) ? 254 : 255;
         }));
       },
       grid,
       100,
       80,
       "image/png",
       {{7, 9, 20, 200, 20, 254}, {8, 9, 20, 200, 20, 255}}},
      {"interlaced PNG decoded whole",
       "a.png",
       [] {
         // The make_png options are {interlaced, eXIf orientation}, as the case names here show.
         return make_png(painted_image(64, 48, 3, 8, halves(64, 48, false)), {true, 0});
       },
       grid,
       64,
       48,
       "image/jpeg",
       {{5, 5, 255, 0, 0, -1}, {5, 45, 0, 0, 255, -1}}},
      {"16-bit opaque PNG streamed at 8 bits",
       "a.png",
       [] {
         // 65535 and 32896 read through their high bytes as 255 and 128, which are the expected
         // 8-bit values.
         return make_png(painted_image(40, 30, 3, 16,
                                       [](uint32_t, uint32_t, uint16_t* s) { s[0] = 65535, s[1] = 32896, s[2] = 0; }));
       },
       grid,
       40,
       30,
       "image/jpeg",
       {{20, 15, 255, 128, 0, -1}}},
      {"16-bit interlaced PNG with alpha stays 16-bit",
       "a.png",
       [] {
         return make_png(painted_image(40, 30, 4, 16,
                                       [](uint32_t x, uint32_t, uint16_t* s) {
                                         // Half the columns carry alpha 32768, so the output keeps
                                         // alpha and 16 bits; sampled, that alpha reads 128.
                                         s[0] = 65535, s[1] = 0, s[2] = 0, s[3] = x < 20 ? 65535 : 32768;
                                       }),
                         {true, 0});
       },
       grid,
       40,
       30,
       "image/png",
       {{5, 5, 255, 0, 0, 255}, {30, 5, 255, 0, 0, 128}}},
      {"PNG with eXIf orientation 3 turned before the crop",
       "a.png",
       [] {
         // Orientation 3 is a half turn, so the blue bottom half comes to the top before the
         // square is cut from the top. The centre of the 100 x 100 output is therefore blue.
         return make_png(painted_image(100, 300, 3, 8, halves(100, 300, false)), {false, 3});
       },
       grid,
       100,
       100,
       "image/jpeg",
       {{50, 50, 0, 0, 255, -1}}},
      {"JPEG orientation 6 in the grid",
       "a.jpg",
       [] {
         // Orientation 6 turns the image a quarter clockwise for display. The red left half
         // becomes the top of a 1200 x 1600 portrait, and its square crop is red above and blue
         // below.
         return make_jpeg(painted_image(1600, 1200, 3, 8, halves(1600, 1200, true)), {false, false, 6});
       },
       grid,
       560,
       560,
       "image/jpeg",
       {{280, 10, 255, 0, 0, -1}, {280, 550, 0, 0, 255, -1}}},
      {"JPEG orientation 6 in the inspector",
       "a.jpg",
       [] {
         // Turned to 1200 x 1600 and scaled to 960 wide: 1600 * 960 / 1200 = 1280 high.
         return make_jpeg(painted_image(1600, 1200, 3, 8, halves(1600, 1200, true)), {false, false, 6});
       },
       inspector,
       960,
       1280,
       "image/jpeg",
       {{480, 10, 255, 0, 0, -1}, {480, 1270, 0, 0, 255, -1}}},
      {"JPEG orientation 6 after many other APP1 segments",
       "a.jpg",
       [] {
         // Turned to 120 x 160, below the target width, then cropped to a 120 x 120 square.
         return make_jpeg(painted_image(160, 120, 3, 8, halves(160, 120, true)), {false, false, 6, 300});
       },
       grid,
       120,
       120,
       "image/jpeg",
       {{60, 5, 255, 0, 0, -1}, {60, 115, 0, 0, 255, -1}}},
      {"large baseline JPEG decoded at half size",
       "a.jpeg",
       [] { return make_jpeg(painted_image(4000, 3000, 3, 8, halves(4000, 3000, false))); },
       grid,
       560,
       420,
       "image/jpeg",
       {{10, 10, 255, 0, 0, -1}, {10, 410, 0, 0, 255, -1}}},
      {"progressive JPEG",
       "a.jpg",
       [] {
         // Progressive 2400 x 1800 becomes 560 x (1800 * 560 / 2400) = 420, the same as the
         // baseline case.
         return make_jpeg(painted_image(2400, 1800, 3, 8, halves(2400, 1800, false)), {true, false, 0});
       },
       grid,
       560,
       420,
       "image/jpeg",
       {{10, 10, 255, 0, 0, -1}, {10, 410, 0, 0, 255, -1}}},
      {"CMYK JPEG",
       "a.jpg",
       [] {
         // Painted as RGB. The CMYK option changes only the encoding, so the same red and blue are
         // expected back.
         return make_jpeg(painted_image(64, 64, 3, 8, halves(64, 64, false)), {false, true, 0});
       },
       grid,
       64,
       64,
       "image/jpeg",
       {{5, 5, 255, 0, 0, -1}, {5, 60, 0, 0, 255, -1}}},
      {"PNG named .jpg",
       "a.jpg",
       [] { return rgb_png(300, 200); },
       grid,
       300,
       200,
       "image/jpeg",
       {{10, 10, 255, 0, 0, -1}}},
      {"JPEG named .png",
       "a.png",
       [] { return make_jpeg(painted_image(1600, 1200, 3, 8, halves(1600, 1200, false))); },
       grid,
       560,
       420,
       "image/jpeg",
       {{10, 10, 255, 0, 0, -1}, {10, 410, 0, 0, 255, -1}}},
      {"PDF named .png",
       "a.png",
       [] { return make_pdf(200, 100, 0, "1 0 0 rg 0 0 100 100 re f"); },
       grid,
       560,
       280,
       "image/jpeg",
       {{10, 270, 255, 0, 0, -1}, {550, 10, 255, 255, 255, -1}}},
      {"PNG named .pdf",
       "a.pdf",
       [] { return rgb_png(300, 200); },
       grid,
       300,
       200,
       "image/jpeg",
       {{10, 10, 255, 0, 0, -1}},
       "pdf"},
      {"PDF page turned by /Rotate 90, grid",
       "a.pdf",
       [] { return make_pdf(200, 100, 90, "1 0 0 rg 0 0 100 100 re f"); },
       grid,
       560,
       560,
       "image/jpeg",
       {{10, 10, 255, 0, 0, -1}, {550, 550, 255, 0, 0, -1}},
       "pdf"},
      {"PDF page turned by /Rotate 90, inspector",
       "a.pdf",
       [] { return make_pdf(200, 100, 90, "1 0 0 rg 0 0 100 100 re f"); },
       inspector,
       960,
       1344,
       "image/jpeg",
       {{10, 10, 255, 0, 0, -1}, {10, 1300, 255, 255, 255, -1}},
       "pdf"},
  };
}

// Each case writes its file, decodes it through the capture route, finishes the thumbnail, then
// decodes the thumbnail's bytes again to check its size and pixels. Cases reuse file names in one
// folder, so each case overwrites the previous file.
TEST(ThumbnailRender, FixtureTable) {
  TempFolder dir;
  for (const RenderCase& c : render_cases()) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir.path() / c.file_name;
    testing::write_file(path, c.bytes());
    ThumbnailSource capture{"id", path, c.format, 1, 1, false};
    auto decoded = decode_with_room(capture, c.size);
    ASSERT_TRUE(decoded.has_value());
    auto thumbnail = finish_thumbnail(std::move(*decoded), c.size);
    ASSERT_TRUE(thumbnail.has_value());
    EXPECT_EQ(thumbnail->content_type, c.type);
    const Image out = decode_bytes(thumbnail->bytes);
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    for (const Pixel& p : c.pixels) {
      // Size mismatches are already reported above. Sampling past the output's edges would read
      // outside its pixels.
      if (p.x >= out.width || p.y >= out.height) {
        continue;
      }
      SCOPED_TRACE("pixel " + std::to_string(p.x) + "," + std::to_string(p.y));
      // Grey output has one colour channel, so r, g and b are all compared against channel 0.
      const bool colour = out.channels >= 3;
      EXPECT_NEAR(sample(out, p.x, p.y, 0), p.r, 12);
      EXPECT_NEAR(sample(out, p.x, p.y, colour ? 1 : 0), p.g, 12);
      EXPECT_NEAR(sample(out, p.x, p.y, colour ? 2 : 0), p.b, 12);
      if (p.a >= 0) {
        // Alpha is taken from the last channel and must match exactly.
        EXPECT_EQ(sample(out, p.x, p.y, out.channels - 1), p.a);
      }
    }
  }
}

TEST(ThumbnailRender, SixteenBitTransparencyIsEncodedAsSixteenBitPng) {
  TempFolder dir;
  const fs::path path = dir.path() / "deep.png";
  testing::write_file(
      path, make_png(painted_image(8, 8, 4, 16,
                                   [](uint32_t, uint32_t, uint16_t* s) { s[0] = s[1] = s[2] = 1000, s[3] = 30000; }),
                     {true, 0}));
  auto thumbnail =
      finish_thumbnail(*decode_with_room({"id", path, "png", 1, 1, false}, ThumbnailSize::grid), ThumbnailSize::grid);
  ASSERT_TRUE(thumbnail.has_value());
  // The PNG signature (8 bytes), the chunk length (4) and "IHDR" (4) put the width at 16 and the
  // height at 20. The bit depth follows at 24 and the colour type at 25, so 26 bytes are needed.
  ASSERT_GT(thumbnail->bytes.size(), 26u);
  EXPECT_EQ(uint8_t(thumbnail->bytes[24]), 16) << "IHDR bit depth";
  EXPECT_EQ(uint8_t(thumbnail->bytes[25]), 6) << "IHDR colour type RGBA";
}

// Quality 85 scales the standard luminance table's first entry 16 to (16 * 30 + 50) / 100 = 5; every component
// is sampled 1x1; grey input still becomes a three-component JPEG.
TEST(ThumbnailRender, JpegIsQuality85WithoutChromaSubsampling) {
  // A horizontal ramp from 0 to 245 in steps of 5, single channel.
  const Image grey = painted_image(50, 40, 1, 8, [](uint32_t x, uint32_t, uint16_t* s) { s[0] = uint16_t(x * 5); });
  auto thumbnail = finish_thumbnail(grey, ThumbnailSize::grid);
  ASSERT_TRUE(thumbnail.has_value());
  const std::string& jpeg = thumbnail->bytes;
  ASSERT_EQ(thumbnail->content_type, "image/jpeg");
  const size_t dqt = jpeg.find("\xFF\xDB");
  ASSERT_NE(dqt, std::string::npos);
  // After the two marker bytes and the two length bytes, byte 4 holds precision and table id (0
  // means 8-bit, table 0), and byte 5 is the table's first entry.
  EXPECT_EQ(uint8_t(jpeg[dqt + 4]), 0) << "8-bit table 0";
  EXPECT_EQ(uint8_t(jpeg[dqt + 5]), 5);
  // SOF0 is the baseline frame marker. After it come the length (2 bytes), the precision (1), the
  // height (2) and the width (2). The component count sits at offset 9, then 3 bytes per
  // component: id, sampling and table.
  const size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos) << "baseline";
  ASSERT_EQ(uint8_t(jpeg[sof + 9]), 3) << "components";
  // 0x11 means one horizontal and one vertical sampling factor, i.e. no subsampling.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(uint8_t(jpeg[sof + 11 + c * 3]), 0x11) << c;
  // SOI (2 bytes), the APP0 marker (2) and its length (2) put the identifier at offset 6; the 5
  // bytes include its NUL.
  EXPECT_EQ(jpeg.substr(6, 5), std::string("JFIF\0", 5));
}

// The triangle filter averages neighbours: a 2:1 reduction of alternating 0/200 columns gives their mean.
TEST(ThumbnailRender, TriangleFilterAveragesAlternatingColumns) {
  // 1120 columns reduced to 560 is exactly 2:1, so every output column covers a symmetric window
  // of 0s and 200s.
  const Image stripes = painted_image(1120, 2, 1, 8, [](uint32_t x, uint32_t, uint16_t* s) { s[0] = x % 2 ? 200 : 0; });
  const Image out = decode::resize_triangle(stripes, 560, 1);
  // Columns 0 and 559, where the window meets the image border, are left unchecked.
  for (uint32_t x = 1; x < 559; ++x) ASSERT_EQ(out.pixels[x], 100) << x;
}

// Opaque white with rounded transparent corners: two corners store transparent black, two transparent white.
// Scaling must not blend the stored colour of transparent pixels into their neighbours: every pixel of the
// thumbnail that is not fully transparent stays white, on every route that reduces an image with alpha.
TEST(ThumbnailRender, TransparentCornersNeverTurnGrey) {
  struct Case {
    const char* name;
    uint32_t width, height;
    uint8_t depth;
    bool interlaced;  // decoded whole rather than reduced while read
    ThumbnailSize size;
  };
  const Case cases[] = {
      {"reduced while read, then scaled", 2400, 1600, 8, false, ThumbnailSize::grid},
      {"scaled only", 1000, 700, 8, false, ThumbnailSize::inspector},
      {"decoded whole, 16-bit", 1200, 800, 16, true, ThumbnailSize::inspector},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For example, 2400 wide gives a radius of 400.
    const uint32_t radius = c.width / 6;
    const uint16_t top = c.depth == 16 ? 65535 : 255;
    const Image source = painted_image(c.width, c.height, 4, c.depth, [&](uint32_t x, uint32_t y, uint16_t* s) {
      // Clamping x and y into [radius, size - radius - 1] makes the distance zero everywhere
      // except near a corner. For 2400 x 1600 with radius 400, pixel (0, 0) is at a distance of
      // 400 on both axes: 320000 > 160000, so it is a corner.
      const int64_t cx = x < radius ? radius : x >= c.width - radius ? c.width - radius - 1 : int64_t(x);
      const int64_t cy = y < radius ? radius : y >= c.height - radius ? c.height - radius - 1 : int64_t(y);
      const int64_t dx = int64_t(x) - cx, dy = int64_t(y) - cy;
      const bool corner = dx * dx + dy * dy > int64_t(radius) * radius;
      // This is true in the top-right and bottom-left quarters, so those corners store white and
      // the other two store black.
      const bool stores_white = (x < c.width / 2) != (y < c.height / 2);
      // Opaque pixels are white whatever their quarter.
      const uint16_t colour = !corner || stores_white ? top : 0;
      s[0] = s[1] = s[2] = colour;
      s[3] = corner ? 0 : top;
    });
    // Each case gets its own file, named after its width.
    const fs::path path = dir.path() / (std::to_string(c.width) + ".png");
    testing::write_file(path, make_png(source, {c.interlaced, 0}));
    auto decoded = decode_with_room({"id", path, "png", 1, 1, false}, c.size);
    ASSERT_TRUE(decoded.has_value());
    auto thumbnail = finish_thumbnail(std::move(*decoded), c.size);
    ASSERT_TRUE(thumbnail.has_value());
    // The transparent corners require an alpha channel, which means PNG output.
    ASSERT_EQ(thumbnail->content_type, "image/png");
    const Image out = decode_bytes(thumbnail->bytes);
    ASSERT_EQ(out.channels, 4);
    // The output is narrower than the source, so scaling really ran on this route.
    ASSERT_LT(out.width, c.width);
    int translucent = 0;
    for (uint32_t y = 0; y < out.height; ++y) {
      for (uint32_t x = 0; x < out.width; ++x) {
        // Fully transparent pixels may hold any colour and are skipped.
        if (sample(out, x, y, 3) == 0) continue;
        // Partly transparent pixels count. Requiring some below shows the corner edges were
        // actually blended, not cut hard.
        translucent += sample(out, x, y, 3) < 255;
        // At least 254 leaves room for one step of rounding.
        for (uint32_t ch = 0; ch < 3; ++ch) ASSERT_GE(sample(out, x, y, ch), 254) << "grey at " << x << "," << y;
      }
    }
    EXPECT_GT(translucent, 0) << "the corners' edges are blended";
  }
}

std::string png_header_only(uint32_t width, uint32_t height) {
  // A valid signature and IHDR (with its CRC computed by libpng's writer) followed by one tiny IDAT.
  Image one = painted_image(1, 1, 1, 8, [](uint32_t, uint32_t, uint16_t* s) { s[0] = 0; });
  // Bytes 16 to 23 are IHDR's big-endian width and height. For example, 100000 is written as 00 01
  // 86 A0.
  std::string png = make_png(one);
  png[16] = char(width >> 24), png[17] = char(width >> 16), png[18] = char(width >> 8), png[19] = char(width);
  png[20] = char(height >> 24), png[21] = char(height >> 16), png[22] = char(height >> 8), png[23] = char(height);
  // The CRC covers the chunk type and data: "IHDR" starts at 12, and 4 + 13 = 17 bytes. It is
  // written just after them, at 29 to 32.
  const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  png[29] = char(crc >> 24), png[30] = char(crc >> 16), png[31] = char(crc >> 8), png[32] = char(crc);
  return png;
}

// A progressive JPEG whose last scan is repeated thousands of times.
std::string endless_scans_jpeg() {
  // Progressive, so it has several scans to copy from.
  std::string jpeg = make_jpeg(painted_image(64, 64, 3, 8, halves(64, 64, false)), {true, false, 0});
  const size_t last_scan = jpeg.rfind("\xFF\xDA");
  // From the last SOS marker up to the two bytes kept at the end of the file.
  const std::string scan = jpeg.substr(last_scan, jpeg.size() - 2 - last_scan);
  std::string repeated;
  for (int i = 0; i < 5000; ++i) repeated += scan;
  // 5000 copies are inserted before those final two bytes.
  jpeg.insert(jpeg.size() - 2, repeated);
  return jpeg;
}

std::string huge_frame_jpeg() {
  std::string jpeg = make_jpeg(painted_image(16, 16, 3, 8, halves(16, 16, false)));
  // Height and width sit at offsets 5 and 7 after the SOF0 marker, each as two big-endian bytes.
  const size_t sof = jpeg.find("\xFF\xC0");
  jpeg[sof + 5] = char(0xEA), jpeg[sof + 6] = char(0x60);  // height 60000
  jpeg[sof + 7] = char(0xEA), jpeg[sof + 8] = char(0x60);  // width 60000
  return jpeg;
}

TEST(ThumbnailRender, HostileFilesGiveNoThumbnail) {
  TempFolder dir;
  struct Hostile {
    std::string name, file_name, bytes, format;
  };
  // A 600 x 900 PNG cut to its first third leaves the image data incomplete.
  const std::string good_png = rgb_png(600, 900);
  const std::vector<Hostile> cases = {
      {"100000 x 100000 PNG header", "a.png", png_header_only(100000, 100000), "png"},
      {"PNG decompression bomb of 20000 x 20000", "a.png", testing::zero_png(20000, 20000), "png"},
      {"PNG cut off in its first rows", "a.png", good_png.substr(0, good_png.size() / 3), "png"},
      {"empty PNG", "a.png", "", "png"},
      {"JPEG with endless scans", "a.jpg", endless_scans_jpeg(), "jpeg"},
      {"60000 x 60000 JPEG frame", "a.jpg", huge_frame_jpeg(), "jpeg"},
      {"JPEG cut off", "a.jpg", make_jpeg(painted_image(640, 480, 3, 8, halves(640, 480, false))).substr(0, 900),
       "jpeg"},
      {"text named .pdf", "a.pdf", "%PDF-1.4 not really", "pdf"},
      {"text named .gif", "a.gif", "GIF89a", "png"},
  };
  // Every case must yield no decoded image, whatever the cause: oversize headers, decompression
  // bombs, truncation, endless scans, or contents that do not match.
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir.path() / c.file_name;
    testing::write_file(path, c.bytes);
    EXPECT_FALSE(decode_with_room({"id", path, c.format, 1, 1, false}, ThumbnailSize::grid).has_value());
  }
}

// A page that draws a 12000 x 12000 image: the renderer is stopped at its budget and its helper is reaped (other
// helpers may still be running: none has ended unreaped).
TEST(ThumbnailRender, PdfRenderStopsAtItsBudget) {
  TempFolder dir;
  const fs::path path = dir.path() / "heavy.pdf";
  // 12000 * 12000 * 3 = 432000000 zero bytes of image data, stored deflated.
  const std::string pixels = testing::deflated_zeros(uint64_t(12000) * 12000 * 3);
  const std::string image =
      "<< /Type /XObject /Subtype /Image /Width 12000 /Height 12000 /ColorSpace /DeviceRGB "
      "/BitsPerComponent 8 /Filter /FlateDecode /Length " +
      std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream";
  // The content stream scales the image to fill the 600 x 600 page, and the resources dictionary
  // names it Im0.
  testing::write_file(
      path, make_pdf(600, 600, 0, "q 600 0 0 600 0 0 cm /Im0 Do Q", {image}, "<< /XObject << /Im0 5 0 R >> >>"));
  // Rendering is allowed 50 ms.
  EXPECT_FALSE(decode::render_pdf_first_page(path, 560, 560, std::chrono::milliseconds(50)).has_value());
  // waitpid with WNOHANG returns 0 when children remain but none has ended, and -1 when there are
  // none. A positive result would mean an ended child had been left unreaped.
  EXPECT_LE(::waitpid(-1, nullptr, WNOHANG), 0) << "no child left behind";
}

TEST(ThumbnailRender, PngSuite) {
  const fs::path suite = fs::path(GLIMBRA_TESTDATA_DIR) / "pngsuite";
  ASSERT_TRUE(fs::is_directory(suite));
  int valid = 0, broken = 0;
  for (const auto& entry : fs::directory_iterator(suite)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".png") continue;
    SCOPED_TRACE(name);
    auto image = decode_with_room({"id", entry.path(), "png", 1, 1, false}, ThumbnailSize::grid);
    // In PngSuite, file names starting with 'x' are the deliberately corrupt images.
    if (name[0] == 'x') {
      ++broken;
      EXPECT_FALSE(image.has_value());
      continue;
    }
    ++valid;
    ASSERT_TRUE(image.has_value());
    auto thumbnail = finish_thumbnail(std::move(*image), ThumbnailSize::grid);
    ASSERT_TRUE(thumbnail.has_value());
    // Every image of the suite is far below the target width: kept as it is, cropped to a square at most.
    std::string head(24, '\0');
    // The first 24 bytes reach the end of IHDR's width (at 16) and height (at 20).
    std::ifstream(entry.path(), std::ios::binary).read(head.data(), 24);
    const auto be32 = [&](size_t at) {
      return uint32_t(uint8_t(head[at])) << 24 | uint32_t(uint8_t(head[at + 1])) << 16 |
             uint32_t(uint8_t(head[at + 2])) << 8 | uint8_t(head[at + 3]);
    };
    const Image out = decode_bytes(thumbnail->bytes);
    EXPECT_EQ(out.width, be32(16));
    // Wide images keep their height; tall ones are cropped to the width. A 32 x 32 image stays 32
    // x 32.
    EXPECT_EQ(out.height, std::min(be32(16), be32(20)));
  }
  // The counts show the directory really held the suite, not a few stray files.
  EXPECT_GT(valid, 100);
  EXPECT_GT(broken, 5);
}

}  // namespace
}  // namespace glimbra::thumbnails
