// Waiting until capture files that another program may still be writing have stood still, before they move or go to
// the Trash: a program that opens a file again by its name for each piece would otherwise go on in a new file at the
// old name and leave neither whole.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "fileops/capture_folder.h"
#include "fileops/file_op_error.h"
#include "index/capture_record.h"
#include "platform/file_stamp.h"
#include "platform/file_state.h"

namespace glimbra::fileops {

// The capture's file as first found (`state`): standing still since the scan listed it so, or else since `start`.
platform::QuietSource::Seen seen_at_start(const index::Capture& capture, const platform::FileStamp& state,
                                          std::chrono::steady_clock::time_point start);

// A capture of a batch whose file the batch waits for, and that file as last seen and since when it stood so.
struct AwaitedCapture {
  // The folder of the library that lists the capture.
  const std::string* root = nullptr;
  const index::Capture* capture = nullptr;
  // Not yet handed over.
  bool waiting = false;
  std::optional<platform::QuietSource::Seen> seen;
};

// A capture's file at its turn: reached through its folder held (reach_capture) once it has stood still, or could
// not be looked at, which the caller's own step then tells; or the error that kept it from being reached, and
// device_or_resource_busy for a file that did not stand still within the batch's wait.
using WrittenFile = std::variant<ReachedCaptureFile, std::error_code>;

// Hands each waiting capture to `act`, with its index, once its file has stood still for the quiet period, counted
// from when the scan listed it so: those that have already, at once and in the batch's order; those still being
// written together, within one wait of a few quiet periods for the whole batch. A file is looked at once it can have
// stood still (a look before could only find it changing), or when no other can sooner, and each look waits for it
// until another file can have stood still. A file that has not stood still when the batch gives up is handed over as
// busy, and the caller leaves it where it is, whole, under its name.
void act_once_written(std::vector<AwaitedCapture>& captures,
                      const std::function<void(std::size_t index, WrittenFile file)>& act);

// Waits, as a batch does, until the capture's file, reached at `reached`, has stood still for the quiet period,
// counted from when the scan listed it so; the refusal (kInUseText) when it did not stand still within a few quiet
// periods. A file that cannot be looked at is left to the caller, which tells why.
std::optional<FileOpError> wait_until_capture_written(const index::Capture& capture,
                                                      const std::filesystem::path& reached);

}  // namespace glimbra::fileops
