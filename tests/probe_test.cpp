/*
 * Checks the fast header readers and capture-record builders against fixture files built in memory
 * or on disk. Image headers are read through a MemoryByteSource to get displayed sides: JPEG Exif
 * and PNG eXIf orientation, PNG chunk integrity, and the public PNG suite. PDF facts come from
 * read_pdf_info. probe_capture_file ties format, size and embedded document together, and the
 * remaining tests cover extension parsing, path hashing, the kind rule, and the record's JSON,
 * whose hand-written text must equal the library dump byte for byte.
 */
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "decode/full_decode.h"
#include "decode/pdf_info.h"
#include "embedded/byte_source.h"
#include "embedded/containers.h"
#include "index/capture_format.h"
#include "index/capture_id.h"
#include "index/capture_record.h"
#include "index/image_header.h"
#include "index/probe.h"
#include "support/capture_fixtures.h"

namespace glimbra::index {
namespace {

// Wraps the bytes in a memory source so each case needs no file; an empty optional means the
// header was rejected.
std::optional<PixelSize> size_of(const std::string& bytes) {
  embedded::MemoryByteSource source(bytes);
  return image_displayed_size(source);
}

// Orientation 0 is included as a value outside the Exif range; only 5 to 8 swap the sides, in
// either byte order.
TEST(ImageHeader, JpegOrientationsFiveToEightSwapTheSides) {
  for (uint16_t orientation = 0; orientation <= 8; ++orientation) {
    for (const bool big_endian : {false, true}) {
      testing::ExifOptions exif;
      exif.big_endian = big_endian;
      exif.orientation = orientation;
      const auto size = size_of(testing::jpeg_file(4032, 3024, {testing::exif_payload(exif)}));
      ASSERT_TRUE(size);
      const bool quarter_turn = orientation >= 5;
      EXPECT_EQ(*size, quarter_turn ? (PixelSize{3024, 4032}) : (PixelSize{4032, 3024})) << orientation;
    }
  }
  // A zero width and a bare start/end marker pair both give no size rather than a zero one.
  EXPECT_FALSE(size_of(testing::jpeg_file(0, 10)));
  EXPECT_FALSE(size_of("\xFF\xD8\xFF\xD9"));
}

TEST(ImageHeader, PngSizeNeedsAnIntactHeader) {
  const std::string png = testing::png_file(7, 5, {testing::text_chunk("Comment", "hello")});
  EXPECT_EQ(size_of(png), (PixelSize{7, 5}));
  std::string bad_crc = png;
  // Signature (8), IHDR length and type (8), its 13 data bytes, then its CRC and the next chunk's
  // length (8) put this offset 2 bytes into the chunk after IHDR, so that chunk's CRC no longer
  // matches.
  bad_crc[8 + 8 + 13 + 8 + 2] ^= 1;  // a byte inside the tEXt chunk
  EXPECT_FALSE(size_of(bad_crc));
  // The same damage leaves an embedded document readable.
  std::string with_doc = testing::png_file(
      7, 5,
      {testing::text_chunk("Comment", "hello"), testing::text_chunk("glimbra.metadata", testing::metadata_document())});
  with_doc[8 + 8 + 13 + 8 + 2] ^= 1;
  // The size reader rejects the damaged file, yet the embedded reader below still finds the
  // metadata chunk after the damaged one.
  EXPECT_FALSE(size_of(with_doc));
  embedded::MemoryByteSource source(with_doc);
  EXPECT_TRUE(embedded::read_embedded_capture(source));
  // Thirty bytes end before IHDR's CRC, which finishes at byte 33.
  EXPECT_FALSE(size_of(png.substr(0, 30)));
  EXPECT_FALSE(size_of("GIF89a......"));
}

// A PNG's displayed sides follow its eXIf orientation as the thumbnail's pixels do: the first eXIf chunk before the
// image data, holding a TIFF block as the PNG format has it (the "Exif" prefix of a JPEG segment is no TIFF block).
TEST(ImageHeader, PngSidesFollowTheEXifOrientationAsTheThumbnailDoes) {
  // Drops the six-byte prefix of the JPEG segment payload, leaving the bare TIFF block the eXIf
  // chunk is meant to hold.
  const auto exif = [](uint16_t orientation, bool big_endian) {
    testing::ExifOptions options;
    options.orientation = orientation;
    options.big_endian = big_endian;
    return testing::PngChunk{"eXIf", testing::exif_payload(options).substr(6)};
  };
  struct Case {
    std::string what;
    std::vector<testing::PngChunk> before, after;
    bool turned;
  };
  std::vector<Case> cases;
  for (uint16_t orientation = 0; orientation <= 8; ++orientation) {
    for (const bool big_endian : {false, true}) {
      cases.push_back({"orientation " + std::to_string(orientation) + (big_endian ? ", big-endian" : ""),
                       {exif(orientation, big_endian)},
                       {},
                       orientation >= 5});
    }
  }
  // An eXIf chunk after the image data is ignored, so orientation 6 there leaves the sides as
  // stored.
  cases.push_back({"after the image data", {}, {exif(6, false)}, false});
  // Only the first eXIf chunk counts: the later turned one does not swap the sides.
  cases.push_back({"two, the first upright", {exif(1, false), exif(6, false)}, {}, false});
  cases.push_back({"two, the first turned", {exif(6, false), exif(1, false)}, {}, true});
  testing::ExifOptions turned;
  turned.orientation = 6;
  // With the prefix kept, the payload is no TIFF block, so orientation 6 is not read and the sides
  // stay 477 by 720.
  cases.push_back({"with a JPEG segment's prefix", {{"eXIf", testing::exif_payload(turned)}}, {}, false});
  // One 64 MiB budget (64 << 20 bytes) serves every case; each decode takes its own grant from it.
  decode::DecodeBudget budget(64u << 20);
  for (const Case& c : cases) {
    std::string bytes = testing::png_file(477, 720, c.before, c.after);
    EXPECT_EQ(size_of(bytes), c.turned ? (PixelSize{720, 477}) : (PixelSize{477, 720})) << c.what;
    // decode_full_image reads from a FILE*, so the in-memory bytes are opened as a stream rather
    // than written to disk.
    std::FILE* file = ::fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(file, nullptr);
    decode::DecodeGrant grant(budget);
    const std::optional<decode::Image> thumbnail = decode::decode_full_image(file, 720, 1.0, grant);
    std::fclose(file);
    ASSERT_TRUE(thumbnail) << c.what;
    // The decoded thumbnail's sides must match the header reader's sides, so both apply the same
    // eXIf rule.
    EXPECT_EQ(size_of(bytes), (PixelSize{thumbnail->width, thumbnail->height})) << c.what;
  }
}

// The public PNG suite: valid files give their size (32x32 except the size series sNN and three of the
// pixel-aspect files), broken ones (x*) nothing.
TEST(ImageHeader, PngSuite) {
  // Three pixel-aspect files whose sides are not 32 by 32 are listed by name.
  const std::map<std::string, PixelSize> odd_sizes = {
      {"cdfn2c08.png", {8, 32}}, {"cdhn2c08.png", {32, 8}}, {"cdsn2c08.png", {8, 8}}};
  for (const auto& entry : std::filesystem::directory_iterator(GLIMBRA_TESTDATA_DIR "/pngsuite")) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".png") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const auto size = size_of(bytes.str());
    if (name[0] == 'x') {
      EXPECT_FALSE(size) << name;
    } else if (odd_sizes.count(name) != 0) {
      EXPECT_EQ(size, odd_sizes.at(name)) << name;
    } else if (name[0] == 's' && std::isdigit(static_cast<unsigned char>(name[1]))) {
      const uint32_t side = static_cast<uint32_t>(std::stoi(name.substr(1, 2)));
      EXPECT_EQ(size, (PixelSize{side, side})) << name;
    } else {
      EXPECT_EQ(size, (PixelSize{32, 32})) << name;
    }
  }
}

