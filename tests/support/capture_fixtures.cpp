/*
 * Builds in memory the bytes of small test files: PNG images with chosen text chunks, JPEGs whose
 * APP1 segments carry Exif data, and PDFs with sized and rotated pages. It also builds capture
 * metadata documents and index records for files on disk. The put helpers write integers in either
 * byte order, PNG chunks and the Exif TIFF layout are assembled with them, and zlib supplies the
 * compression and the chunk checksums.
 */
#include "capture_fixtures.h"

#include "support/pdf_bytes.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace glimbra::testing {

namespace {

void put_be32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void put16(std::string& out, uint16_t v, bool be) {
  if (be) {
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xFF));
  } else {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
  }
}

void put32(std::string& out, uint32_t v, bool be) {
  if (be) {
    put16(out, static_cast<uint16_t>(v >> 16), true);
    put16(out, static_cast<uint16_t>(v & 0xFFFF), true);
  } else {
    put16(out, static_cast<uint16_t>(v & 0xFFFF), false);
    put16(out, static_cast<uint16_t>(v >> 16), false);
  }
}

void put_chunk(std::string& out, const PngChunk& chunk) {
  // The length counts only the data, while the CRC covers the type and the data, as PNG defines
  // them.
  put_be32(out, static_cast<uint32_t>(chunk.data.size()));
  const std::string body = chunk.type + chunk.data;
  out += body;
  put_be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

}  // namespace

std::string zlib_compress(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
  out.resize(size);
  return out;
}

std::string png_file(uint32_t width, uint32_t height, const std::vector<PngChunk>& before,
                     const std::vector<PngChunk>& after) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  put_be32(ihdr, width);
  put_be32(ihdr, height);
  // Bit depth 8, color type 0 (grayscale), and compression, filter and interlace methods 0.
  ihdr += std::string("\x08\x00\x00\x00\x00", 5);
  put_chunk(out, {"IHDR", ihdr});
  for (const auto& c : before) put_chunk(out, c);
  std::string raw;
  for (uint32_t y = 0; y < height; ++y) {
    // Each row starts with filter byte 0 and then repeats the gray value y times 7, kept to its
    // low byte: row 2 is all 14, and row 37 is all 3 because 259 wraps to 3.
    raw.push_back('\0');
    raw.append(width, static_cast<char>(y * 7));
  }
  put_chunk(out, {"IDAT", zlib_compress(raw)});
  for (const auto& c : after) put_chunk(out, c);
  put_chunk(out, {"IEND", ""});
  return out;
}

PngChunk text_chunk(const std::string& keyword, const std::string& text) {
  return {"tEXt", keyword + std::string(1, '\0') + text};
}

PngChunk ztxt_chunk(const std::string& keyword, const std::string& text, char method) {
  // The method byte is written as given, whatever its value, while the text is always
  // zlib-compressed.
  return {"zTXt", keyword + std::string(1, '\0') + std::string(1, method) + zlib_compress(text)};
}

PngChunk itxt_chunk(const std::string& keyword, const std::string& text, bool compressed) {
  std::string data = keyword + std::string(1, '\0');
  // Then come the compression flag, compression method 0, language tag "en" and translated keyword
  // "Metadata", each text field ending in a NUL byte.
  data.push_back(compressed ? 1 : 0);
  data.push_back(0);
  data += "en";
  data.push_back('\0');
  data += "Metadata";
  data.push_back('\0');
  data += compressed ? zlib_compress(text) : text;
  return {"iTXt", data};
}

std::string unicode_comment(const std::string& ascii_text, bool big_endian) {
  // After the 8-byte character code, each character becomes one 16-bit unit: "A" big-endian is 00
  // 41.
  std::string out("UNICODE\0", 8);
  for (const char c : ascii_text) put16(out, static_cast<uint16_t>(static_cast<unsigned char>(c)), big_endian);
  return out;
}

std::string ascii_comment(const std::string& text) { return std::string("ASCII\0\0\0", 8) + text; }

