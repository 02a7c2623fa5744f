// The messages between the program and its PDF helper process (glimbra-pdf-helper), one request and one reply at a
// time over a stream socket. Both ends are built from the same sources and run on the same machine, so the fixed
// headers travel as native 32-bit words.
#pragma once

#include <cstdint>

namespace glimbra::decode::pdf_wire {

// Starts every request; it changes whenever a message changes, so a helper of another build refuses to answer.
inline constexpr uint32_t kMagic = 0x31485047;  // "GPH1"

// Raw path bytes that follow a request; a longer path cannot be opened anyway.
inline constexpr uint32_t kMaxPathBytes = 4096;

// Sent once by a helper that has started and is ready for requests.
inline constexpr uint8_t kReady = 0x52;

enum class Op : uint32_t {
  info = 1,    // page count and the first page's size in points, rotation applied
  render = 2,  // the top `max_rows` rows of the first page, `target_width` pixels wide, RGB on white
};

struct Request {
  uint32_t magic = kMagic;
  Op op = Op::info;
  uint32_t budget_ms = 0;  // the helper ends itself a little after this, should the program no longer be there
  uint32_t target_width = 0;
  uint32_t max_rows = 0;
  uint32_t path_size = 0;  // followed by this many path bytes, no terminator
};

enum class Status : uint32_t { ok = 0, failed = 1 };

struct InfoReply {
  Status status = Status::failed;
  uint32_t page_count = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// Followed, when ok, by width x height x 3 bytes of RGB rows.
struct RenderReply {
  Status status = Status::failed;
  uint32_t width = 0;
  uint32_t height = 0;
};

}  // namespace glimbra::decode::pdf_wire
