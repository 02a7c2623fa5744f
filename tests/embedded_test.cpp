/*
 * Tests how embedded capture metadata is read back from image bytes and how a file's download
 * source is found. Documents built by metadata_document are parsed directly or wrapped by fixture
 * helpers into PNG text chunks or JPEG Exif payloads, then read through read_embedded_capture over
 * an in-memory byte source. The timestamp parser, the bounded inflater and the host extractor are
 * also checked on their own. Download-source checks cover Zone.Identifier text and the extended
 * attributes of a real file in a temporary folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "embedded/byte_source.h"
#include "embedded/containers.h"
#include "embedded/download_source.h"
#include "embedded/embedded_capture.h"
#include "support/capture_fixtures.h"

namespace glimbra::embedded {
namespace {

using testing::metadata_document;

// Reads a whole image from memory the same way a file would be read, so each test only has to
// build bytes.
std::optional<EmbeddedCapture> read_bytes(const std::string& bytes) {
  MemoryByteSource source(bytes);
  return read_embedded_capture(source);
}

TEST(EmbeddedDocument, ReadsEveryFieldOfAFullDocument) {
  // The leading no-break space, the trailing newline and the padded capturedAt and hostname show
  // that surrounding whitespace is trimmed, while the "unknown" key shows that extra fields are
  // ignored.
  const auto capture =
      parse_embedded_metadata("\u00a0 " + metadata_document(R"("version": 2, "capturedAt": " 2024-05-01T10:20:30Z ",
        "pageUrl": "https://example.com/a", "hostname": " example.com ",
        "viewport": {"preset": "desktop", "label": "", "width": 1280, "height": 800},
        "capture": {"type": "selected-area", "part": 2, "totalParts": 3,
                    "selection": {"x": -5, "y": 10, "width": 300, "height": 200}},
        "extension": {"version": "1.4.0"}, "unknown": [1, 2])") +
                              "\n");
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->version, 2u);
  // 2024-05-01 00:00Z is 1714521600 s; adding 10:20:30 (37230 s) gives 1714558830 s, stored in
  // milliseconds.
  EXPECT_EQ(capture->captured_at, 1714558830000);
  EXPECT_EQ(capture->page_url, "https://example.com/a");
  EXPECT_EQ(capture->hostname, "example.com");
  ASSERT_TRUE(capture->viewport);
  EXPECT_EQ(capture->viewport->preset, "desktop");
  // An empty label comes back as nullopt, not as an empty string.
  EXPECT_EQ(capture->viewport->label, std::nullopt);
  EXPECT_EQ(capture->viewport->width, 1280u);
  EXPECT_EQ(capture->capture_type, "selected-area");
  EXPECT_EQ(capture->part, 2u);
  EXPECT_EQ(capture->total_parts, 3u);
  // The negative x is kept, so selection coordinates are signed.
  EXPECT_EQ(capture->selection, (EmbeddedSelection{-5, 10, 300, 200}));
  EXPECT_EQ(capture->extension_version, "1.4.0");
}

TEST(EmbeddedDocument, RejectsWhatIsNotOurs) {
  for (const std::string& text : {
           // Each text is refused: bare objects that metadata_document did not build, a version
           // that is zero, a string, a float or 2^32, trailing text, an array wrapper, a 0xFF
           // byte, nesting 200 levels deep, and empty input.
           std::string(R"({"version": 1})"),
           std::string(R"({"schema": "other"})"),
           metadata_document(R"("version": 0)"),
           metadata_document(R"("version": "1")"),
           metadata_document(R"("version": 1.0)"),
           metadata_document(R"("version": 4294967296)"),
           metadata_document() + " x",
           std::string("[") + metadata_document() + "]",
           std::string("\xff") + metadata_document(),
           metadata_document(R"("deep": )" + std::string(200, '[') + std::string(200, ']')),
           std::string(),
       }) {
    EXPECT_FALSE(parse_embedded_metadata(text)) << text;
  }
  // The plain document is the accepted baseline and defaults to version 1.
  EXPECT_EQ(parse_embedded_metadata(metadata_document())->version, 1u);
}

TEST(EmbeddedDocument, UnusableFieldsStayEmptyWhileTheRestIsKept) {
  // Every field here is unusable: an ftp URL, a blank hostname, a time with no zone, a float
  // width, capture given as a string, and a numeric extension version.
  const auto capture = parse_embedded_metadata(metadata_document(R"(
      "pageUrl": "ftp://example.com", "hostname": "   ", "capturedAt": "2024-05-01T10:20:30",
      "viewport": {"width": 1280.0, "height": 800}, "capture": "full",
      "extension": {"version": 3})"));
  ASSERT_TRUE(capture);
  // Each bad field is dropped on its own without rejecting the document, which leaves an
  // all-default capture.
  EXPECT_EQ(*capture, EmbeddedCapture{});
  // A viewport missing its height is dropped as a whole.
  EXPECT_FALSE(parse_embedded_metadata(metadata_document(R"("viewport": {"width": 1280})"))->viewport);
  // A part of 0 is discarded even when a selection sits beside it.
  EXPECT_FALSE(parse_embedded_metadata(metadata_document(R"("capture": {"part": 0, "selection": {"x": 1}})"))->part);
}

TEST(EmbeddedDocument, Timestamps) {
  // +02:00 means two hours earlier in UTC: 1714558830000 − 7200000 + 500 = 1714551630500. Digits
  // past milliseconds are truncated, and -01:30 adds 90 minutes. February 31 rolls over to March 2
  // (1709251200 + 86400 s). Times before the epoch go negative. A missing zone, an empty fraction,
  // trailing text, month 13, hour 24 and an offset without a colon are all refused.
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"2024-05-01T10:20:30Z", 1714558830000},        {"2024-05-01 10:20:30.5+02:00", 1714551630500},
      {"2024-05-01T10:20:30.123456z", 1714558830123}, {"2024-05-01t10:20:30.25-01:30", 1714558830250 + 90 * 60000},
      {"2024-02-31T00:00:00Z", 1709337600000},        {"1969-12-31T23:59:59Z", -1000},
      {"2024-05-01T10:20:30", std::nullopt},          {"2024-05-01T10:20:30.Z", std::nullopt},
      {"2024-05-01T10:20:30Zx", std::nullopt},        {"2024-13-01T10:20:30Z", std::nullopt},
      {"2024-05-01T24:00:00Z", std::nullopt},         {"2024-05-01T10:20:30+0200", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_timestamp_millis(text), expected) << text;
}

TEST(PngMetadata, EachTextChunkKindBeforeImageDataIsFoundAndAfterItIsNot) {
  const std::string doc = metadata_document(R"("hostname": "example.com")");
  const std::vector<std::pair<const char*, testing::PngChunk>> kinds = {
      {"tEXt", testing::text_chunk("glimbra.metadata", doc)},
      {"zTXt", testing::ztxt_chunk("glimbra.metadata", doc)},
      {"iTXt plain", testing::itxt_chunk("glimbra.metadata", doc, false)},
      {"iTXt compressed", testing::itxt_chunk("glimbra.metadata", doc, true)},
  };
  for (const auto& [name, chunk] : kinds) {
    // The chunk is placed before the image data, where each of the four text chunk kinds is read.
    const auto before = read_bytes(testing::png_file(4, 3, {chunk}));
    ASSERT_TRUE(before) << name;
    EXPECT_EQ(before->hostname, "example.com") << name;
    // The same chunk placed after the image data is never reached.
    EXPECT_FALSE(read_bytes(testing::png_file(4, 3, {}, {chunk}))) << name;
  }
}

TEST(PngMetadata, ChunksThatDoNotCountAreSkippedAndTheFirstValidOneWins) {
  const std::string good = metadata_document(R"("hostname": "second")");
  // Passed over in turn are a near-miss keyword, the zTXt built with the extra argument 1, a
  // document of another schema and a "Comment" chunk. The first acceptable chunk wins over the
  // later "third".
  const auto found = read_bytes(testing::png_file(
      2, 2,
      {testing::text_chunk("glimbra.metadataX", good), testing::ztxt_chunk("glimbra.metadata", good, 1),
       testing::text_chunk("glimbra.metadata", R"({"schema": "nope"})"), testing::text_chunk("Comment", good),
       testing::text_chunk("glimbra.metadata", good),
       testing::text_chunk("glimbra.metadata", metadata_document(R"("hostname": "third")"))}));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->hostname, "second");
}

TEST(PngMetadata, InflationIsBounded) {
  // The 1,100,000-byte padding inflates past the reader's cap, so the whole read fails rather than
  // truncating.
  const std::string huge = metadata_document(R"("pad": ")" + std::string(1'100'000, 'a') + "\"");
  EXPECT_FALSE(read_bytes(testing::png_file(2, 2, {testing::ztxt_chunk("glimbra.metadata", huge)})));
  // Output over the limit fails, while output exactly at the limit ("abc" with 3) succeeds.
  EXPECT_FALSE(inflate_limited(testing::zlib_compress(std::string(2000, 'x')), 1000));
  EXPECT_EQ(inflate_limited(testing::zlib_compress("abc"), 3), "abc");
  const std::string cut = testing::zlib_compress(std::string(5000, 'y'));
  // A stream cut short fails even with ample room, so an incomplete inflate is never returned as
  // text.
  EXPECT_FALSE(inflate_limited(cut.substr(0, cut.size() - 6), 100000));
}

TEST(JpegMetadata, UserCommentInExifIfdInIfd0AndTheBraceFallback) {
  const std::string doc = metadata_document(R"("hostname": "jpeg.example")");
  // The cases cover an ASCII comment and a UTF-16 little-endian comment in the Exif IFD, a UTF-16
  // big-endian comment in IFD0, and a payload with no comment where the document is found by its
  // braces amid other bytes.
  const std::vector<std::pair<const char*, testing::ExifOptions>> cases = {
      {"ascii in Exif IFD", {false, 1, testing::ascii_comment(doc), true, ""}},
      {"UTF-16 LE in Exif IFD", {false, 0, testing::unicode_comment(doc, false), true, ""}},
      {"UTF-16 BE in IFD0", {true, 6, testing::unicode_comment(doc, true), false, ""}},
      {"fallback", {false, 1, "", true, "xx" + doc + "yy"}},
  };
  for (const auto& [name, options] : cases) {
    const auto found = read_bytes(testing::jpeg_file(10, 20, {testing::exif_payload(options)}));
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(found->hostname, "jpeg.example") << name;
  }
  // A segment holding the document after an "XMP " prefix is not read, and a JPEG without segments
  // yields nothing.
  EXPECT_FALSE(read_bytes(testing::jpeg_file(10, 20, {"XMP " + doc})));
  EXPECT_FALSE(read_bytes(testing::jpeg_file(10, 20)));
}

TEST(DownloadSource, ZoneIdentifierText) {
  // HostUrl is about:internet, so the trimmed ReferrerUrl is used instead.
  EXPECT_EQ(download_source_from_zone_text("[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=about:internet\r\n"
                                           "ReferrerUrl= https://ref.example/page \r\n"),
            "https://ref.example/page");
  // An http HostUrl is preferred over ReferrerUrl whatever their order.
  EXPECT_EQ(download_source_from_zone_text("ReferrerUrl=https://ref.example/\nHostUrl=https://host.example/f.png\n"),
            "https://host.example/f.png");
  // Only the first HostUrl counts, and a later duplicate does not replace it.
  EXPECT_EQ(download_source_from_zone_text("HostUrl=about:internet\nHostUrl=https://later.example\n"), std::nullopt);
  // Keys are matched case-sensitively.
  EXPECT_EQ(download_source_from_zone_text("hosturl=https://x.example\n"), std::nullopt);
  // An invalid byte becomes U+FFFD rather than failing the whole text.
  EXPECT_EQ(download_source_from_zone_text(std::string("HostUrl=https://bad\xff.example")),
            "https://bad\uFFFD.example");
}

TEST(DownloadSource, ExtendedAttributesOfAFile) {
  testing::TempFolder folder;
  const std::string path = folder / "a.png";
  testing::write_file(path, "x");
  // Each call opens a fresh descriptor, so it sees the attributes as they stand at that moment.
  const auto source_of = [&] {
    const int fd = ::open(path.c_str(), O_RDONLY);
    auto result = read_download_source(fd);
    ::close(fd);
    return result;
  };
  EXPECT_EQ(source_of(), std::nullopt);
  const std::string referrer = "https://ref.example/";
  ASSERT_EQ(::setxattr(path.c_str(), "user.xdg.referrer.url", referrer.data(), referrer.size(), 0), 0);
  EXPECT_EQ(source_of(), referrer);
  const std::string origin = "https://origin.example/a.png";
  ::setxattr(path.c_str(), "user.xdg.origin.url", origin.data(), origin.size(), 0);
  EXPECT_EQ(source_of(), origin);
  const std::string zone = "[ZoneTransfer]\nHostUrl=https://zone.example/\n";
  ::setxattr(path.c_str(), "user.Zone.Identifier", zone.data(), zone.size(), 0);
  EXPECT_EQ(source_of(), "https://zone.example/");
  // A Zone.Identifier text over the cap is ignored as a whole: the browser attributes do not stand in for it.
  // (File systems without large attribute values cannot hold one at all.)
  const std::string long_zone = "HostUrl=https://zone.example/" + std::string(64'000, ' ');
  // Runs only where the file system accepts a value this large.
  if (::setxattr(path.c_str(), "user.Zone.Identifier", long_zone.data(), long_zone.size(), 0) == 0) {
    EXPECT_EQ(source_of(), std::nullopt);
  }
}

TEST(SourceHost, Cases) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {" https://user:pw@WWW.Example.COM:8443/path?q=1#x ", "example.com"},
      {"http://[::1]:8080/", "::1"},
      {"example.org.", "example.org"},
      {"www.", "www"},
      {"https://bad host/", std::nullopt},
      {"https://ÉCOLE.fr/", "école.fr"},
      {"   ", std::nullopt},
      {"https://./", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(source_host(text), expected) << text;
}

// Every file of the PNG suite, broken ones included, is walked quickly and without a crash; none carries a document.
TEST(PngMetadata, PngSuiteFilesCarryNoDocument) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(GLIMBRA_TESTDATA_DIR "/pngsuite")) {
    if (entry.path().extension() != ".png") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_FALSE(read_bytes(bytes.str())) << entry.path();
    ++files;
  }
  // Requiring more than 150 files keeps an empty or misplaced folder from passing vacuously.
  EXPECT_GT(files, 150);
}

}  // namespace
}  // namespace glimbra::embedded