std::string exif_payload(const ExifOptions& o) {
  const bool be = o.big_endian;
  std::string tiff = be ? "MM" : "II";
  put16(tiff, 42, be);
  put32(tiff, 8, be);
  // IFD0 at 8: entries for orientation, the Exif IFD pointer, and (when asked) the comment.
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  std::vector<Entry> ifd0;
  const bool comment_here = !o.comment.empty() && !o.comment_in_exif_ifd;
  const bool exif_ifd = !o.comment.empty() && o.comment_in_exif_ifd;
  // An IFD is a 2-byte entry count, 12 bytes per entry and a 4-byte next-IFD offset: with
  // orientation and the comment in IFD0 it takes 30 bytes, so the comment starts at 38.
  const uint32_t ifd0_size = 2 + 12 * (static_cast<uint32_t>(o.orientation != 0) + exif_ifd + comment_here) + 4;
  const uint32_t exif_offset = 8 + ifd0_size;
  // With the comment in the Exif IFD instead, that IFD takes 18 bytes: IFD0 with orientation and
  // the pointer ends at 38, and the comment then starts at 56.
  const uint32_t exif_size = exif_ifd ? 2 + 12 + 4 : 0;
  const uint32_t comment_offset = exif_offset + exif_size;
  if (o.orientation != 0)
    ifd0.push_back({0x0112, 3, 1, static_cast<uint32_t>(be ? o.orientation << 16 : o.orientation)});
  if (exif_ifd) ifd0.push_back({0x8769, 4, 1, exif_offset});
  if (comment_here) ifd0.push_back({0x9286, 7, static_cast<uint32_t>(o.comment.size()), comment_offset});
  put16(tiff, static_cast<uint16_t>(ifd0.size()), be);
  for (const auto& e : ifd0) {
    put16(tiff, e.tag, be);
    put16(tiff, e.type, be);
    put32(tiff, e.count, be);
    put32(tiff, e.value, be);
  }
  put32(tiff, 0, be);
  if (exif_ifd) {
    put16(tiff, 1, be);
    put16(tiff, 0x9286, be);
    put16(tiff, 7, be);
    put32(tiff, static_cast<uint32_t>(o.comment.size()), be);
    put32(tiff, comment_offset, be);
    put32(tiff, 0, be);
  }
  tiff += o.comment;
  return std::string("Exif\0\0", 6) + tiff + o.extra;
}

std::string jpeg_file(uint16_t width, uint16_t height, const std::vector<std::string>& app1_payloads) {
  std::string out("\xFF\xD8", 2);
  for (const auto& payload : app1_payloads) {
    out += "\xFF\xE1";
    // A segment length counts its own two bytes, so a payload must stay at or below 65533 bytes to
    // fit in 16 bits.
    put16(out, static_cast<uint16_t>(payload.size() + 2), true);
    out += payload;
  }
  out += "\xFF\xC0";
  // SOF0 of 11 bytes: precision 8, height, width, and one component with id 1, sampling 1x1 and
  // quantization table 0.
  put16(out, 11, true);
  out.push_back(8);
  put16(out, height, true);
  put16(out, width, true);
  out += std::string("\x01\x01\x11\x00", 4);
  out += "\xFF\xDA";
  put16(out, 8, true);
  out += std::string("\x01\x01\x00\x00\x3F\x00", 6);
  out += std::string("\x00\x00\xFF\xD9", 4);
  return out;
}

std::string pdf_file(const std::vector<PdfPage>& pages) {
  std::vector<std::string> objects;
  std::string kids;
  // Pages are objects 3 onward, after the catalog (1) and the page tree (2): two pages give kids
  // "3 0 R 4 0 R ".
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (const auto& p : pages) {
    char box[160];
    std::snprintf(box, sizeof box, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %g %g] /Rotate %d >>", p.width,
                  p.height, p.rotate);
    objects.push_back(box);
  }
  return pdf_from_objects(objects);
}

std::string metadata_document(const std::string& extra_members) {
  std::string doc = R"({"schema": "glimbra-capture-metadata")";
  if (!extra_members.empty()) doc += ", " + extra_members;
  return doc + "}";
}

index::Capture listed_capture(const std::string& id, const std::filesystem::path& path) {
  index::Capture capture;
  capture.id = id;
  capture.path = path.string();
  capture.filename = path.filename().string();
  struct stat info {};
  // lstat describes a link itself rather than its target; when it fails, device and inode keep
  // their defaults.
  if (::lstat(path.c_str(), &info) == 0) {
    capture.device = info.st_dev;
    capture.inode = info.st_ino;
  }
  return capture;
}

}  // namespace glimbra::testing
