/*
 * Decodes a JPEG through libjpeg, with every libjpeg error turned into a longjmp back into decode,
 * which then returns false. run builds a heap JpegReader, sets the error, warning and progress
 * hooks and a ten-second deadline, and calls decode. decode reads the header, chooses a DCT scale,
 * reserves memory from the grant, reads only the rows it needs and aborts the codec. run frees the
 * reader before turning the image upright.
 */
#include "decode/jpeg_decode.h"

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstring>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

#include "decode/decode_budget.h"
#include "decode/orientation.h"
#include "decode/resize.h"

namespace glimbra::decode {

namespace {

// Bounds for hostile files: progressive streams with endless scans, huge frames, slow corrupt data.
constexpr int kMaxScans = 500;
constexpr int kMaxWarnings = 100;
constexpr uint64_t kMaxSourcePixels = 1ull << 28;
constexpr long kMaxCodecMemory = 512l * 1024 * 1024;
constexpr std::chrono::seconds kTimeBudget{10};

// Holds every buffer decode allocates, because a longjmp out of decode skips the destructors of
// its locals; `created` keeps the destructor from destroying a codec that was never made.
struct JpegReader {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  jpeg_progress_mgr progress{};
  jmp_buf jump{};
  std::chrono::steady_clock::time_point deadline{};
  int warnings = 0;
  bool created = false;
  std::vector<uint8_t> exif;  // the TIFF block of the first EXIF segment
  bool exif_found = false;
  Image image;
  std::vector<uint8_t> cmyk;
  std::vector<JSAMPROW> rows;

