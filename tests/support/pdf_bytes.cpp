/*
 * Writes each object as "n 0 obj" and notes its byte offset, then a cross-reference table holding
 * the free entry 0 and one offset line per object, then a trailer whose startxref gives the
 * table's offset.
 */
#include "support/pdf_bytes.h"

#include <cstdio>

namespace glimbra::testing {

std::string pdf_from_objects(const std::vector<std::string>& objects) {
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t offset : offsets) {
    char line[32];
    // With the zero-padded offset, each entry is exactly 20 bytes, the fixed length that xref
    // lines must have.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace glimbra::testing
