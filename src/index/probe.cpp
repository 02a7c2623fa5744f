#include "index/probe.h"

#include "decode/pdf_info.h"
#include "embedded/byte_source.h"
#include "embedded/containers.h"
#include "embedded/download_source.h"
#include "index/image_header.h"
#include "platform/file_calls.h"
#include "platform/regular_file.h"

namespace glimbra::index {

ProbeResult probe_capture_file(const std::string& path, CaptureFormat format) {
  ProbeResult result;
  // A file swapped for a link, a FIFO or a device after the listing is not read.
  const int fd = platform::open_regular_file(path).fd;
  if (format == CaptureFormat::pdf) {
    const auto pdf = decode::read_pdf_info(path);
    if (pdf.info) {
      result.page_count = pdf.info->page_count;
      result.pixel_width = pdf.info->width;
      result.pixel_height = pdf.info->height;
    }
    result.retry = pdf.busy;
  } else if (fd >= 0) {
    embedded::FileByteSource source(fd);
    if (const auto size = image_displayed_size(source)) {
      result.pixel_width = size->width;
      result.pixel_height = size->height;
    }
    result.embedded = embedded::read_embedded_capture(source);
  }
  if (fd >= 0) {
    result.downloaded_from = embedded::read_download_source(fd);
    platform::file_calls().close(fd);
  }
  return result;
}

}  // namespace glimbra::index