  ~JpegReader() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

JpegReader* reader_of(j_common_ptr cinfo) { return static_cast<JpegReader*>(cinfo->client_data); }

[[noreturn]] void jpeg_fail(j_common_ptr cinfo) { std::longjmp(reader_of(cinfo)->jump, 1); }

// Negative levels are warnings. A premature end of data is made fatal, so truncated data fails the
// decode instead of passing as a warning; past kMaxWarnings warnings, any warning fails it too.
void jpeg_message(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  JpegReader* r = reader_of(cinfo);
  if (cinfo->err->msg_code == JWRN_JPEG_EOF || ++r->warnings > kMaxWarnings) jpeg_fail(cinfo);
}

// libjpeg calls this as it works; it ends the decode once a progressive stream passes kMaxScans
// scans or the deadline set in run has passed.
void jpeg_progress(j_common_ptr cinfo) {
  JpegReader* r = reader_of(cinfo);
  if (!cinfo->is_decompressor) return;
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans || std::chrono::steady_clock::now() > r->deadline) jpeg_fail(cinfo);
}

bool next_byte(j_decompress_ptr cinfo, uint8_t& out) {
  jpeg_source_mgr* src = cinfo->src;
  if (src->bytes_in_buffer == 0 && !src->fill_input_buffer(cinfo)) return false;
  --src->bytes_in_buffer;
  out = *src->next_input_byte++;
  return true;
}

// Keeps the first EXIF segment and skips every other APP1 unread, so a file of many large APP1 segments
// costs no memory (saving markers would keep them all).
boolean read_app1(j_decompress_ptr cinfo) {
  JpegReader* r = reader_of(reinterpret_cast<j_common_ptr>(cinfo));
  uint8_t hi = 0, lo = 0;
  if (!next_byte(cinfo, hi) || !next_byte(cinfo, lo)) return FALSE;
  // The marker length counts its own two bytes: a length of 16 leaves 14 bytes of payload.
  const size_t length = size_t(hi) << 8 | lo;
  if (length < 2) return TRUE;
  size_t left = length - 2;
  if (r->exif_found) {
    if (left > 0) cinfo->src->skip_input_data(cinfo, long(left));
    return TRUE;
  }
  // Read into the reader itself: a longjmp out of a truncated segment must not leak a local buffer.
  r->exif.resize(left);
  for (uint8_t& b : r->exif) {
    if (!next_byte(cinfo, b)) return FALSE;
  }
  // Only a payload that starts with the six-byte Exif header counts, and that header is dropped so
  // exif holds the bare TIFF block. A non-EXIF APP1 leaves exif_found false, so a later segment
  // can still be taken.
  r->exif_found = left > 6 && std::memcmp(r->exif.data(), "Exif\0\0", 6) == 0;
  if (r->exif_found) {
    r->exif.erase(r->exif.begin(), r->exif.begin() + 6);
  } else {
    r->exif.clear();
  }
  return TRUE;
}

// a * b / 255, rounded to nearest: 128 * 255 gives (32640 + 127) / 255 = 128.
uint8_t mul255(uint32_t a, uint32_t b) { return uint8_t((a * b + 127) / 255); }

// What libjpeg holds while it decodes: a few rows of samples for each component, and for a progressive file, or
// one whose first scan lacks components, the coefficients of the whole frame, whatever the output's scale.
uint64_t codec_bytes(const jpeg_decompress_struct& cinfo) {
  // For a progressive 4000 x 3000 frame with three components: 8 MiB + 4000 * 3 * 64 + 4015 * 3015
  // * 3 * 2 bytes, about 78 MiB.
  const uint64_t components = uint64_t(std::max(cinfo.num_components, 1));
  uint64_t bytes = (uint64_t(8) << 20) + uint64_t(cinfo.image_width) * components * 64;
  if (cinfo.progressive_mode || cinfo.comps_in_scan < cinfo.num_components) {
    bytes += (uint64_t(cinfo.image_width) + 15) * (uint64_t(cinfo.image_height) + 15) * components * 2;
  }
  return bytes;
}

// target_width 0 asks for the whole image at full size, unless that alone would pass the budget: then it is
// decoded as for `reduced_width`.
bool decode(JpegReader* r, std::FILE* file, uint32_t target_width, uint32_t reduced_width, double ratio,
            DecodeGrant& grant, int& orientation) {
  if (setjmp(r->jump)) return false;
  jpeg_decompress_struct* cinfo = &r->cinfo;
  cinfo->client_data = r;
  jpeg_create_decompress(cinfo);
  r->created = true;
  cinfo->progress = &r->progress;
  // Caps the codec before the header is read; once its share is reserved, the cap is lowered to
  // that share.
  cinfo->mem->max_memory_to_use = kMaxCodecMemory;
  jpeg_stdio_src(cinfo, file);
  jpeg_set_marker_processor(cinfo, JPEG_APP0 + 1, read_app1);
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
  orientation = exif_orientation(r->exif.data(), r->exif.size());
  const uint32_t width = cinfo->image_width, height = cinfo->image_height;
  if (width == 0 || height == 0 || uint64_t(width) * height > kMaxSourcePixels) return false;
  if (target_width == 0 && !fits_decode_budget(width, height, 4)) return false;
  const uint64_t codec = std::min<uint64_t>(codec_bytes(*cinfo), uint64_t(kMaxCodecMemory));
  // A quarter turn makes apply_orientation build a second raster of the same size, so such images
  // count their 3-byte-per-pixel output twice.
  const uint64_t turned = orientation_swaps_axes(orientation) ? 2 : 1;
  const bool whole = target_width == 0 && grant.could_hold(codec + uint64_t(width) * height * 3 * turned);
  // This is zero only on the whole-image path. A full request that the grant could not hold falls
  // back to reduced_width, never below 1.
  const uint32_t wanted_width = target_width != 0 || whole ? target_width : std::max<uint32_t>(1, reduced_width);
  const uint32_t upright_width = orientation_swaps_axes(orientation) ? height : width;
  // An upright width of 4000 and a wanted width of 256 give s = 4000 / 512 = 7. That picks scale
  // 1/4, so 1000 columns come out, at least twice the target.
  const uint32_t s = wanted_width == 0 ? 1 : std::max<uint32_t>(1, upright_width / (2 * wanted_width));
  cinfo->scale_num = 1;
  cinfo->scale_denom = s >= 8 ? 8 : s >= 4 ? 4 : s >= 2 ? 2 : 1;
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  // CMYK and YCCK come out as CMYK samples and are converted to RGB below; anything other than
  // grey is asked for as RGB.
  cinfo->out_color_space = cmyk ? JCS_CMYK : cinfo->jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_calc_output_dimensions(cinfo);
  uint32_t planned_rows = cinfo->output_height;
  // Only an image that is already upright has its top crop at the top of the decoded rows, so only
  // then are rows cut.
  if (wanted_width != 0 && orientation == 1)
    planned_rows = std::min(planned_rows, crop_rows(cinfo->output_width, ratio));
  // The codec may use no more than its share, so the grant bounds what it allocates as well as the output.
  if (!grant.reserve(codec + uint64_t(cinfo->output_width) * planned_rows * 3 * turned)) return false;
  cinfo->mem->max_memory_to_use = long(codec);
  jpeg_start_decompress(cinfo);
  const uint32_t out_width = cinfo->output_width, out_height = cinfo->output_height;
  uint32_t rows = out_height;
  if (wanted_width != 0 && orientation == 1) rows = std::min(rows, crop_rows(out_width, ratio));
  const uint32_t channels = cmyk ? 3 : cinfo->output_components;
  if (out_width == 0 || rows == 0 || !fits_decode_budget(out_width, rows, channels)) return false;
  r->image.width = out_width;
  r->image.height = rows;
  r->image.channels = uint8_t(channels);
  r->image.pixels.resize(r->image.row_bytes() * rows);
  if (cmyk) {
    r->cmyk.resize(size_t(out_width) * 4);
    // Adobe-marked CMYK stores inverted ink, so its samples are used as they stand; other files
    // have each sample inverted first. With no ink, a channel comes out as 255.
    const bool inverted = cinfo->saw_Adobe_marker;
    for (uint32_t y = 0; y < rows; ++y) {
      JSAMPROW row = r->cmyk.data();
      if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
      uint8_t* out = r->image.pixels.data() + size_t(y) * r->image.row_bytes();
      for (uint32_t x = 0; x < out_width; ++x) {
        const uint8_t* p = row + size_t(x) * 4;
        const uint32_t k = inverted ? p[3] : 255u - p[3];
        for (int ch = 0; ch < 3; ++ch) out[x * 3 + ch] = mul255(inverted ? p[ch] : 255u - p[ch], k);
      }
    }
  } else {
    r->rows.resize(rows);
    for (uint32_t y = 0; y < rows; ++y) r->rows[y] = r->image.pixels.data() + size_t(y) * r->image.row_bytes();
    // jpeg_read_scanlines may return fewer rows than asked, so the loop resumes at
    // output_scanline; a call that returns no rows ends the decode.
    while (cinfo->output_scanline < rows) {
      const uint32_t got =
          jpeg_read_scanlines(cinfo, r->rows.data() + cinfo->output_scanline, rows - cinfo->output_scanline);
      if (got == 0) return false;
    }
  }
  // Aborts rather than finishing, because jpeg_finish_decompress fails when rows are left unread,
  // as they are after a crop.
  jpeg_abort_decompress(cinfo);
  return true;
}

std::optional<Image> run(std::FILE* file, uint32_t target_width, uint32_t reduced_width, double ratio,
                         DecodeGrant& grant) {
  auto reader = std::make_unique<JpegReader>();
  reader->cinfo.err = jpeg_std_error(&reader->err);
  reader->err.error_exit = jpeg_fail;
  reader->err.emit_message = jpeg_message;
  reader->progress.progress_monitor = jpeg_progress;
  reader->deadline = std::chrono::steady_clock::now() + kTimeBudget;
  int orientation = 1;
  if (!decode(reader.get(), file, target_width, reduced_width, ratio, grant, orientation)) return std::nullopt;
  Image image = std::move(reader->image);
  // Freeing the codec before apply_orientation keeps the codec's memory and the turn's second
  // raster from being held at once.
  reader.reset();
  apply_orientation(image, orientation);
  return image;
}

}  // namespace

std::optional<Image> decode_jpeg_scaled(std::FILE* file, uint32_t target_width, double ratio, DecodeGrant& grant) {
  // A target of 0 becomes 1 here, so the scaled decode never takes the whole-image path.
  return run(file, std::max<uint32_t>(1, target_width), target_width, ratio, grant);
}

std::optional<Image> decode_jpeg_full(std::FILE* file, uint32_t target_width, double ratio, DecodeGrant& grant) {
  return run(file, 0, target_width, ratio, grant);
}

}  // namespace glimbra::decode
