// A capture as a library lists it, with that library's folder: what finding a capture by id gives the file operations.
#pragma once

#include <string>

#include "index/capture_record.h"

namespace glimbra::fileops {

struct FoundCapture {
  index::Capture capture;
  std::string root;  // the folder of the library that lists it
};

}  // namespace glimbra::fileops
