/*
 * Fills a ProbeResult for one capture file. PDFs go through probe_pdf_files, which asks
 * read_pdf_infos about all the paths at once and reopens each file for its download source. Other
 * formats open the file once and take the header size, the embedded details and the download
 * source from that one descriptor.
 */
#include "index/probe.h"

#include "decode/pdf_info.h"
#include "embedded/byte_source.h"
#include "embedded/containers.h"
#include "embedded/download_source.h"
#include "index/image_header.h"
#include "platform/file_calls.h"
#include "platform/regular_file.h"

namespace glimbra::index {

namespace {

// The download source of the file at `path`. A file swapped for a link, a FIFO or a device after the listing is
// not read.
std::optional<std::string> download_source_of(const std::string& path) {
  const int fd = platform::open_regular_file(path).fd;
  if (fd < 0) return std::nullopt;
  auto source = embedded::read_download_source(fd);
  platform::file_calls().close(fd);
  return source;
}

}  // namespace

ProbeResult probe_capture_file(const std::string& path, CaptureFormat format) {
  // A single PDF is probed as a batch of one, which keeps its retry flag.
  if (format == CaptureFormat::pdf) return std::move(probe_pdf_files({path}).front());
  ProbeResult result;
  const int fd = platform::open_regular_file(path).fd;
  if (fd < 0) return result;
  embedded::FileByteSource source(fd);
  if (const auto size = image_displayed_size(source)) {
    result.pixel_width = size->width;
    result.pixel_height = size->height;
  }
  result.embedded = embedded::read_embedded_capture(source);
  result.downloaded_from = embedded::read_download_source(fd);
  platform::file_calls().close(fd);
  return result;
}

std::vector<ProbeResult> probe_pdf_files(const std::vector<std::string>& paths) {
  std::vector<ProbeResult> results(paths.size());
  const auto infos = decode::read_pdf_infos(paths);
  for (size_t i = 0; i < paths.size(); ++i) {
    ProbeResult& result = results[i];
    if (const auto& info = infos[i].info) {
      result.page_count = info->page_count;
      result.pixel_width = info->width;
      result.pixel_height = info->height;
    }
    // A busy helper marks the result for another probe even when no info came back.
    result.retry = infos[i].busy;
    result.downloaded_from = download_source_of(paths[i]);
  }
  return results;
}

}  // namespace glimbra::index
