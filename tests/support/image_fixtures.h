// Small PNG, JPEG and PDF files made by the tests themselves, each showing its own case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "decode/image.h"

#include "support/temp_folder.h"

namespace glimbra::testing {

// An image whose pixel (x, y) is given by `paint` (it fills `channels` samples; 16-bit images get 0..65535).
decode::Image painted_image(uint32_t width, uint32_t height, uint8_t channels, uint8_t depth,
                            const std::function<void(uint32_t x, uint32_t y, uint16_t* sample)>& paint);

struct PngOptions {
  bool interlaced = false;
  int exif_orientation = 0;  // 0: no eXIf chunk
};
std::string make_png(const decode::Image& image, const PngOptions& options = {});

struct JpegOptions {
  bool progressive = false;
  bool cmyk_inverted = false;  // store the RGB image as Adobe-style inverted CMYK
  int exif_orientation = 0;    // 0: no EXIF block
  int app1_before_exif = 0;    // APP1 segments of 64 KiB that are not EXIF (XMP and the like) written first
};
std::string make_jpeg(const decode::Image& rgb, const JpegOptions& options = {});

// A one-page PDF of the given media box and /Rotate whose page content is `content` (PDF drawing operators).
// `extra_objects` are numbered from 5 on; `resources` is the page's resource dictionary.
std::string make_pdf(double width_pt, double height_pt, int rotate, const std::string& content,
                     const std::vector<std::string>& extra_objects = {}, const std::string& resources = "<< >>");

// `size` zero bytes, deflated: a small stream that inflates to a great deal.
std::string deflated_zeros(uint64_t size);

// A grey PNG of the given size whose rows are all zero: a few hundred KiB that inflate to width x height bytes.
std::string zero_png(uint32_t width, uint32_t height);

}  // namespace glimbra::testing
