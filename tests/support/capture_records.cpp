#include "support/capture_records.h"

namespace glimbra::testing {

std::vector<index::Capture> listed_records(const library::CaptureList& captures) {
  std::vector<index::Capture> records(captures.begin(), captures.end());
  for (index::Capture& record : records) record.listed_since_ns = 0;
  return records;
}

}  // namespace glimbra::testing
