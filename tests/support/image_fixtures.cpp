/*
 * Builds test inputs in memory and returns them as byte strings. painted_image fills a
 * decode::Image from a per-pixel callback. make_png and make_jpeg encode such images through
 * libpng and libjpeg, optionally interlaced or progressive, as inverted CMYK, or with an EXIF
 * orientation. make_pdf lays out a one-page PDF through pdf_from_objects. zero_png assembles a PNG
 * chunk by chunk around a deflated_zeros stream, so that only the compressed data of even a very
 * large image is ever held.
 */
#include "image_fixtures.h"

#include "support/pdf_bytes.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <stdlib.h>
#include <zlib.h>

namespace glimbra::testing {

// The callback writes into one four-sample buffer that is reused for every pixel, and only the
// first `channels` values are read, so a sample it leaves unwritten keeps the previous pixel's
// value. Samples are interleaved row after row: channel c of pixel (x, y) sits at index (y*width +
// x)*channels + c, counted in 16-bit units when depth is 16 and in bytes otherwise.
decode::Image painted_image(uint32_t width, uint32_t height, uint8_t channels, uint8_t depth,
                            const std::function<void(uint32_t, uint32_t, uint16_t*)>& paint) {
  decode::Image image;
  image.width = width;
  image.height = height;
  image.channels = channels;
  image.depth = depth;
  image.pixels.resize(image.row_bytes() * height);
  uint16_t sample[4] = {};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      paint(x, y, sample);
      for (uint32_t c = 0; c < channels; ++c) {
        const size_t at = (size_t(y) * width + x) * channels + c;
        if (depth == 16) {
          reinterpret_cast<uint16_t*>(image.pixels.data())[at] = sample[c];
        } else {
          image.pixels[at] = uint8_t(sample[c]);
        }
      }
    }
  }
  return image;
}

