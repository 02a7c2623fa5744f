#include "decode/png_decode.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <memory>

#include <png.h>

#include "decode/decode_budget.h"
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

// Working memory of libpng and of the finish (crop, resize, encode) beside the rows a route keeps: libpng's own
// rows, ours, and the resize's float row, all at most 16 bits by four channels wide.
uint64_t working_bytes(uint32_t width) { return (uint64_t(1) << 20) + uint64_t(width) * 8 * 8; }

// The samples per pixel once palettes and transparency chunks are expanded.
uint32_t expanded_channels(PngReader* r) {
  const int type = png_get_color_type(r->png, r->info);
  const bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(r->png, r->info, PNG_INFO_tRNS) != 0;
  const uint32_t colour = type == PNG_COLOR_TYPE_PALETTE || (type & PNG_COLOR_MASK_COLOR) != 0 ? 3 : 1;
  return colour + (alpha ? 1 : 0);
}

// Averages one row of block sums into `out`: block i covers min(s, W - s * i) columns of `block_rows` rows. With
// alpha, the colour sums are weighted by each pixel's alpha and divided by the block's alpha sum, so transparent
// pixels lend no colour.
void average_blocks(const uint64_t* sums, uint8_t* out, uint32_t blocks, uint32_t c, bool alpha, uint32_t width,
                    uint32_t s, uint64_t block_rows) {
  for (uint32_t i = 0; i < blocks; ++i, sums += c, out += c) {
    const uint64_t d = uint64_t(std::min(s, width - s * i)) * block_rows;
    const uint64_t weight = alpha ? sums[c - 1] : d;
    for (uint32_t ch = 0; ch < c; ++ch) {
      const uint64_t divisor = alpha && ch == c - 1 ? d : weight;
      out[ch] = divisor == 0 ? 0 : uint8_t((sums[ch] + divisor / 2) / divisor);
    }
  }
}

// Adds row `y` of the image, of which the `count` pixels in `row` stand at columns first, first + step, ..., to the
// sums of a grid of s x s blocks that is `grid_width` blocks wide. With alpha the colour sums are weighted by it.
void add_to_grid(std::vector<uint64_t>& sums, uint32_t grid_width, uint32_t c, bool alpha, uint32_t s, uint32_t y,
                 const uint8_t* row, uint32_t first, uint32_t step, uint32_t count) {
  uint64_t* block = sums.data() + (size_t(y / s) * grid_width + first / s) * c;
  uint64_t block_end = (uint64_t(first / s) + 1) * s;  // the first column of the next block; no division per pixel
  uint64_t x = first;
  for (uint32_t i = 0; i < count; ++i, x += step, row += c) {
    while (x >= block_end) {
      block += c;
      block_end += s;
    }
    if (alpha) {
      for (uint32_t ch = 0; ch + 1 < c; ++ch) block[ch] += uint64_t(row[ch]) * row[c - 1];
      block[c - 1] += row[c - 1];
    } else {
      for (uint32_t ch = 0; ch < c; ++ch) block[ch] += row[ch];
    }
  }
}

// Appends the pending block's row of averages to the output and clears the sums.
void emit_row(PngReader* r, uint32_t width, uint32_t s, uint32_t rows_in_block) {
  const uint32_t c = r->image.channels;
  const size_t at = r->image.pixels.size();
  r->image.pixels.resize(at + size_t(r->image.width) * c);
  average_blocks(r->sums.data(), r->image.pixels.data() + at, r->image.width, c, r->image.has_alpha(), width, s,
                 rows_in_block);
  std::fill(r->sums.begin(), r->sums.end(), 0);
  r->image.height += 1;
}

