// A program writing a capture in pieces, one piece each time the test says, as a screenshot tool that saves slowly
// does: either keeping the file open between pieces, or opening it, appending and closing it each time.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace glimbra::testing {

class PieceWriter {
 public:
  enum class Kind { keeps_it_open, reopens_to_append };

  // Writes nothing yet; `bytes` go to `path` in `pieces` pieces of about the same size.
  PieceWriter(std::filesystem::path path, std::string bytes, std::size_t pieces, Kind kind);
  ~PieceWriter();
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

  // Writes the next piece (the first creates the file); a writer that keeps the file open closes it after the
  // last. False on a failed call.
  bool write_next();
  // Whether every piece is written and the file closed.
  bool done() const { return written_ == pieces_; }

 private:
  std::filesystem::path path_;
  std::string bytes_;
  std::size_t pieces_;
  Kind kind_;
  std::size_t written_ = 0;
  int fd_ = -1;
};

}  // namespace glimbra::testing
