#include "decode/png_decode.h"

#include <algorithm>
#include <csetjmp>
#include <memory>

#include <png.h>

#include "decode/orientation.h"
#include "decode/resize.h"

namespace glimbra::decode {

namespace {

// The streamed route holds one row at a time, so this bounds only the time a hostile file can take.
constexpr uint64_t kMaxStreamedPixels = 1ull << 28;

// Everything a decode changes lives here, on the heap, so a longjmp out of libpng loses nothing.
struct PngReader {
  jmp_buf jump{};
  png_structp png = nullptr;
  png_infop info = nullptr;
  Image image;
  std::vector<uint8_t> row;
  std::vector<uint64_t> sums;
  std::vector<png_bytep> rows;

  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

[[noreturn]] void png_fail(png_structp png, png_const_charp) {
  std::longjmp(static_cast<PngReader*>(png_get_error_ptr(png))->jump, 1);
}

void png_silent(png_structp, png_const_charp) {}

std::unique_ptr<PngReader> open_reader(std::FILE* file) {
  auto r = std::make_unique<PngReader>();
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r.get(), png_fail, png_silent);
  if (r->png == nullptr) return nullptr;
  r->info = png_create_info_struct(r->png);
  if (r->info == nullptr) return nullptr;
  png_init_io(r->png, file);
  return r;
}

int png_orientation(PngReader* r) {
  png_uint_32 size = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(r->png, r->info, &size, &exif) == 0 || exif == nullptr) return 1;
  return exif_orientation(exif, size);
}

bool plain_layout(int colour_type) {
  return colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ||
         colour_type == PNG_COLOR_TYPE_RGB || colour_type == PNG_COLOR_TYPE_RGB_ALPHA;
}

// Averages the sums of the pending block into one output row and clears them. With alpha, the colour sums are
// weighted by each pixel's alpha and divided by the block's alpha sum, so transparent pixels lend no colour.
void emit_row(PngReader* r, uint32_t width, uint32_t s, uint32_t rows_in_block) {
  const uint32_t c = r->image.channels;
  const bool alpha = r->image.has_alpha();
  const uint32_t out_width = r->image.width;
  const size_t at = r->image.pixels.size();
  r->image.pixels.resize(at + size_t(out_width) * c);
  uint8_t* out = r->image.pixels.data() + at;
  for (uint32_t i = 0; i < out_width; ++i) {
    uint64_t* sums = &r->sums[size_t(i) * c];
    const uint64_t d = uint64_t(std::min(s, width - s * i)) * rows_in_block;
    const uint64_t weight = alpha ? sums[c - 1] : d;
    for (uint32_t ch = 0; ch < c; ++ch) {
      const uint64_t divisor = alpha && ch == c - 1 ? d : weight;
      out[size_t(i) * c + ch] = divisor == 0 ? 0 : uint8_t((sums[ch] + divisor / 2) / divisor);
    }
    std::fill(sums, sums + c, 0);
  }
  r->image.height += 1;
}

void add_row(PngReader* r, uint32_t width, uint32_t s) {
  const uint32_t c = r->image.channels;
  const bool alpha = r->image.has_alpha();
  const uint8_t* in = r->row.data();
  uint64_t* sums = r->sums.data();
  for (uint32_t x0 = 0; x0 < width; x0 += s, sums += c) {
    const uint32_t x1 = std::min(width, x0 + s);
    for (uint32_t x = x0; x < x1; ++x, in += c) {
      if (alpha) {
        for (uint32_t ch = 0; ch + 1 < c; ++ch) sums[ch] += uint64_t(in[ch]) * in[c - 1];
        sums[c - 1] += in[c - 1];
      } else {
        for (uint32_t ch = 0; ch < c; ++ch) sums[ch] += in[ch];
      }
    }
  }
}

PngRoute subsample(PngReader* r, uint32_t target_width, double ratio) {
  if (setjmp(r->jump)) return {};
  png_read_info(r->png, r->info);
  const uint32_t width = png_get_image_width(r->png, r->info);
  const uint32_t height = png_get_image_height(r->png, r->info);
  if (png_orientation(r) != 1 || png_get_interlace_type(r->png, r->info) != PNG_INTERLACE_NONE) {
    return {std::nullopt, true};
  }
  png_set_expand(r->png);
  png_set_strip_16(r->png);
  png_read_update_info(r->png, r->info);
  if (!plain_layout(png_get_color_type(r->png, r->info)) || png_get_bit_depth(r->png, r->info) != 8) {
    return {std::nullopt, true};
  }
  const uint32_t c = png_get_channels(r->png, r->info);
  const uint32_t s = std::max<uint32_t>(1, width / (2 * std::max<uint32_t>(1, target_width)));
  const uint32_t rows = std::min(crop_rows(width, ratio), height);
  if (uint64_t(width) * rows > kMaxStreamedPixels) return {};
  if (png_get_rowbytes(r->png, r->info) < size_t(width) * c) return {};
  r->row.resize(png_get_rowbytes(r->png, r->info));
  r->image.width = (width + s - 1) / s;
  r->image.channels = uint8_t(c);
  r->image.pixels.reserve(size_t(r->image.width) * c * ((rows + s - 1) / s));
  if (s == 1) {
    for (uint32_t y = 0; y < rows; ++y) {
      png_read_row(r->png, r->row.data(), nullptr);
      r->image.pixels.insert(r->image.pixels.end(), r->row.begin(), r->row.begin() + size_t(width) * c);
    }
    r->image.height = rows;
  } else {
    r->sums.assign(size_t(r->image.width) * c, 0);
    uint32_t in_block = 0;
    for (uint32_t y = 0; y < rows; ++y) {
      png_read_row(r->png, r->row.data(), nullptr);
      add_row(r, width, s);
      if (++in_block == s) {
        emit_row(r, width, s, in_block);
        in_block = 0;
      }
    }
    if (in_block > 0) emit_row(r, width, s, in_block);
  }
  return {std::move(r->image), false};
}

bool read_whole(PngReader* r) {
  if (setjmp(r->jump)) return false;
  png_read_info(r->png, r->info);
  const uint32_t width = png_get_image_width(r->png, r->info);
  const uint32_t height = png_get_image_height(r->png, r->info);
  png_set_expand(r->png);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  png_set_swap(r->png);
#endif
  png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  const int depth = png_get_bit_depth(r->png, r->info);
  if (!plain_layout(png_get_color_type(r->png, r->info)) || (depth != 8 && depth != 16)) return false;
  r->image.width = width;
  r->image.height = height;
  r->image.channels = png_get_channels(r->png, r->info);
  r->image.depth = uint8_t(depth);
  if (!fits_decode_budget(width, height, r->image.channels * r->image.bytes_per_sample())) return false;
  if (png_get_rowbytes(r->png, r->info) != r->image.row_bytes()) return false;
  r->image.pixels.resize(r->image.row_bytes() * height);
  r->rows.resize(height);
  for (uint32_t y = 0; y < height; ++y) r->rows[y] = r->image.pixels.data() + size_t(y) * r->image.row_bytes();
  png_read_image(r->png, r->rows.data());
  return true;
}

}  // namespace

PngRoute decode_png_subsampled(std::FILE* file, uint32_t target_width, double ratio) {
  auto reader = open_reader(file);
  if (!reader) return {};
  std::setvbuf(file, nullptr, _IOFBF, 8192);
  return subsample(reader.get(), target_width, ratio);
}

std::optional<Image> decode_png_full(std::FILE* file) {
  auto reader = open_reader(file);
  if (!reader || !read_whole(reader.get())) return std::nullopt;
  const int orientation = png_orientation(reader.get());
  Image image = std::move(reader->image);
  apply_orientation(image, orientation);
  return image;
}

}  // namespace glimbra::decode
