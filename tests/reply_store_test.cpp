// The store of the large replies the window parks for its page to fetch.
#include "shell/reply_store.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <set>

#include "shell/reply_deflate.h"

namespace glimbra::shell {
namespace {

using Clock = ReplyStore::Clock;
using namespace std::chrono_literals;

// Every call passes its time explicitly from this one base, so expiry follows these offsets and
// not the real clock.
const Clock::time_point kStart = Clock::now();

// The store counts these string sizes in bytes().
std::shared_ptr<const std::string> text_of(size_t size, char fill = 'x') {
  return std::make_shared<const std::string>(size, fill);
}

TEST(ReplyStore, ATokenServesItsOwnWindowOnceAndNothingElse) {
  // The limits are, in order: max_bytes, the number of replies, and the lifetime.
  ReplyStore store({1000, 8, 30s});
  const auto kept = text_of(10, 'a');
  const auto token = store.put("main", kept, kStart);
  ASSERT_TRUE(token);
  // A token is 64 lowercase hexadecimal characters.
  EXPECT_EQ(token->size(), 64u);
  EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos);

  // take hands back the same shared text and removes the entry. A second take gets nothing, and
  // the byte count returns to 0.
  EXPECT_EQ(store.take(*token, "main", kStart + 1s), kept);
  EXPECT_EQ(store.take(*token, "main", kStart + 1s), nullptr);
  EXPECT_EQ(store.bytes(), 0u);

  // Another window's request, a truncated token and a made-up one get nothing; the first uses the token up.
  const auto other = store.put("main", text_of(10), kStart);
  ASSERT_TRUE(other);
  EXPECT_EQ(store.take(other->substr(0, 63), "main", kStart), nullptr);
  EXPECT_EQ(store.take(std::string(64, '0'), "main", kStart), nullptr);
  EXPECT_EQ(store.take(*other, "second", kStart), nullptr);
  EXPECT_EQ(store.take(*other, "main", kStart), nullptr);
  EXPECT_EQ(store.size(), 0u);
}

TEST(ReplyStore, TokensDiffer) {
  ReplyStore store({1000, 100, 30s});
  std::set<std::string> tokens;
  for (int i = 0; i < 50; ++i) tokens.insert(*store.put("main", text_of(1), kStart));
  EXPECT_EQ(tokens.size(), 50u);
}

TEST(ReplyStore, AReplyExpiresAfterItsLifetimeAndItsMemoryIsCounted) {
  ReplyStore store({1000, 8, 30s});
  const auto late = store.put("main", text_of(100), kStart);
  const auto early = store.put("main", text_of(200), kStart + 10s);
  EXPECT_EQ(store.bytes(), 300u);
  // The reply put at kStart is gone at kStart + 30s, so it expires once its age reaches the
  // lifetime.
  EXPECT_EQ(store.take(*late, "main", kStart + 30s), nullptr);
  // The 200-byte reply was put at 10s, so it lives until 40s: at 39s it is still held, and at 40s
  // it is dropped.
  store.drop_expired(kStart + 39s);
  EXPECT_EQ(store.bytes(), 200u);
  store.drop_expired(kStart + 40s);
  EXPECT_EQ(store.size(), 0u);
  // After being dropped it stays gone, even for a time earlier than its put.
  EXPECT_EQ(store.take(*early, "main", kStart + 5s), nullptr);
}

TEST(ReplyStore, TheBoundRefusesWhatWouldPassItUntilSpaceIsFreed) {
  struct Case {
    const char* what;
    ReplyStore::Limits limits;
    std::vector<size_t> sizes;
    std::vector<bool> kept;
  };
  // With a 300-byte bound, 200 fits, 101 would make 301 and is refused, 100 makes exactly 300 and
  // fits, and then 1 is refused. A limit of 2 refuses the third reply. A 301-byte text is refused
  // on its own.
  const std::vector<Case> cases = {
      {"bytes", {300, 8, 30s}, {200, 101, 100, 1}, {true, false, true, false}},
      {"replies", {1000, 2, 30s}, {1, 1, 1}, {true, true, false}},
      {"one text larger than the whole bound", {300, 8, 30s}, {301, 300}, {false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReplyStore store(c.limits);
    std::vector<std::string> tokens;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      auto token = store.put("main", text_of(c.sizes[i]), kStart);
      EXPECT_EQ(token.has_value(), c.kept[i]) << i;
      if (token) tokens.push_back(*token);
    }
    // Once a reply has been fetched, or its time ran out, its room is free again.
    ASSERT_TRUE(store.take(tokens.front(), "main", kStart));
    EXPECT_TRUE(store.put("main", text_of(1), kStart));
    // At kStart + 30s every earlier reply has reached its lifetime, so a text the size of the
    // whole bound fits.
    EXPECT_TRUE(store.put("main", text_of(c.limits.max_bytes), kStart + 30s));
  }
}

TEST(ReplyStore, ClosingAWindowDropsItsRepliesOnly) {
  ReplyStore store({1000, 8, 30s});
  const auto closing = store.put("closing", text_of(10), kStart);
  const auto staying = store.put("main", text_of(20), kStart);
  store.drop_window("closing");
  EXPECT_EQ(store.bytes(), 20u);
  EXPECT_EQ(store.take(*closing, "closing", kStart), nullptr);
  EXPECT_NE(store.take(*staying, "main", kStart), nullptr);
}

// The store counts the bytes it keeps; a deflated reply that still held the buffer it was written into would keep
// about the whole text, unseen by that count.
TEST(ReplyDeflate, TheTextComesBackWholeAndOnlyItsDeflatedBytesAreHeld) {
  std::string text;
  // At least 4 << 20 = 4 194 304 bytes of repetitive JSON, which deflates to far less.
  for (int i = 0; text.size() < (size_t{4} << 20); ++i) {
    text += R"({"id":"c)" + std::to_string(i) + R"(","filename":"capture )" + std::to_string(i) + R"(.png"},)";
  }
  const std::string deflated = deflate_text(text);
  // Capacity rather than size is checked, and it must stay below a quarter of the text's length.
  EXPECT_LT(deflated.capacity(), text.size() / 4);

  // uncompress needs the output buffer sized beforehand. size goes in as that room and comes back
  // as the number of bytes written.
  std::string inflated(text.size(), '\0');
  uLongf size = inflated.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                       reinterpret_cast<const Bytef*>(deflated.data()), deflated.size()),
            Z_OK);
  inflated.resize(size);
  EXPECT_EQ(inflated, text);
}

}  // namespace
}  // namespace glimbra::shell
