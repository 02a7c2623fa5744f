/*
 * Encodes a decoded Image into JPEG or PNG bytes in memory with libjpeg and libpng. Each encoder
 * keeps its output and jump point in a sink struct. The library's error callback longjmps back
 * into the run_ helper that set that point, so a library failure makes the helper return false.
 * The public function then tears down the library state on either path. JPEG always receives 8-bit
 * RGB rows, converted row by row unless the image is already 8-bit with three channels; PNG rows
 * are written as stored.
 */
#include "decode/encode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace glimbra::decode {

namespace {

// `index` counts samples, not bytes. A 16-bit sample is scaled to 8 bits with rounding: 65535
// gives 255 and 32768 gives (32768*255+32767)/65535 = 128.
uint8_t sample8(const Image& image, size_t index) {
  if (image.depth == 16) {
    const uint16_t v = reinterpret_cast<const uint16_t*>(image.pixels.data())[index];
    return uint8_t((uint32_t(v) * 255 + 32767) / 65535);
  }
  return image.pixels[index];
}

struct JpegSink {
  jpeg_error_mgr err{};
  jmp_buf jump{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> row;
};

// libjpeg's error_exit must not return. Jumping to run_jpeg's setjmp turns a fatal error into a
// false result. encode_jpeg sets client_data to the sink.
void jpeg_jump(j_common_ptr cinfo) { std::longjmp(static_cast<JpegSink*>(cinfo->client_data)->jump, 1); }

void jpeg_quiet(j_common_ptr, int) {}

// Fills one 8-bit RGB scanline from any layout and depth.
void rgb_row(const Image& image, uint32_t y, std::vector<uint8_t>& row) {
  const size_t c = image.channels;
  const size_t base = size_t(y) * image.width * c;
  for (uint32_t x = 0; x < image.width; ++x) {
    const size_t at = base + size_t(x) * c;
    // With one or two channels the first sample is gray and goes to R, G and B, so the alpha is
    // dropped. With three or four channels the first three samples are used and any fourth is
    // ignored.
    if (c <= 2) {
      const uint8_t g = sample8(image, at);
      row[size_t(x) * 3] = row[size_t(x) * 3 + 1] = row[size_t(x) * 3 + 2] = g;
    } else {
      row[size_t(x) * 3] = sample8(image, at);
      row[size_t(x) * 3 + 1] = sample8(image, at + 1);
      row[size_t(x) * 3 + 2] = sample8(image, at + 2);
    }
  }
}

bool run_jpeg(JpegSink* sink, jpeg_compress_struct* cinfo, const Image& image) {
  // A longjmp from any library call below lands here and returns false. encode_jpeg still destroys
  // cinfo and frees the buffer afterwards.
  if (setjmp(sink->jump)) return false;
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, &sink->buffer, &sink->size);
  cinfo->image_width = image.width;
  cinfo->image_height = image.height;
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, 85, TRUE);
  // Sampling factors of 1 on every component turn off chroma subsampling, giving 4:4:4.
  for (int i = 0; i < cinfo->num_components; ++i) {
    cinfo->comp_info[i].h_samp_factor = 1;
    cinfo->comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(cinfo, TRUE);
  const bool direct = image.depth == 8 && image.channels == 3;
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row;
    // An 8-bit RGB row is passed straight from the pixels. libjpeg's row type is non-const, hence
    // the const_cast.
    if (direct) {
      row = const_cast<JSAMPROW>(image.pixels.data() + size_t(cinfo->next_scanline) * image.row_bytes());
    } else {
      rgb_row(image, cinfo->next_scanline, sink->row);
      row = sink->row.data();
    }
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

struct PngSink {
  jmp_buf jump{};
  std::string out;
};

void png_jump(png_structp png, png_const_charp) {
  std::longjmp(static_cast<PngSink*>(png_get_error_ptr(png))->jump, 1);
}

void png_quiet(png_structp, png_const_charp) {}

void png_append(png_structp png, png_bytep data, png_size_t size) {
  static_cast<PngSink*>(png_get_io_ptr(png))->out.append(reinterpret_cast<const char*>(data), size);
}

void png_no_flush(png_structp) {}

bool run_png(PngSink* sink, png_structp png, png_infop info, const Image& image) {
  if (setjmp(sink->jump)) return false;
  png_set_write_fn(png, sink, png_append, png_no_flush);
  // Indexed by channel count. Slot 0 is never used because encode_png rejects zero channels first.
  static const int kColourTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                     PNG_COLOR_TYPE_RGB_ALPHA};
  png_set_IHDR(png, info, image.width, image.height, image.depth, kColourTypes[image.channels], PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  // PNG stores 16-bit samples big-endian. This swaps the bytes of the uint16_t values that sample8
  // also reads.
  if (image.depth == 16) png_set_swap(png);
  for (uint32_t y = 0; y < image.height; ++y) {
    png_write_row(png, image.pixels.data() + size_t(y) * image.row_bytes());
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

std::optional<std::string> encode_jpeg(const Image& image) {
  if (image.width == 0 || image.height == 0 || image.channels < 1 || image.channels > 4) return std::nullopt;
  JpegSink sink;
  sink.row.resize(size_t(image.width) * 3);
  jpeg_compress_struct cinfo{};
  cinfo.err = jpeg_std_error(&sink.err);
  sink.err.error_exit = jpeg_jump;
  sink.err.emit_message = jpeg_quiet;
  cinfo.client_data = &sink;
  const bool ok = run_jpeg(&sink, &cinfo, image);
  jpeg_destroy_compress(&cinfo);
  std::optional<std::string> result;
  // jpeg_mem_dest allocated the buffer. It is freed on both success and failure.
  if (ok) result.emplace(reinterpret_cast<const char*>(sink.buffer), sink.size);
  std::free(sink.buffer);
  return result;
}

std::optional<std::string> encode_png(const Image& image) {
  if (image.width == 0 || image.height == 0 || image.channels < 1 || image.channels > 4) return std::nullopt;
  PngSink sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, png_jump, png_quiet);
  if (png == nullptr) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  const bool ok = info != nullptr && run_png(&sink, png, info, image);
  png_destroy_write_struct(&png, &info);
  if (!ok) return std::nullopt;
  return std::move(sink.out);
}

bool has_transparency(const Image& image) {
  if (!image.has_alpha()) return false;
  const size_t c = image.channels;
  const size_t count = size_t(image.width) * image.height;
  for (size_t i = 0; i < count; ++i) {
    // Alpha is the last channel, judged after 8-bit scaling. A 16-bit alpha of 65500 rounds to 255
    // and does not count as transparent.
    if (sample8(image, i * c + c - 1) != 255) return true;
  }
  return false;
}

}  // namespace glimbra::decode
