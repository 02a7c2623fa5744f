// Small capture files built in the tests: PNG with text chunks, JPEG headers with EXIF, PDF pages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "index/capture_record.h"
#include "support/temp_folder.h"

namespace glimbra::testing {

struct PngChunk {
  std::string type;
  std::string data;
};

// A valid 8-bit greyscale PNG; `before` chunks go between IHDR and IDAT, `after` between IDAT and IEND.
std::string png_file(uint32_t width, uint32_t height, const std::vector<PngChunk>& before = {},
                     const std::vector<PngChunk>& after = {});
PngChunk text_chunk(const std::string& keyword, const std::string& text);
PngChunk ztxt_chunk(const std::string& keyword, const std::string& text, char method = 0);
PngChunk itxt_chunk(const std::string& keyword, const std::string& text, bool compressed);
std::string zlib_compress(const std::string& data);

struct ExifOptions {
  bool big_endian = false;
  uint16_t orientation = 0;         // 0: no tag
  std::string comment;              // UserComment bytes (character code included); empty: none
  bool comment_in_exif_ifd = true;  // else in IFD0
  std::string extra;                // bytes appended after the TIFF data
};

// The APP1 payload "Exif\0\0" + TIFF data.
std::string exif_payload(const ExifOptions& options);
// UserComment bytes: "UNICODE\0" and UTF-16 of an ASCII text in the given byte order, or "ASCII\0\0\0" + text.
std::string unicode_comment(const std::string& ascii_text, bool big_endian);
std::string ascii_comment(const std::string& text);

// SOI, optional APP1 payloads, SOF0 with the size, SOS, EOI.
std::string jpeg_file(uint16_t width, uint16_t height, const std::vector<std::string>& app1_payloads = {});

// A PDF whose pages have the given media boxes (points) and /Rotate values.
struct PdfPage {
  double width = 612;
  double height = 792;
  int rotate = 0;
};
std::string pdf_file(const std::vector<PdfPage>& pages);

// A complete embedded document with the given extra members ("\"key\": value" texts).
std::string metadata_document(const std::string& extra_members = "");

// The capture a scan lists, under `id`, for the file at `path`: its path, name, device and inode (none there: a
// capture whose file is gone).
index::Capture listed_capture(const std::string& id, const std::filesystem::path& path);

}  // namespace glimbra::testing
