#include "thumbnails/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "decode/encode.h"
#include "decode/full_decode.h"
#include "decode/jpeg_decode.h"
#include "decode/pdf_render.h"
#include "decode/png_decode.h"
#include "decode/resize.h"
#include "platform/file_calls.h"
#include "platform/regular_file.h"

namespace glimbra::thumbnails {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file only: a capture replaced by a pipe, a device or a link must not block or mislead a worker.
File open_regular(const fs::path& path) {
  const platform::OpenedFile opened = platform::open_regular_file(path.string());
  if (opened.fd < 0) return nullptr;
  std::FILE* file = ::fdopen(opened.fd, "rb");
  if (file == nullptr) platform::file_calls().close(opened.fd);
  return File(file);
}

std::optional<decode::Image> decode_whole(std::FILE* file, ThumbnailSize size, decode::DecodeGrant& grant) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return std::nullopt;
  return decode::decode_full_image(file, target_width(size), crop_ratio(size), grant);
}

// The rendered rows that come back from the PDF helper, and the finish after them.
uint64_t pdf_page_bytes(uint32_t width, uint32_t rows) { return (uint64_t(4) << 20) + uint64_t(width) * rows * 3 * 2; }

// The cache folder is the library root or lies inside it, compared component by component.
bool cache_inside_library(const fs::path& cache, const fs::path& root) {
  const fs::path c = cache.lexically_normal(), r = root.lexically_normal();
  if (r.empty()) return false;
  auto ci = c.begin();
  for (auto ri = r.begin(); ri != r.end(); ++ri, ++ci) {
    if (ri->empty()) continue;  // the trailing separator of "dir/"
    if (ci == c.end() || *ci != *ri) return false;
  }
  return true;
}

}  // namespace

std::optional<decode::Image> decode_capture(const ThumbnailSource& capture, ThumbnailSize size,
                                            decode::DecodeGrant& grant) {
  const uint32_t target = target_width(size);
  const double ratio = crop_ratio(size);
  const auto render_pdf = [&]() -> std::optional<decode::Image> {
    const uint32_t rows = decode::crop_rows(target, ratio);
    if (!grant.reserve(pdf_page_bytes(target, rows))) return std::nullopt;
    return decode::render_pdf_first_page(capture.path, target, rows);
  };
  File file = open_regular(capture.path);
  if (!file) return std::nullopt;
  // The content decides the route, not the name: a JPEG saved as .png or a PNG saved as .jpg is still drawn.
  switch (decode::file_signature(file.get())) {
    case decode::FileSignature::png: {
      decode::PngRoute route = decode::decode_png_subsampled(file.get(), target, ratio, grant);
      if (route.hand_over) return decode_whole(file.get(), size, grant);
      return std::move(route.image);
    }
    case decode::FileSignature::jpeg:
      if (auto image = decode::decode_jpeg_scaled(file.get(), target, ratio, grant)) return image;
      return decode_whole(file.get(), size, grant);
    case decode::FileSignature::pdf:
      return render_pdf();
    case decode::FileSignature::other:
      // A PDF may carry bytes before its header, which its reader skips.
      return capture.format == "pdf" ? render_pdf() : std::nullopt;
  }
  return std::nullopt;
}

std::optional<EncodedThumbnail> finish_thumbnail(decode::Image image, ThumbnailSize size) {
  if (image.width == 0 || image.height == 0) return std::nullopt;
  decode::crop_top(image, decode::crop_rows(image.width, crop_ratio(size)));
  const uint32_t w = std::max<uint32_t>(1, std::min(image.width, target_width(size)));
  if (w < image.width) {
    const float h = std::round(float(w) * float(image.height) / float(image.width));
    const uint32_t height = h < 1.0f ? 1u : h >= 4294967296.0f ? std::numeric_limits<uint32_t>::max() : uint32_t(h);
    image = decode::resize_triangle(image, w, height);
  }
  std::optional<std::string> bytes;
  if (decode::has_transparency(image)) {
    bytes = decode::encode_png(image);
  } else {
    bytes = decode::encode_jpeg(image);
  }
  if (!bytes) return std::nullopt;
  std::string type = thumbnail_content_type(*bytes);
  return EncodedThumbnail{std::move(*bytes), std::move(type)};
}

std::optional<EncodedThumbnail> render_thumbnail(ThumbnailState& state, const ThumbnailSource& capture,
                                                 const fs::path& library_root, ThumbnailSize size) {
  if (auto cached = read_cached_thumbnail(state, capture, size)) return cached;
  if (cache_inside_library(state.cache_folder, library_root) || capture.is_offline) return std::nullopt;
  std::optional<EncodedThumbnail> thumbnail;
  {
    // Held from the decode until the raster is encoded and gone.
    decode::DecodeGrant grant(state.decode_budget);
    auto image = decode_capture(capture, size, grant);
    if (!image) return std::nullopt;
    thumbnail = finish_thumbnail(std::move(*image), size);
  }
  if (!thumbnail || !store_thumbnail(state, capture, size, thumbnail->bytes)) return std::nullopt;
  return thumbnail;
}

}  // namespace glimbra::thumbnails