// The top `rows` rows of the image box-reduced by s, read as rows that arrive in any order and whole: for an
// interlaced image, the rows of each of the seven passes as libpng hands them out. Transforms must be set to 8-bit
// expanded samples without libpng's own de-interlacing.
bool reduce_passes(PngReader* r, uint32_t width, uint32_t height, uint32_t s, uint32_t rows) {
  static constexpr uint32_t kX0[7] = {0, 4, 0, 2, 0, 1, 0}, kDx[7] = {8, 8, 4, 4, 2, 2, 1};
  static constexpr uint32_t kY0[7] = {0, 0, 4, 0, 2, 0, 1}, kDy[7] = {8, 8, 8, 4, 4, 2, 2};
  const uint32_t c = r->image.channels;
  const bool alpha = r->image.has_alpha();
  const uint32_t grid_width = r->image.width, grid_height = (rows + s - 1) / s;
  if (s == 1) {
    // Nothing to average: each pixel goes straight to its place.
    r->image.pixels.resize(size_t(width) * rows * c);
  } else {
    r->sums.assign(size_t(grid_width) * grid_height * c, 0);
  }
  for (int pass = 0; pass < 7; ++pass) {
    const uint32_t columns = width > kX0[pass] ? (width - kX0[pass] + kDx[pass] - 1) / kDx[pass] : 0;
    const uint32_t pass_rows = height > kY0[pass] ? (height - kY0[pass] + kDy[pass] - 1) / kDy[pass] : 0;
    if (columns == 0 || pass_rows == 0) continue;  // libpng skips empty passes too
    for (uint32_t i = 0; i < pass_rows; ++i) {
      png_read_row(r->png, r->row.data(), nullptr);
      const uint32_t y = kY0[pass] + i * kDy[pass];
      if (y >= rows) continue;
      if (s > 1) {
        add_to_grid(r->sums, grid_width, c, alpha, s, y, r->row.data(), kX0[pass], kDx[pass], columns);
        continue;
      }
      uint8_t* out = r->image.pixels.data() + size_t(y) * width * c;
      for (uint32_t j = 0, x = kX0[pass]; j < columns; ++j, x += kDx[pass]) {
        std::copy_n(r->row.data() + size_t(j) * c, c, out + size_t(x) * c);
      }
    }
  }
  r->image.height = rows;
  if (s == 1) return true;
  r->image.pixels.resize(size_t(grid_width) * grid_height * c);
  for (uint32_t gy = 0; gy < grid_height; ++gy) {
    const size_t at = size_t(gy) * grid_width * c;
    average_blocks(r->sums.data() + at, r->image.pixels.data() + at, grid_width, c, alpha, width, s,
                   std::min(s, rows - gy * s));
  }
  r->image.height = grid_height;
  return true;
}

// The top `rows` rows of a non-interlaced image, box-reduced by s while they stream: one row of sums at a time.
void reduce_rows(PngReader* r, uint32_t width, uint32_t s, uint32_t rows) {
  const uint32_t c = r->image.channels;
  if (s == 1) {
    for (uint32_t y = 0; y < rows; ++y) {
      png_read_row(r->png, r->row.data(), nullptr);
      r->image.pixels.insert(r->image.pixels.end(), r->row.begin(),
                             r->row.begin() + static_cast<std::ptrdiff_t>(size_t(width) * c));
    }
    r->image.height = rows;
    return;
  }
  r->sums.assign(size_t(r->image.width) * c, 0);
  uint32_t in_block = 0;
  for (uint32_t y = 0; y < rows; ++y) {
    png_read_row(r->png, r->row.data(), nullptr);
    add_to_grid(r->sums, r->image.width, c, r->image.has_alpha(), s, 0, r->row.data(), 0, 1, width);
    if (++in_block == s) {
      emit_row(r, width, s, in_block);
      in_block = 0;
    }
  }
  if (in_block > 0) emit_row(r, width, s, in_block);
}

// Sets 8-bit expanded samples and checks the layout; sizes the row buffer and the output's width for factor s.
bool prepare_reduction(PngReader* r, uint32_t width, uint32_t s) {
  png_set_expand(r->png);
  png_set_strip_16(r->png);
  png_read_update_info(r->png, r->info);
  if (!plain_layout(png_get_color_type(r->png, r->info)) || png_get_bit_depth(r->png, r->info) != 8) return false;
  const uint32_t c = png_get_channels(r->png, r->info);
  if (png_get_rowbytes(r->png, r->info) < size_t(width) * c) return false;
  r->row.resize(png_get_rowbytes(r->png, r->info));
  r->image.width = (width + s - 1) / s;
  r->image.channels = uint8_t(c);
  return true;
}