namespace {

// libpng's write callback: the io pointer is the std::string passed to png_set_write_fn, and each
// block is appended to it.
void append(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

// Nothing to flush when the output is an in-memory string.
void no_flush(png_structp) {}

// with_header prefixes the six-byte Exif marker that a JPEG APP1 segment carries; PNG's eXIf chunk
// holds the TIFF data without it.
std::string exif_block(int orientation, bool with_header) {
  std::string tiff = with_header ? std::string("Exif\0\0", 6) : std::string();
  const unsigned char body[] = {'I',  'I',  42, 0, 8, 0, 0, 0,  // header, IFD0 at 8
                                1,    0,                        // one entry
                                0x12, 0x01, 3,  0, 1, 0, 0, 0, uint8_t(orientation), 0, 0, 0, 0, 0, 0, 0};
  tiff.append(reinterpret_cast<const char*>(body), sizeof body);
  return tiff;
}

}  // namespace

// kTypes maps a channel count of 1 to 4 to its PNG colour type, and index 0 is unused. A libpng
// error longjmps back to the setjmp and becomes an exception. Compression level 1 keeps fixtures
// quick to make. Row pointers point straight into image.pixels, so no copy of the image is made.
std::string make_png(const decode::Image& image, const PngOptions& options) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("png fixture");
  png_set_write_fn(png, &out, append, no_flush);
  static const int kTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                               PNG_COLOR_TYPE_RGB_ALPHA};
  png_set_IHDR(png, info, image.width, image.height, image.depth, kTypes[image.channels],
               options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::string exif;
  if (options.exif_orientation != 0) {
    exif = exif_block(options.exif_orientation, false);
    png_set_eXIf_1(png, info, png_uint_32(exif.size()), reinterpret_cast<png_bytep>(exif.data()));
  }
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  // PNG stores 16-bit samples big-endian, so png_set_swap swaps the two bytes of each sample as it
  // is written; being set after png_write_info, it affects only the pixel rows.
  if (image.depth == 16) png_set_swap(png);
  std::vector<png_bytep> rows(image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    rows[y] = const_cast<png_bytep>(image.pixels.data() + size_t(y) * image.row_bytes());
  }
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Compresses at quality 92 into a buffer that jpeg_mem_dest allocates; the bytes are copied into
// the returned string and the buffer is released with free. Each scanline reads width*3 bytes at
// rgb.row_bytes() strides, so the input must be 8-bit RGB.
std::string make_jpeg(const decode::Image& rgb, const JpegOptions& options) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = rgb.width;
  cinfo.image_height = rgb.height;
  cinfo.input_components = options.cmyk_inverted ? 4 : 3;
  cinfo.in_color_space = options.cmyk_inverted ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 92, TRUE);
  if (options.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // Markers must be written after jpeg_start_compress and before the first scanline, so the filler
  // APP1 segments of 65000 'x' bytes come first and push the EXIF segment further into the file.
  const std::string other(65000, 'x');
  for (int i = 0; i < options.app1_before_exif; ++i) {
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(other.data()), unsigned(other.size()));
  }
  if (options.exif_orientation != 0) {
    const std::string exif = exif_block(options.exif_orientation, true);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()), unsigned(exif.size()));
  }
  // Sized for four samples per pixel, so one buffer serves both modes.
  std::vector<uint8_t> row(size_t(rgb.width) * 4);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* src = rgb.pixels.data() + size_t(cinfo.next_scanline) * rgb.row_bytes();
    // R, G and B are stored unchanged as the three ink channels, and K as 255, which in this
    // inverted form means no black ink; e.g. pure red (255, 0, 0) becomes (255, 0, 0, 255).
    if (options.cmyk_inverted) {
      // Inverted CMYK as Adobe writes it: the stored values are 255 - ink, with no black ink.
      for (uint32_t x = 0; x < rgb.width; ++x) {
        row[x * 4] = src[x * 3];
        row[x * 4 + 1] = src[x * 3 + 1];
        row[x * 4 + 2] = src[x * 3 + 2];
        row[x * 4 + 3] = 255;
      }
    } else {
      std::copy(src, src + size_t(rgb.width) * 3, row.begin());
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

// Objects 1 to 4 are fixed: catalog, page tree, the single page and its content stream. Extra
// objects are therefore numbered from 5, and content or resources can refer to them as "5 0 R".
// /Length counts only content, not the newlines around it. std::to_string prints the media box
// with six decimals, e.g. 612 as 612.000000, which PDF reads as a real number.
std::string make_pdf(double width_pt, double height_pt, int rotate, const std::string& content,
                     const std::vector<std::string>& extra_objects, const std::string& resources) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width_pt) + " " + std::to_string(height_pt) +
          "] /Rotate " + std::to_string(rotate) + " /Contents 4 0 R /Resources " + resources + " >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  objects.insert(objects.end(), extra_objects.begin(), extra_objects.end());
  return pdf_from_objects(objects);
}

namespace {

// Writes v big-endian, PNG's byte order for lengths and CRCs: 0x0102 gives 00 00 01 02.
void put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(v >> shift));
}

// One PNG chunk: the data length, then type and data, then the zlib CRC-32 of type plus data,
// which leaves out the length.
void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put32(out, uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

// Feeds the input in 64 KiB slices from one shared zero buffer at compression level 1; the last
// slice, or the only one when size is 0, goes in with Z_FINISH. deflateInit produces the
// zlib-wrapped stream that PNG's IDAT expects. A full output buffer means deflate may have more to
// give, so the inner loop calls it again with the same flush until space is left.
std::string deflated_zeros(uint64_t size) {
  z_stream z{};
  deflateInit(&z, 1);
  const std::vector<unsigned char> zeros(1 << 16, 0);
  std::vector<unsigned char> buffer(1 << 16);
  std::string out;
  for (uint64_t left = size;;) {
    const uInt take = uInt(std::min<uint64_t>(left, zeros.size()));
    left -= take;
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = take;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = buffer.data();
      z.avail_out = uInt(buffer.size());
      deflate(&z, flush);
      out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&z);
  return out;
}

// The IDAT data inflates to (width + 1) * height bytes: for each row, one filter byte plus one
// 8-bit sample per pixel, e.g. 1000 x 1000 gives 1,001,000 bytes.
std::string zero_png(uint32_t width, uint32_t height) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  put32(ihdr, width);
  put32(ihdr, height);
  ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
  chunk(png, "IHDR", ihdr);
  // Every row is its filter byte (0, none) and zero samples, so the whole stream is zeros.
  chunk(png, "IDAT", deflated_zeros(uint64_t(width + 1) * height));
  chunk(png, "IEND", "");
  return png;
}

}  // namespace glimbra::testing