// Quarter turns (90, 270) swap width and height, a half turn does not, and fractional point sizes
// round to the nearest whole (199.5 to 200, 100.4 to 100).
TEST(PdfInfo, PageCountAndFirstPageSizeWithRotation) {
  testing::TempFolder folder;
  const struct {
    std::vector<testing::PdfPage> pages;
    std::optional<decode::PdfInfo> expected;
  } cases[] = {
      {{{612, 792, 0}, {100, 100, 0}}, decode::PdfInfo{2, 612, 792}},
      {{{612, 792, 90}}, decode::PdfInfo{1, 792, 612}},
      {{{612, 792, 270}}, decode::PdfInfo{1, 792, 612}},
      {{{612, 792, 180}}, decode::PdfInfo{1, 612, 792}},
      {{{199.5, 100.4, 0}}, decode::PdfInfo{1, 200, 100}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string path = folder / ("doc" + std::to_string(i) + ".pdf");
    testing::write_file(path, testing::pdf_file(cases[i].pages));
    EXPECT_EQ(decode::read_pdf_info(path).info, cases[i].expected) << i;
  }
  const std::string broken = folder / "broken.pdf";
  testing::write_file(broken, "%PDF-1.4\nnot really a pdf");
  // A file with a PDF header but no readable body gives no info, as does a missing file.
  EXPECT_EQ(decode::read_pdf_info(broken).info, std::nullopt);
  EXPECT_EQ(decode::read_pdf_info(folder / "missing.pdf").info, std::nullopt);
}

TEST(Probe, FilesByFormat) {
  testing::TempFolder folder;
  const std::string doc = testing::metadata_document(R"("hostname": "h.example")");
  testing::write_file(folder / "a.png", testing::png_file(3, 2, {testing::text_chunk("glimbra.metadata", doc)}));
  // The JPEG carries the metadata document inside its Exif payload instead of a PNG text chunk.
  testing::write_file(folder / "b.jpg", testing::jpeg_file(30, 20, {testing::exif_payload({false, 6, "", true, doc})}));
  testing::write_file(folder / "jpeg-named.png", testing::jpeg_file(30, 20));
  testing::write_file(folder / "c.pdf", testing::pdf_file({{612, 792, 90}}) + doc);

  const ProbeResult png = probe_capture_file(folder / "a.png", CaptureFormat::png);
  EXPECT_EQ(png.pixel_width, 3u);
  EXPECT_EQ(png.embedded->hostname, "h.example");
  EXPECT_EQ(png.page_count, std::nullopt);

  const ProbeResult jpeg = probe_capture_file(folder / "b.jpg", CaptureFormat::jpeg);
  // The sides come back as 20 by 30, swapped from the 30 by 20 the file is written with, following
  // the payload's orientation.
  EXPECT_EQ(jpeg.pixel_width, 20u);
  EXPECT_EQ(jpeg.pixel_height, 30u);
  EXPECT_TRUE(jpeg.embedded);

  // The size comes from the content: a JPEG named .png still reports its JPEG width of 30.
  EXPECT_EQ(probe_capture_file(folder / "jpeg-named.png", CaptureFormat::png).pixel_width, 30u);

  // The metadata document is appended after the PDF, but a PDF probe reports no embedded capture;
  // width 792 reflects the page's 90 degree rotation.
  const ProbeResult pdf = probe_capture_file(folder / "c.pdf", CaptureFormat::pdf);
  EXPECT_EQ(pdf.page_count, 1u);
  EXPECT_EQ(pdf.pixel_width, 792u);
  EXPECT_FALSE(pdf.embedded);

  // A missing file gives a default-constructed result, with every field empty.
  EXPECT_EQ(probe_capture_file(folder / "gone.png", CaptureFormat::png), ProbeResult{});
}

// Matching ignores letter case and uses the last dot. A leading-dot name, no dot, an empty
// extension, a space inside it, or a slash after the dot all give no format.
TEST(CaptureFormat, ByExtension) {
  EXPECT_EQ(capture_format_of("photo.PNG"), CaptureFormat::png);
  EXPECT_EQ(capture_format_of("a.JpEg"), CaptureFormat::jpeg);
  EXPECT_EQ(capture_format_of("x.jpg"), CaptureFormat::jpeg);
  EXPECT_EQ(capture_format_of("a.b.pdf"), CaptureFormat::pdf);
  for (const char* name : {".png", "png", "notes.txt", "scan.", "file.pn g", "dir.png/x"}) {
    EXPECT_EQ(capture_format_of(name), std::nullopt) << name;
  }
}

// Ids are 17 characters, and paths that differ only in letter case hash differently.
TEST(CaptureId, PathHashKeepsLetterCase) {
  EXPECT_EQ(path_hash_id(""), "pcbf29ce484222325");
  EXPECT_EQ(path_hash_id("/shots/a.png").size(), 17u);
  EXPECT_NE(path_hash_id("/shots/A.png"), path_hash_id("/shots/a.png"));
}

// Pairs straddle each threshold: one pixel less in height turns 1000x1300 from mobile to selected
// area and 1200x540 from desktop to selected area.
TEST(CaptureKind, SizeRule) {
  const struct {
    uint32_t w, h;
    CaptureKind kind;
  } cases[] = {{500, 500, CaptureKind::mobile},         {501, 501, CaptureKind::selected_area},
               {1000, 1300, CaptureKind::mobile},       {1000, 1299, CaptureKind::selected_area},
               {1200, 540, CaptureKind::desktop},       {1200, 539, CaptureKind::selected_area},
               {1199, 900, CaptureKind::selected_area}, {1920, 1080, CaptureKind::desktop}};
  for (const auto& c : cases) EXPECT_EQ(kind_from_size(c.w, c.h), c.kind) << c.w << "x" << c.h;
}

// PDFs never get a kind. A PNG without embedded details falls back to the size rule, while empty
// embedded details give no kind at 800x600 but desktop at 1920x1080.
TEST(CaptureKind, Inference) {
  embedded::EmbeddedCapture details;
  EXPECT_EQ(infer_capture_kind(CaptureFormat::pdf, std::nullopt, 1920, 1080), std::nullopt);
  EXPECT_EQ(infer_capture_kind(CaptureFormat::png, std::nullopt, 800, 600), CaptureKind::selected_area);
  EXPECT_EQ(infer_capture_kind(CaptureFormat::png, std::nullopt, std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(infer_capture_kind(CaptureFormat::png, details, 800, 600), std::nullopt);
  EXPECT_EQ(infer_capture_kind(CaptureFormat::png, details, 1920, 1080), CaptureKind::desktop);
  details.viewport = embedded::EmbeddedViewport{std::nullopt, std::nullopt, 1920, 1080};
  // A viewport in the details decides the kind over the pixel size of 10 by 10.
  EXPECT_EQ(infer_capture_kind(CaptureFormat::jpeg, details, 10, 10), CaptureKind::desktop);
  details.capture_type = "Selected-Area";
  // The capture type is matched with its exact case: "Selected-Area" is ignored and the viewport
  // still gives desktop.
  EXPECT_EQ(infer_capture_kind(CaptureFormat::jpeg, details, 10, 10), CaptureKind::desktop);
  details.capture_type = "selected-area";
  EXPECT_EQ(infer_capture_kind(CaptureFormat::jpeg, details, 10, 10), CaptureKind::selected_area);
}

TEST(CaptureRecord, TimesAndJsonForm) {
  CaptureCandidate candidate;
  candidate.path = "/lib/Proj/sub/a\xff.png";
  candidate.entry.name = "a\xff.png";
  candidate.entry.size = 1234;
  candidate.entry.modified_at = 5000;
  candidate.entry.created_at = 0;
  candidate.project_name = "Proj";
  ProbeResult probe;
  probe.pixel_width = 390;
  probe.pixel_height = 844;
  Capture c = build_capture_record(candidate, "pabc", probe, false);
  // A created time of 0 is treated as missing, so created and captured both take the modified
  // time, 5000.
  EXPECT_EQ(c.created_at, 5000);
  EXPECT_EQ(c.captured_at, 5000);
  EXPECT_EQ(c.inferred_kind, CaptureKind::mobile);
  const Json json = capture_to_json(c);
  // The invalid 0xff byte in path and filename comes out as the Unicode replacement character in
  // the dump.
  EXPECT_EQ(json.dump(), R"({"id":"pabc","path":"/lib/Proj/sub/a�.png","filename":"a�.png","format":"png",)"
                         R"("fileSize":1234,"capturedAt":5000,"createdAt":5000,"modifiedAt":5000,"projectName":"Proj",)"
                         R"("pixelWidth":390,"pixelHeight":844,"pageCount":null,"isOffline":false,"embedded":null,)"
                         R"("downloadedFrom":null,"inferredKind":"mobile"})");

  candidate.entry.created_at = 9000;  // copied in: created after its last write
  c = build_capture_record(candidate, "pabc", probe, false);
  // A created time later than the last write does not move the capture time, which stays at the
  // modified time.
  EXPECT_EQ(c.captured_at, 5000);
  probe.embedded = embedded::EmbeddedCapture{};
  probe.embedded->captured_at = 99999;
  probe.embedded->selection = embedded::EmbeddedSelection{1, 2, 3, 4};
  c = build_capture_record(candidate, "pabc", probe, true);
  // A capture time from the embedded document wins over the file times.
  EXPECT_EQ(c.captured_at, 99999);
  EXPECT_TRUE(c.is_offline);
  EXPECT_EQ(capture_to_json(c)["embedded"].dump(),
            R"({"version":1,"capturedAt":99999,"pageUrl":null,"hostname":null,"viewport":null,"captureType":null,)"
            R"("part":null,"totalParts":null,"selection":{"x":1,"y":2,"width":3,"height":4},"extensionVersion":null})");
  Json object = Json::object();
  serialize_captures(object, std::vector<Capture>{});
  EXPECT_EQ(object.dump(), R"({"captures":[]})");
}

// The snapshot writes records as text without building values; the text must be the values' own, byte for byte,
// whatever the names hold.
TEST(CaptureRecord, WrittenTextIsTheValuesCompactText) {
  std::vector<Capture> records;
  Capture plain;
  plain.id = "p0123";
  plain.path = "/lib/capture 1.png";
  plain.filename = "capture 1.png";
  // The largest uint64_t checks that the size is written without overflow or a floating-point
  // form.
  plain.file_size = 18446744073709551615ull;
  plain.captured_at = -62135596800000;
  plain.created_at = 1;
  plain.modified_at = 1767225600000;
  records.push_back(plain);

  Capture awkward = plain;
  awkward.path = "/lib/Tab\there \"quoted\"/new\nline\x01\x7f.png";
  awkward.filename = "caf\xc3\xa9 \xe2\x80\x9cx\xe2\x80\x9d \xf0\x9f\x98\x80 bad \xff.pdf";
  awkward.format = CaptureFormat::pdf;
  awkward.project_name = std::string("Pro\"ject\\");
  awkward.page_count = 12;
  awkward.pixel_width = 0;
  awkward.is_offline = true;
  awkward.downloaded_from = std::string("https://example.com/a?b=\"c\"");
  awkward.inferred_kind = CaptureKind::selected_area;
  embedded::EmbeddedCapture details;
  details.captured_at = 99;
  details.page_url = "https://example.com/\u2028";
  details.viewport = embedded::EmbeddedViewport{std::string("iPhone"), std::nullopt, 390, 844};
  awkward.embedded = details;
  records.push_back(awkward);

  for (const Capture& record : records) {
    std::string written = "[";
    append_capture_json(written, record);
    // The leading "[" gives the writer preceding text to append after; it is stripped before
    // comparing with the compact dump, which replaces invalid UTF-8 as the writer must.
    EXPECT_EQ(written.substr(1), capture_to_json(record).dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  // Longer lists have the writer read ahead of the record it writes, up to their last.
  for (size_t count : {0u, 1u, 2u, 9u, 17u, 40u}) {
    // Records alternate between plain and awkward, so lists of several sizes, including empty,
    // exercise the writer's look-ahead across both shapes.
    std::vector<Capture> some;
    for (size_t i = 0; i < count; ++i) some.push_back(records[i % records.size()]);
    std::string written;
    append_captures_json(written, some);
    Json object = Json::object();
    serialize_captures(object, some);
    EXPECT_EQ(written, object["captures"].dump(-1, ' ', false, Json::error_handler_t::replace)) << count;
  }
}

}  // namespace
}  // namespace glimbra::index