// What a reduced decode of `rows` rows by factor s holds at its peak: the output (twice, should it be turned),
// the sums (a whole grid for interlaced rows, else one row) and the working memory.
uint64_t reduced_estimate(uint32_t width, uint32_t rows, uint32_t s, uint32_t c, bool interlaced) {
  const uint64_t out_width = (uint64_t(width) + s - 1) / s, out_height = (uint64_t(rows) + s - 1) / s;
  const uint64_t sums = s == 1 ? 0 : (interlaced ? out_height : 1) * out_width * c * 8;
  return out_width * out_height * c * 2 + sums + working_bytes(width);
}

PngRoute subsample(PngReader* r, uint32_t target_width, double ratio, DecodeGrant& grant) {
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
  if (!grant.reserve(reduced_estimate(width, rows, s, c, false))) return {};
  r->row.resize(png_get_rowbytes(r->png, r->info));
  r->image.width = (width + s - 1) / s;
  r->image.channels = uint8_t(c);
  r->image.pixels.reserve(size_t(r->image.width) * c * ((rows + s - 1) / s));
  reduce_rows(r, width, s, rows);
  return {std::move(r->image), false};
}

// Whole, or reduced when whole would pass the budget or `reduce` asks for it: see decode_png_full.
bool read_whole(PngReader* r, uint32_t target_width, double ratio, bool reduce, DecodeGrant& grant, int& orientation) {
  if (setjmp(r->jump)) return false;
  png_read_info(r->png, r->info);
  const uint32_t width = png_get_image_width(r->png, r->info);
  const uint32_t height = png_get_image_height(r->png, r->info);
  orientation = png_orientation(r);
  const bool interlaced = png_get_interlace_type(r->png, r->info) != PNG_INTERLACE_NONE;
  const uint32_t channels = expanded_channels(r);
  const uint32_t sample_bytes = png_get_bit_depth(r->png, r->info) == 16 ? 2 : 1;
  if (!fits_decode_budget(width, height, channels * sample_bytes)) return false;
  const uint64_t raster = uint64_t(width) * height * channels * sample_bytes;
  const uint64_t whole = raster * (orientation_swaps_axes(orientation) ? 2 : 1) + uint64_t(height) * sizeof(png_bytep) +
                         working_bytes(width);
  if (reduce || !grant.could_hold(whole)) {
    // Rows the crop keeps when nothing turns the image; all of them otherwise.
    const uint32_t upright_width = orientation_swaps_axes(orientation) ? height : width;
    const uint32_t s = std::max<uint32_t>(1, upright_width / (2 * std::max<uint32_t>(1, target_width)));
    const uint32_t rows = orientation == 1 ? std::min(crop_rows(width, ratio), height) : height;
    if (uint64_t(width) * rows > kMaxStreamedPixels) return false;
    if (!grant.reserve(reduced_estimate(width, rows, s, channels, interlaced))) return false;
    if (!prepare_reduction(r, width, s)) return false;
    if (interlaced) return reduce_passes(r, width, height, s, rows);
    reduce_rows(r, width, s, rows);
    return true;
  }
  if (!grant.reserve(whole)) return false;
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

std::optional<Image> read_png(std::FILE* file, uint32_t target_width, double ratio, bool reduce, DecodeGrant& grant) {
  auto reader = open_reader(file);
  int orientation = 1;
  if (!reader || !read_whole(reader.get(), target_width, ratio, reduce, grant, orientation)) return std::nullopt;
  Image image = std::move(reader->image);
  reader.reset();
  apply_orientation(image, orientation);
  return image;
}

}  // namespace

PngRoute decode_png_subsampled(std::FILE* file, uint32_t target_width, double ratio, DecodeGrant& grant) {
  auto reader = open_reader(file);
  if (!reader) return {};
  std::setvbuf(file, nullptr, _IOFBF, 8192);
  return subsample(reader.get(), target_width, ratio, grant);
}

std::optional<Image> decode_png_full(std::FILE* file, uint32_t target_width, double ratio, DecodeGrant& grant) {
  return read_png(file, target_width, ratio, false, grant);
}

std::optional<Image> decode_png_reduced(std::FILE* file, uint32_t target_width, double ratio, DecodeGrant& grant) {
  return read_png(file, target_width, ratio, true, grant);
}

}  // namespace glimbra::decode
