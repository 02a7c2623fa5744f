/*
 * Splits bytes_ into pieces_ slices of nearly equal size and writes one slice per write_next call.
 * Depending on kind_, the descriptor is either held between calls or reopened with O_APPEND each
 * time.
 */
#include "support/piece_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace glimbra::testing {

PieceWriter::PieceWriter(std::filesystem::path path, std::string bytes, std::size_t pieces, Kind kind)
    : path_(std::move(path)), bytes_(std::move(bytes)), pieces_(pieces), kind_(kind) {}

PieceWriter::~PieceWriter() {
  if (fd_ >= 0) ::close(fd_);
}

bool PieceWriter::write_next() {
  if (done()) return true;
  // Slice boundaries are size*i/pieces, so slices differ by at most one byte and the last ends
  // exactly at the size, e.g. 10 bytes in 3 pieces give 0–3, 3–6, 6–10. With zero pieces, done()
  // is already true and this is never reached.
  const std::size_t from = bytes_.size() * written_ / pieces_;
  const std::size_t to = bytes_.size() * (written_ + 1) / pieces_;
  if (fd_ < 0) {
    // The writer that keeps the file open opens it once and truncates it; the appending writer
    // never truncates, so anything already in the file stays ahead of the first piece.
    const int flags = kind_ == Kind::keeps_it_open ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY | O_CREAT | O_APPEND;
    fd_ = ::open(path_.c_str(), flags | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
  }
  // write may take fewer bytes than asked for; the loop goes on from where it stopped.
  for (std::size_t at = from; at < to;) {
    const ssize_t put = ::write(fd_, bytes_.data() + at, to - at);
    if (put <= 0) return false;
    at += static_cast<std::size_t>(put);
  }
  ++written_;
  // fd_ is cleared before close, so the destructor never closes it a second time; a failed close
  // counts as a failed call.
  if (kind_ == Kind::reopens_to_append || done()) {
    const int closed = ::close(std::exchange(fd_, -1));
    if (closed != 0) return false;
  }
  return true;
}

}  // namespace glimbra::testing
