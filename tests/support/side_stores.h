// Test helpers for the side stores: recorded statistics events, failing file calls, file identity.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "feature_events/feature_events.h"
#include "platform/file_calls.h"

namespace glimbra::testing {

// Collects what commands hand to the statistics recorder, each event as compact JSON with its count; an event
// that the program's recorder would drop (it does not read or fails the check) is kept as "unreadable ...".
struct RecordedEvents {
  std::vector<std::pair<std::string, std::uint32_t>> events;
  StatisticsRecorder recorder();
  // "<event> x<count>" for each recorded event.
  std::vector<std::string> texts() const;
};

// The system's file calls, but opening a file for reading fails with `error_number`.
platform::FileCalls reads_failing(int error_number);

// The system's file calls, but writing to a file fails with `error_number` while `failing` holds true.
platform::FileCalls writes_failing(int error_number, const std::atomic<bool>& failing);

// The system's file calls, but every rename fails with `error_number`.
platform::FileCalls renames_failing(int error_number);

// The file's inode number (0 when it does not exist): an atomic replacement always changes it.
ino_t inode_of(const std::filesystem::path& path);

}  // namespace glimbra::testing
