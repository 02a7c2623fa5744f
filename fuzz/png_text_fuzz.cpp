// Fuzzes the PNG walks: the embedded-document search (text chunks, bounded inflation) and the header probe, the
// latter also over the input laid out as chunks with their CRCs right, so the fuzzer reaches what the chunks hold
// (an eXIf orientation among them) past the CRC checks.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "embedded/byte_source.h"
#include "embedded/containers.h"
#include "index/image_header.h"

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";

void append_chunk(std::string& out, std::string_view type, std::string_view data) {
  const auto length = static_cast<uint32_t>(data.size());
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>(length >> shift));
  const size_t start = out.size();
  out.append(type);
  out.append(data);
  const uLong crc =
      crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>(crc >> shift));
}

// A valid header, then the input as chunks (a type of 4 bytes, a length of 1 byte, that many bytes), then image data.
std::string chunked_png(std::string_view input) {
  std::string out(kSignature, 8);
  append_chunk(out, "IHDR", std::string_view("\0\0\x01\xDD\0\0\x02\xD0\x08\0\0\0\0", 13));
  while (input.size() >= 5) {
    const size_t length = std::min<size_t>(static_cast<uint8_t>(input[4]), input.size() - 5);
    append_chunk(out, input.substr(0, 4), input.substr(5, length));
    input.remove_prefix(5 + length);
  }
  append_chunk(out, "IDAT", "");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Most inputs get the signature, so the walk past it is what the fuzzer explores.
  std::string bytes(kSignature, 8);
  bytes.append(input);
  glimbra::embedded::MemoryByteSource source(bytes);
  glimbra::embedded::find_png_metadata(source);
  glimbra::index::image_displayed_size(source);
  const std::string laid_out = chunked_png(input);
  glimbra::embedded::MemoryByteSource chunked(laid_out);
  glimbra::index::image_displayed_size(chunked);
  glimbra::embedded::MemoryByteSource raw(input);
  glimbra::embedded::read_embedded_capture(raw);
  return 0;
}
