/*
 * Tests the three formats the updater reads: semantic versions and their ordering, minisign public
 * keys and signature files checked against a hash taken from an open file, and the JSON release
 * manifest with its per-platform entries. Each test feeds hand-written or freshly signed input to
 * the parsers and checks both the accepted values and the refusal of malformed input. The
 * MinisignFile fixture makes its own signing key for each test, so every signature made in a test
 * is checked against that same key pair.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "support/minisign_signer.h"
#include "update/minisign.h"
#include "update/release_manifest.h"
#include "update/semver.h"

namespace glimbra {
namespace {

// Reduces compare_semver to -1, 0 or 1 so each case states only the sign. When either side fails
// to parse it returns 2, which no case expects, so a parse failure also fails the comparison
// check.
int order(const char* a, const char* b) {
  auto left = parse_semver(a);
  auto right = parse_semver(b);
  EXPECT_TRUE(left && right) << a << " / " << b;
  if (!left || !right) return 2;
  int c = compare_semver(*left, *right);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TEST(SemVer, OrdersByPrecedenceWithBuildMetadataAsLastTiebreak) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Build metadata is the last tiebreak: "1.0.1+build.2" ranks above plain "1.0.1", and "build.2"
  // below "build.10" because numeric identifiers compare by value. Numeric prerelease identifiers
  // too long for any integer type still order by value: 23 nines sort below the 24-digit number.
  const Case cases[] = {
      {"1.0.1", "1.0.1", 0},
      {"1.0.0", "1.0.1", -1},
      {"1.0.2", "1.0.1", 1},
      {"1.0.2-beta.1", "1.0.1", 1},
      {"1.0.1-beta.1", "1.0.1", -1},
      {"1.10.0", "1.9.0", 1},
      {"2.0.0", "1.99.99", 1},
      // The chain from the Semantic Versioning document, each lower than the next.
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-alpha.beta", "1.0.0-beta", -1},
      {"1.0.0-beta", "1.0.0-beta.2", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
      {"1.0.0-rc.1", "1.0.0", -1},
      {"1.0.0-99999999999999999999999", "1.0.0-100000000000000000000000", -1},
      {"1.0.1+build.2", "1.0.1", 1},
      {"1.0.1+build.2", "1.0.1+build.10", -1},
      {"1.0.1-rc.1+zzz", "1.0.1", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(order(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(SemVer, RefusesWhatIsNotASemanticVersion) {
  // The refusals cover leading zeros in numeric parts ("01.0.0", "1.00.0", "1.0.0-01"), empty
  // identifiers, characters outside letters, digits and hyphen, surrounding spaces, a "v" prefix,
  // a missing or extra part, and a major part one above the largest unsigned 64-bit value.
  for (const char* text :
       {"", "1", "1.0", "1.0.0.0", "v1.0.1", "01.0.0", "1.00.0", "1.0.0-", "1.0.0-01", "1.0.0+", "1.0.0-a..b",
        "1.0.0-a_b", " 1.0.0", "1.0.0 ", "18446744073709551616.0.0", "-1.0.0", "1.0.x"}) {
    EXPECT_FALSE(parse_semver(text)) << "\"" << text << "\"";
  }
  // A lone zero and hyphens inside prerelease identifiers are allowed, and leading zeros are
  // allowed in build metadata, so this string must parse.
  EXPECT_TRUE(parse_semver("0.0.0-0.a-b+001.x-y"));
}

class MinisignFile : public ::testing::Test {
 protected:
  // A fresh key for each test; its public setting is what public_key() parses back.
  test::SigningKey key = test::make_signing_key();

  // The key setting is base64 over the text of a minisign public-key file, so it is decoded and
  // then parsed. On failure it records a test failure and returns a default PublicKey so the
  // calling check still runs.
  minisign::PublicKey public_key() {
    auto text = minisign::decode_base64(test::public_key_setting(key));
    auto parsed = text ? minisign::parse_public_key(*text) : std::nullopt;
    EXPECT_TRUE(parsed);
    return parsed.value_or(minisign::PublicKey{});
  }

  // Hashes `content` the way an installation does: from an open file.
  minisign::Blake2b512 hash_of(const std::string& content) {
    // An anonymous in-memory file lets hash_file read from a real descriptor without writing
    // anything to disk.
    int fd = memfd_create("signed", MFD_CLOEXEC);
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    auto hash = minisign::hash_file(fd);
    close(fd);
    EXPECT_TRUE(hash);
    return hash.value_or(minisign::Blake2b512{});
  }
};

TEST_F(MinisignFile, PublicKeySettingIsTheLengthOfAMinisignKeyFile) {
  EXPECT_EQ(test::public_key_setting(key).size(), 152u);
}

TEST_F(MinisignFile, AcceptsTheSignedBytesAndNothingElse) {
  // 200000 bytes put the tampered byte at 123456 far inside the content, not at either end.
  const std::string content(200000, 'x');
  auto signature = minisign::parse_signature(test::sign(key, content, "timestamp:1\tversion:1.0.2"));
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->trusted_comment, "timestamp:1\tversion:1.0.2");
  EXPECT_TRUE(minisign::verify(public_key(), *signature, hash_of(content)));

  std::string tampered = content;
  tampered[123456] = 'y';
  EXPECT_FALSE(minisign::verify(public_key(), *signature, hash_of(tampered)));

  auto other_comment = *signature;
  // Minisign signs the trusted comment together with the signature, so editing the comment after
  // signing must fail even with unchanged content.
  other_comment.trusted_comment = "timestamp:1\tversion:9.9.9";
  EXPECT_FALSE(minisign::verify(public_key(), other_comment, hash_of(content)));

  auto other_id = *signature;
  // A signature whose key id differs from the public key's is refused, even though the signature
  // bytes themselves are unchanged.
  other_id.key_id[0] ^= 1;
  EXPECT_FALSE(minisign::verify(public_key(), other_id, hash_of(content)));

  // A different key that claims the same id: a matching id alone must not be enough, because the
  // signature itself has to verify under the public key.
  test::SigningKey stranger = test::make_signing_key();
  stranger.key_id = key.key_id;
  auto foreign = minisign::parse_signature(test::sign(stranger, content, "version:1.0.2"));
  ASSERT_TRUE(foreign);
  EXPECT_FALSE(minisign::verify(public_key(), *foreign, hash_of(content)));
}

TEST_F(MinisignFile, RefusesMalformedFiles) {
  std::string good = test::sign(key, "abc", "version:1");
  // start and end bracket the second line of the signature file, the base64 line holding the
  // algorithm, key id and signature.
  std::size_t start = good.find('\n') + 1;
  std::size_t end = good.find('\n', start);
  auto raw = minisign::decode_base64(good.substr(start, end - start));
  ASSERT_TRUE(raw);
  (*raw)[1] = 'd';  // "Ed": the legacy form, signed over the whole file instead of its hash
  std::string legacy = good;
  legacy.replace(start, end - start, test::encode_base64(*raw));
  EXPECT_FALSE(minisign::parse_signature(legacy));
  // The untouched file still parses, so the refusal above comes from the algorithm bytes alone.
  EXPECT_TRUE(minisign::parse_signature(good));
  EXPECT_FALSE(minisign::parse_signature(""));
  EXPECT_FALSE(minisign::parse_signature(good.substr(0, good.size() / 2)));
  // "!!!!" is not base64, so the signature line cannot be decoded.
  EXPECT_FALSE(minisign::parse_signature("untrusted comment: x\n!!!!\ntrusted comment: y\nAAAA\n"));
  EXPECT_FALSE(minisign::parse_public_key("untrusted comment: x\nRWQ=\n"));
  EXPECT_FALSE(minisign::decode_base64("not base64 at all"));
}

TEST(ReleaseManifest, ReadsThisPlatformsEntryOrTheTopLevelDownload) {
  // With a platforms map, only the entry named by the platform key supplies url and signature;
  // version, notes and pub_date come from the top level.
  auto per_platform = parse_release_manifest(
      R"({"version":"1.0.2","notes":"Fixes","pub_date":"2026-12-01T00:00:00Z",
          "platforms":{"linux-aarch64":{"url":"https://a/arm","signature":"S1"},
                       "linux-x86_64":{"url":"https://a/x64","signature":"S2"}}})",
      "linux-x86_64");
  ASSERT_TRUE(per_platform);
  EXPECT_EQ(per_platform->version, "1.0.2");
  EXPECT_EQ(per_platform->notes, "Fixes");
  EXPECT_EQ(per_platform->pub_date, "2026-12-01T00:00:00Z");
  EXPECT_EQ(per_platform->url, "https://a/x64");
  EXPECT_EQ(per_platform->signature, "S2");

  // Without a platforms map, the top-level url and signature are the download, and a null notes
  // value leaves notes empty.
  auto top_level =
      parse_release_manifest(R"({"version":"1.0.2","notes":null,"url":"https://a/b","signature":"S"})", "linux-x86_64");
  ASSERT_TRUE(top_level);
  EXPECT_FALSE(top_level->notes);
  EXPECT_EQ(top_level->url, "https://a/b");
}

TEST(ReleaseManifest, RefusesManifestsThatDoNotRead) {
  // 100 nested arrays, placed below under a key the parser otherwise ignores, so any depth bound
  // must apply to fields it does not read as well.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  for (
      const char* text : {
          "",
          "null",
          "[]",
          "{",
          R"({"version":"1.0.2"})",
          R"({"version":"1.0.2","url":"https://a/b"})",
          R"({"version":"1.0.2","signature":"S"})",
          R"({"version":1,"url":"https://a/b","signature":"S"})",
          R"({"version":"1.0.2","notes":5,"url":"https://a/b","signature":"S"})",
          R"({"version":"1.0.2","url":"","signature":"S"})",
          R"({"version":"1.0.2","url":"https://a/b","signature":"S","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
          R"({"version":"1.0.2","platforms":[]})",
      }) {
    EXPECT_FALSE(parse_release_manifest(text, "linux-x86_64")) << text;
  }
  EXPECT_FALSE(parse_release_manifest(R"({"version":"1.0.2","url":"https://a/b","signature":"S","x":)" + deep + "}",
                                      "linux-x86_64"));
}

}  // namespace
}  // namespace glimbra
