// The statistics queue file (its writer, its strict reader, hostile files), tier drops and the service's replies.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "analytics/analytics_state.h"
#include "analytics/day.h"
#include "analytics/queue.h"
#include "analytics/reply.h"
#include "stores/store_json.h"
#include "support/temp_folder.h"

using namespace glimbra;
using namespace glimbra::analytics;
using glimbra::testing::read_file;
using glimbra::testing::write_file;
namespace fs = std::filesystem;

namespace {

// The largest signed time; rows use it to show that sums with the clock stop here instead of
// wrapping.
constexpr std::int64_t kMaxTime = std::numeric_limits<std::int64_t>::max();

// Builds an entry with a fixed app version, os and day, so a test varies only tier, name, props,
// count and locale; the envelope is written first, in tier, version, os, locale order.
QueueEntry entry(Tier tier, std::string name, Json props = Json::object(), std::uint32_t count = 1,
                 std::string locale = "en") {
  return {{tier, "1.0.1", "linux", std::move(locale)}, "2026-03-07", std::move(name), std::move(props), count};
}

// Sets every queue member to a value other than its default, so a round trip that drops or
// misreads any one of them fails the equality check.
Queue sample_queue() {
  Queue queue;
  queue.entries.push_back(entry(Tier::Aggregate, "app_opened", {{"trigger", "launch"}}, 3));
  queue.entries.push_back(entry(Tier::Usage, "project_renamed", Json::object(), 10000, "pt_br"));
  // The name carries a quote, a newline and multibyte text, and the props nest an array with a
  // fraction and null, an object and a control character, so escaping and unescaping are both
  // exercised. The keys a, b, z are already in sorted order, which the byte-identical round trip
  // depends on, since the reader sorts keys.
  queue.entries.push_back(entry(Tier::Aggregate, "odd \"name\"\n\xE2\x9C\x93",
                                {{"a", Json::array({1, 2.5, nullptr})}, {"b", {{"nested", true}}}, {"z", "\x01"}}));
  // The body is JSON held as a string, so in the file it sits escaped inside the outbox record
  // rather than as a nested object.
  queue.outbox = Outbox{Tier::Usage, "0f8e2c1a-5b7d-4e3f-9a6b-1c2d3e4f5a6b",
                        R"({"app":"glimbra_pro","events":[{"count":1,"day":"2026-03-06","name":"x","props":{}}]})"};
  queue.next_send_at = 1772841600;
  queue.failures = 2;
  // A pause in the past (negative) and one at the largest time cover both ends of the signed
  // range.
  queue.aggregate_paused_until = -5;
  queue.usage_paused_until = kMaxTime;
  queue.locale = "zh";
  queue.snapshot_day = 20519;
  queue.snapshot = R"({"name":"state_snapshot","props":{"appearance":"dark"}})";
  return queue;
}

// Names in queue order, so tests can check which entries survive and in what sequence.
std::vector<std::string> entry_names(const Queue& queue) {
  std::vector<std::string> names;
  for (const QueueEntry& e : queue.entries) names.push_back(e.name);
  return names;
}

}  // namespace

// Pins the exact text: no spaces, members in a fixed order, no version member, defaults written
// out as 0 and absent optionals as null. Props keep the order they were given (via before action),
// unlike the reader, which sorts them.
TEST(AnalyticsQueueFile, WritesCompactRecordOrderWithoutAVersion) {
  Queue queue;
  queue.entries.push_back(entry(Tier::Usage, "capture_organised", {{"via", "drag"}, {"action", "renamed"}}, 2));
  EXPECT_EQ(serialize_queue(queue),
            R"({"entries":[{"envelope":{"tier":"usage","app_version":"1.0.1","os":"linux","locale":"en"},)"
            R"("day":"2026-03-07","name":"capture_organised","props":{"via":"drag","action":"renamed"},"count":2}],)"
            R"("outbox":null,"next_send_at":0,"failures":0,"aggregate_paused_until":0,"usage_paused_until":0,)"
            R"("locale":null,"snapshot_day":null,"snapshot":null})");
}

// Write, read, write must give the same bytes; this holds because the props in sample_queue are
// already in key order.
TEST(AnalyticsQueueFile, WriteReadWriteIsByteIdentical) {
  const Queue queue = sample_queue();
  const std::string text = serialize_queue(queue);
  const auto back = deserialize_queue(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, queue);
  EXPECT_EQ(serialize_queue(*back), text);
  // Compares the stored body text itself, beyond whole-queue equality.
  EXPECT_EQ(back->outbox->body, queue.outbox->body);
}

TEST(AnalyticsQueueFile, ReaderSortsPropsByTheirKeys) {
  const auto queue =
      deserialize_queue(R"({"entries":[{"envelope":{"tier":"aggregate","app_version":"1","os":"linux","locale":"en"},)"
                        R"("day":"2026-03-07","name":"n","props":{"zeta":1,"alpha":"a","Beta":true},"count":1}]})");
  ASSERT_TRUE(queue);
  // Keys are sorted by byte value, so the uppercase Beta comes before alpha.
  EXPECT_EQ(compact_json_text(queue->entries[0].props), R"({"Beta":true,"alpha":"a","zeta":1})");
}

// One row: a file's text and the queue it reads as (none: the file breaks a rule).
struct FileCase {
  // Row name used as the gtest parameter suffix, so it may hold only letters, digits and
  // underscores.
  const char* name;
  std::string text;
  // Empty means deserialize_queue must refuse the text; otherwise it must return this queue.
  std::optional<Queue> queue;
};

class AnalyticsQueueReader : public ::testing::TestWithParam<FileCase> {};

// Either the whole file reads as the expected queue or nothing is returned; a file that breaks a
// rule never yields part of a queue.
TEST_P(AnalyticsQueueReader, ReadsOrRefusesTheWholeFile) {
  const FileCase& row = GetParam();
  const auto queue = deserialize_queue(row.text);
  // Checking presence first makes an unexpected acceptance or refusal fail before the optional is
  // dereferenced.
  ASSERT_EQ(queue.has_value(), row.queue.has_value());
  if (queue) {
    EXPECT_EQ(*queue, *row.queue);
  }
}

namespace {

// The canonical entry text; one_entry_queue builds the same entry in memory, so rows that only add
// ignored members can expect it.
const char* const kEntry =
    R"({"envelope":{"tier":"aggregate","app_version":"1.0.1","os":"linux","locale":"en"},"day":"2026-03-07","name":"app_opened","props":{"trigger":"launch"},"count":3})";

// rest goes after the entries array and before the closing brace, so it must start with a comma,
// as in the EntryWithoutCount row.
std::string with_entry(const std::string& entry_text, const std::string& rest = "") {
  return R"({"entries":[)" + entry_text + "]" + rest + "}";
}

// Replaces only the first occurrence; from must occur in text, since find would otherwise give
// npos and replace would throw std::out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// Starts from a default Queue and applies change, so each row states only the members it expects
// to differ.
Queue queue_with(auto change) {
  Queue queue;
  change(queue);
  return queue;
}

Queue one_entry_queue() {
  return queue_with([](Queue& q) {
    q.entries.push_back(entry(Tier::Aggregate, "app_opened", {{"trigger", "launch"}}, 3));
  });
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Files, AnalyticsQueueReader,
    ::testing::Values(
        FileCase{"EmptyObject", "{}", Queue{}},
        FileCase{"UnknownMembersSkipped", R"({"entries": [], "next_send_at": 1000, "extra": [1, {"a": 2}]})",
                 queue_with([](Queue& q) { q.next_send_at = 1000; })},
        FileCase{"UnknownMembersInsideRecords",
                 with_entry(replaced(kEntry, R"("count":3)", R"("count":3,"later":{"x":[1]})")), one_entry_queue()},
        FileCase{"WhiteSpaceAround", " \n\t{} \r\n ", Queue{}},
        FileCase{"OneEntry", with_entry(kEntry), one_entry_queue()},
        FileCase{"CountZeroTaken", with_entry(replaced(kEntry, R"("count":3)", R"("count":0)")),
                 queue_with([](Queue& q) {
                   // The reader takes a zero count as it stands, although recording a count of 0
                   // keeps nothing.
                   q.entries.push_back(entry(Tier::Aggregate, "app_opened", {{"trigger", "launch"}}, 0));
                 })},
        FileCase{"OutboxNull", R"({"outbox":null})", Queue{}},
        FileCase{"Outbox", R"({"outbox":{"tier":"usage","batch_id":"b","body":"{}"}})", queue_with([](Queue& q) {
                   q.outbox = Outbox{Tier::Usage, "b", "{}"};
                 })},
        FileCase{"NullableMembers", R"({"locale":null,"snapshot_day":null,"snapshot":null})", Queue{}},
        FileCase{"NegativeTimes", R"({"next_send_at":-9223372036854775808,"usage_paused_until":-1})",
                 queue_with([](Queue& q) {
                   // The smallest int64 is accepted; only values outside the signed 64-bit range,
                   // as in TimeAboveI64, are refused.
                   q.next_send_at = std::numeric_limits<std::int64_t>::min();
                   q.usage_paused_until = -1;
                 })},
        FileCase{"EntryWithoutCount",
                 with_entry(replaced(kEntry, R"(,"count":3)", ""),
                            R"(,"outbox":{"tier":"usage","batch_id":"b","body":"{}"})"),
                 std::nullopt},
        FileCase{"EntryWithoutProps", with_entry(replaced(kEntry, R"("props":{"trigger":"launch"},)", "")),
                 std::nullopt},
        FileCase{"EnvelopeWithoutLocale", with_entry(replaced(kEntry, R"(,"locale":"en")", "")), std::nullopt},
        FileCase{"OutboxWithoutBody", R"({"outbox":{"tier":"usage","batch_id":"b"}})", std::nullopt},
        FileCase{"NegativeCount", with_entry(replaced(kEntry, R"("count":3)", R"("count":-1)")), std::nullopt},
        FileCase{"CountAboveU32", with_entry(replaced(kEntry, R"("count":3)", R"("count":4294967296)")), std::nullopt},
        FileCase{"FractionalCount", with_entry(replaced(kEntry, R"("count":3)", R"("count":1.0)")), std::nullopt},
        FileCase{"ExponentCount", with_entry(replaced(kEntry, R"("count":3)", R"("count":1e2)")), std::nullopt},
        FileCase{"StringCount", with_entry(replaced(kEntry, R"("count":3)", R"("count":"3")")), std::nullopt},
        FileCase{"TierOfOtherCase", with_entry(replaced(kEntry, R"("aggregate")", R"("Aggregate")")), std::nullopt},
        FileCase{"OutboxTierOfOtherCase", R"({"outbox":{"tier":"Usage","batch_id":"b","body":"{}"}})", std::nullopt},
        FileCase{"PropsNotAnObject", with_entry(replaced(kEntry, R"({"trigger":"launch"})", "[]")), std::nullopt},
        FileCase{"NullEntries", R"({"entries":null})", std::nullopt},
        FileCase{"NullFailures", R"({"failures":null})", std::nullopt},
        FileCase{"NegativeFailures", R"({"failures":-1})", std::nullopt},
        FileCase{"TimeAboveI64", R"({"next_send_at":9223372036854775808})", std::nullopt},
        FileCase{"LocaleNumber", R"({"locale":5})", std::nullopt},
        FileCase{"RepeatedTopMember", R"({"next_send_at":1,"next_send_at":2})", std::nullopt},
        FileCase{"RepeatedEnvelopeMember", with_entry(replaced(kEntry, R"("os":"linux")", R"("os":"linux","os":"x")")),
                 std::nullopt},
        FileCase{"RepeatedEntryMember", with_entry(replaced(kEntry, R"("count":3)", R"("count":3,"count":3)")),
                 std::nullopt},
        FileCase{"RepeatedOutboxMember", R"({"outbox":{"tier":"usage","batch_id":"b","batch_id":"b","body":"{}"}})",
                 std::nullopt},
        // The props are the event's own: a repeated key keeps its last value, whichever member it names.
        FileCase{"RepeatedPropsKeysKeepTheLast",
                 with_entry(replaced(kEntry, R"({"trigger":"launch"})",
                                     R"({"trigger":"x","os":"a","trigger":"launch","os":"b"})")),
                 queue_with([](Queue& q) {
                   // Expected props after sorting: os before trigger, each with the last value the
                   // file gave it.
                   q.entries.push_back(entry(Tier::Aggregate, "app_opened", {{"os", "b"}, {"trigger", "launch"}}, 3));
                 })},
        FileCase{"RepeatedUnknownMembersSkipped",
                 R"({"extra":1,"extra":{"next_send_at":1,"next_send_at":2},"entries":[)" +
                     replaced(kEntry, R"("count":3)", R"("count":3,"later":1,"later":2)") + "]}",
                 one_entry_queue()},
        FileCase{"SecondValueAfter", "{} {}", std::nullopt}, FileCase{"TextAfter", "{}x", std::nullopt},
        FileCase{"TopLevelArray", R"([[],null,0,0,0,0,null,null,null])", std::nullopt},
        FileCase{"TopLevelString", R"("queue")", std::nullopt}, FileCase{"Empty", "", std::nullopt},
        FileCase{"ByteOrderMarkLeftAfterReading", "\xEF\xBB\xBF{}", std::nullopt},
        FileCase{"BrokenUtf8", "{\"locale\":\"\xC3\x28\"}", std::nullopt},
        FileCase{"DeepProps",
                 with_entry(replaced(kEntry, R"({"trigger":"launch"})", std::string(200, '[') + std::string(200, ']'))),
                 std::nullopt}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// The file is taken as it stands: the recording's limits apply to what it records, not to what it finds. Only
// the file's size bounds a load.
TEST(AnalyticsQueueFile, EntriesAndCountsBeyondTheRecordingsLimitsAreTakenAsTheyStand) {
  // Builds kMaxQueueEntries + 1 entries, one past the number recording keeps, with counts of 20000
  // and the u32 maximum, both above the per-entry cap that recording applies.
  std::string text = R"({"entries":[)";
  for (std::size_t i = 0; i <= kMaxQueueEntries; ++i) {
    if (i > 0) text += ',';
    text += R"({"envelope":{"tier":"usage","app_version":"1","os":"linux","locale":"en"},"day":"2026-03-07",)";
    text += R"("name":"e)" + std::to_string(i) + R"(","props":{},"count":)" +
            std::to_string(i == 0 ? 20000u : 4294967295u) + "}";
  }
  text += "]}";
  const auto queue = deserialize_queue(text);
  ASSERT_TRUE(queue);
  ASSERT_EQ(queue->entries.size(), kMaxQueueEntries + 1);
  EXPECT_EQ(queue->entries[0].count, 20000u);
  // Names run from e0 upward, so e500 at index kMaxQueueEntries pins kMaxQueueEntries at 500.
  EXPECT_EQ(queue->entries[kMaxQueueEntries].name, "e500");
  EXPECT_EQ(queue->entries[kMaxQueueEntries].count, 4294967295u);

  // One bad entry after the others still refuses the file.
  text.insert(text.size() - 2, R"(,{"envelope":{}})");
  // size - 2 put the record just before the closing ]}, so it is the last element of the entries
  // array.
  EXPECT_FALSE(deserialize_queue(text));

  // A locale of kMaxQueueFileBytes characters plus the wrapping text is over the size limit, so
  // well-formed text is refused on size alone.
  EXPECT_FALSE(deserialize_queue("{\"locale\":\"" + std::string(kMaxQueueFileBytes, 'a') + "\"}"));
}

class AnalyticsQueueOnDisk : public glimbra::testing::TempFolderTest {
 protected:
  // Opens state with default statistics settings and an HTTPS service address; the endpoint
  // becomes that address with a fixed functions path appended, as asserted below.
  std::shared_ptr<AnalyticsState> open_at(const fs::path& queue_path) {
    return open_analytics_state({.app_version = "1.0.1",
                                 .os = "linux",
                                 .service_address = "https://stats.example",
                                 .settings_path = root / "settings.json",
                                 .queue_path = queue_path,
                                 .settings = StatisticsSettings{}});
  }
};

TEST_F(AnalyticsQueueOnDisk, LoadsOnceAndLeavesABadFileUntilTheNextSave) {
  const fs::path path = root / "data" / "analytics-queue.json";
  // A missing file reads as an empty queue rather than failing.
  EXPECT_EQ(load_analytics_queue(path), Queue{});

  fs::create_directories(path.parent_path());
  // load_analytics_queue accepts these three leading bytes, which deserialize_queue alone refuses
  // in the ByteOrderMarkLeftAfterReading row, so the loader strips them before reading.
  write_file(path, "\xEF\xBB\xBF" + serialize_queue(sample_queue()));
  EXPECT_EQ(load_analytics_queue(path), sample_queue());

  // An entry with only a day breaks the reader's rules, so opening the state falls back to an
  // empty, clean queue.
  write_file(path, R"({"entries":[{"day":"x"}],"next_send_at":5})");
  auto state = open_at(path);
  EXPECT_EQ(state->queue, Queue{});
  EXPECT_FALSE(state->queue_dirty);
  EXPECT_EQ(state->endpoint, "https://stats.example/functions/v1/analytics");
  EXPECT_TRUE(state->available);
  // A clean queue is not written, so the unreadable file stays byte for byte as it was until
  // something changes the queue.
  save_analytics_queue(*state);
  EXPECT_EQ(read_file(path), R"({"entries":[{"day":"x"}],"next_send_at":5})");

  // Marking the queue dirty forces the write that replaces the bad file.
  state->queue.next_send_at = 7;
  state->queue_dirty = true;
  save_analytics_queue(*state);
  EXPECT_FALSE(state->queue_dirty);
  EXPECT_EQ(load_analytics_queue(path).next_send_at, 7);
  // The written file is readable and writable by its owner only.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AnalyticsQueueOnDisk, AFailedWriteIsTriedAgainByTheNextSave) {
  // A plain file where the folder should be makes the save fail.
  write_file(root / "blocked", "a file where the data folder should be");
  const fs::path path = root / "blocked" / "analytics-queue.json";
  auto state = open_at(path);
  state->queue.failures = 3;
  state->queue_dirty = true;
  save_analytics_queue(*state);
  // A failed save leaves queue_dirty set, so the next save tries again.
  EXPECT_TRUE(state->queue_dirty);

  fs::remove(root / "blocked");
  // With the blocking file removed the save succeeds, so saving creates the missing parent folder.
  save_analytics_queue(*state);
  EXPECT_FALSE(state->queue_dirty);
  EXPECT_EQ(load_analytics_queue(path).failures, 3u);
}

TEST_F(AnalyticsQueueOnDisk, WithoutAnHttpsServiceNothingIsAvailable) {
  // Both an empty address and plain http leave statistics unavailable and the settings unloaded.
  for (const char* address : {"", "http://stats.example"}) {
    auto state = open_analytics_state({.service_address = address, .queue_path = root / "q.json"});
    EXPECT_FALSE(state->available) << address;
    EXPECT_FALSE(state->settings_loaded);
  }
  // With no address at all there is no endpoint.
  EXPECT_FALSE(open_analytics_state({.queue_path = root / "q.json"})->endpoint);
}

TEST(AnalyticsQueueTiers, DropTierEntriesKeepsTheOthersInOrder) {
  // Rebuilt for each drop, so both cases start from two aggregate entries around a usage one, plus
  // a usage outbox.
  const auto queue = [] {
    Queue q;
    q.entries.push_back(entry(Tier::Aggregate, "a1"));
    q.entries.push_back(entry(Tier::Usage, "u1"));
    q.entries.push_back(entry(Tier::Aggregate, "a2"));
    q.outbox = Outbox{Tier::Usage, "b", "{}"};
    return q;
  };
  Queue usage_dropped = queue();
  drop_tier_entries(usage_dropped, Tier::Usage);
  EXPECT_EQ(entry_names(usage_dropped), (std::vector<std::string>{"a1", "a2"}));
  // The outbox goes with the entries of its own tier.
  EXPECT_FALSE(usage_dropped.outbox);

  Queue aggregate_dropped = queue();
  drop_tier_entries(aggregate_dropped, Tier::Aggregate);
  EXPECT_EQ(entry_names(aggregate_dropped), (std::vector<std::string>{"u1"}));
  // Dropping the other tier leaves the usage outbox in place.
  ASSERT_TRUE(aggregate_dropped.outbox);
  // The entries left behind are still found by their identity.
  EXPECT_EQ(aggregate_dropped.entries.find(aggregate_dropped.entries.key(0)), 0u);
}

// Names cycle through e0 to e18, so the last two entries repeat the first two, and lookup must
// give back the earliest position.
TEST(AnalyticsQueueEntries, LookUpFindsTheFirstEqualEntryAnywhere) {
  QueueEntries entries;
  for (int i = 0; i < 21; ++i) entries.push_back(entry(Tier::Aggregate, "e" + std::to_string(i % 19)));
  // Each distinct entry is found at its own position.
  for (std::size_t i = 0; i < 19; ++i) EXPECT_EQ(entries.find(entries.key(i)), i);
  EXPECT_EQ(entries.find(entries.key(19)), 0u) << "a file may hold one event twice; the first takes it";
  EXPECT_EQ(entries.find(entries.key(20)), 1u);

  std::string envelope;
  append_envelope_text(envelope, {Tier::Usage, "1.0.1", "linux", "en"});
  // An identity is the envelope text followed by the event text; skipping the length of the key's
  // envelope leaves only the event part.
  const std::string_view event = std::string_view(entries.identity(3)).substr(entries.key(3).envelope.size());
  // The same event text under a usage envelope: lookup compares envelope and event together, so it
  // finds nothing.
  EXPECT_FALSE(entries.find({envelope, text_hash(envelope), event, text_hash(event)})) << "another tier";
  // The identity ends after props and leaves out count, so entries that differ only in count
  // match.
  EXPECT_EQ(
      entries.identity(3),
      R"({"envelope":{"tier":"aggregate","app_version":"1.0.1","os":"linux","locale":"en"},"day":"2026-03-07","name":"e3","props":{})");
}

// One row: the queue before, a reply at `now`, and what the queue holds after.
struct ReplyCase {
  const char* name;
  std::uint32_t failures_before;
  BatchReply reply;
  std::int64_t now;
  std::int64_t next_send_at;
  std::uint32_t failures;
  bool outbox_kept;
  // When true, the reply must drop the usage entry and pause usage for a day from now.
  bool usage_stopped = false;
};

class AnalyticsReply : public ::testing::TestWithParam<ReplyCase> {};

// Each row starts from one aggregate and one usage entry, a usage outbox, next_send_at 111 and the
// row's failure count, then applies the reply at now.
TEST_P(AnalyticsReply, SettlesTheBatch) {
  const ReplyCase& row = GetParam();
  Queue queue;
  queue.entries.push_back(entry(Tier::Aggregate, "a"));
  queue.entries.push_back(entry(Tier::Usage, "u"));
  queue.outbox = Outbox{Tier::Usage, "b", "{}"};
  queue.next_send_at = 111;
  queue.failures = row.failures_before;
  apply_analytics_reply(queue, row.reply, row.now);
  EXPECT_EQ(queue.next_send_at, row.next_send_at);
  EXPECT_EQ(queue.failures, row.failures);
  EXPECT_EQ(queue.outbox.has_value(), row.outbox_kept);
  const std::vector<std::string> left =
      row.usage_stopped ? std::vector<std::string>{"a"} : std::vector<std::string>{"a", "u"};
  EXPECT_EQ(entry_names(queue), left);
  // A usage stop pauses for 86400 seconds from now, with a saturating sum; otherwise the pause
  // stays 0. No reply pauses the aggregate tier.
  EXPECT_EQ(queue.usage_paused_until, row.usage_stopped ? saturating_add(row.now, 86400) : 0);
  EXPECT_EQ(queue.aggregate_paused_until, 0);
}

namespace {

// A received reply: the leading flag is false, followed by the status, an optional Retry-After
// value and the body.
BatchReply status(std::uint16_t code, std::string body = "", std::optional<std::int64_t> retry_after = {}) {
  return {false, code, retry_after, std::move(body)};
}

// Nothing received (flag true, code 0); the rows treat it like any failed send.
const BatchReply kNoReply{true, 0, {}, {}};
// Failures stay at this value instead of wrapping, as the FailuresHeldAtTheirMaximum row shows.
constexpr std::uint32_t kMaxFailures = std::numeric_limits<std::uint32_t>::max();

}  // namespace

// Rules the rows pin: a 202 drops the outbox, zeroes failures and waits next_after_s when that is
// a positive whole number, else 21600, so 1000 becomes 22600; only a literal false for enabled
// stops usage. A 400 or 413 also drops the outbox and zeroes failures but leaves next_send_at at
// 111. A 429 keeps the outbox and the failure count and waits a positive Retry-After, else 1800.
// Any other reply, 200 and redirects included, adds a failure and backs off. All sums saturate at
// kMaxTime.
INSTANTIATE_TEST_SUITE_P(
    Replies, AnalyticsReply,
    ::testing::Values(
        ReplyCase{"StoppedAndSoon", 1, status(202, R"({"enabled": false, "next_after_s": 60})"), 1000, 1060, 0, false,
                  true},
        ReplyCase{"EnabledZeroIsNoStop", 0, status(202, R"({"enabled": 0})"), 1000, 22600, 0, false},
        ReplyCase{"EnabledStringIsNoStop", 0, status(202, R"({"enabled": "false"})"), 1000, 22600, 0, false},
        ReplyCase{"EnabledNullIsNoStop", 0, status(202, R"({"enabled": null})"), 1000, 22600, 0, false},
        ReplyCase{"EmptyBody", 2, status(202), 1000, 22600, 0, false},
        ReplyCase{"NotJson", 2, status(202, "<html>accepted</html>"), 1000, 22600, 0, false},
        ReplyCase{"NotAnObject", 2, status(202, "[false]"), 1000, 22600, 0, false},
        ReplyCase{"DeepBody", 2, status(202, std::string(5000, '[')), 1000, 22600, 0, false},
        ReplyCase{"FractionNext", 0, status(202, R"({"next_after_s": 1.5})"), 1000, 22600, 0, false},
        ReplyCase{"StringNext", 0, status(202, R"({"next_after_s": "60"})"), 1000, 22600, 0, false},
        ReplyCase{"ZeroNext", 0, status(202, R"({"next_after_s": 0})"), 1000, 22600, 0, false},
        ReplyCase{"NegativeNext", 0, status(202, R"({"next_after_s": -60})"), 1000, 22600, 0, false},
        ReplyCase{"NextAboveI64", 0, status(202, R"({"next_after_s": 9223372036854775808})"), 1000, 22600, 0, false},
        ReplyCase{"NextOverflows", 0, status(202, R"({"next_after_s": 9223372036854775807})"), 1000, kMaxTime, 0,
                  false},
        ReplyCase{"StopAtTheEndOfTime", 0, status(202, R"({"enabled": false})"), kMaxTime - 10, kMaxTime, 0, false,
                  true},
        ReplyCase{"BadRequest", 3, status(400), 1000, 111, 0, false},
        ReplyCase{"TooLarge", 3, status(413, R"({"enabled": false})"), 1000, 111, 0, false},
        ReplyCase{"TooManyWithRetry", 1, status(429, "", 120), 1000, 1120, 1, true},
        ReplyCase{"TooManyRetryZero", 1, status(429, "", 0), 1000, 2800, 1, true},
        ReplyCase{"TooManyNegativeRetry", 1, status(429, "", -5), 1000, 2800, 1, true},
        ReplyCase{"TooManyWithoutRetry", 1, status(429), 1000, 2800, 1, true},
        ReplyCase{"TooManyRetryOverflows", 1, status(429, "", kMaxTime), 1000, kMaxTime, 1, true},
        ReplyCase{"FirstFailure", 0, kNoReply, 1000, 2800, 1, true},
        ReplyCase{"SecondFailure", 1, status(500), 1000, 8200, 2, true},
        ReplyCase{"ThirdFailure", 2, status(503), 1000, 22600, 3, true},
        ReplyCase{"FourthFailure", 3, status(404), 1000, 22600, 4, true},
        ReplyCase{"OkIsAFailure", 0, status(200, R"({"enabled": false})"), 1000, 2800, 1, true},
        ReplyCase{"RedirectIsAFailure", 0, status(307), 1000, 2800, 1, true},
        ReplyCase{"FailuresHeldAtTheirMaximum", kMaxFailures, kNoReply, 1000, 22600, kMaxFailures, true},
        ReplyCase{"BackOffOverflows", 0, kNoReply, kMaxTime - 1, kMaxTime, 1, true}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// Surrounding spaces and tabs are trimmed, one sign and leading zeros are allowed, and the value
// must fit in int64; fractions, inner spaces, a bare sign and the date form are refused.
TEST(AnalyticsReplyHeader, RetryAfterIsASignedWholeNumberOfSeconds) {
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> rows = {
      {"120", 120},
      {" 120\t", 120},
      {"0", 0},
      {"007", 7},
      {"9223372036854775807", kMaxTime},
      {"9223372036854775808", std::nullopt},
      {"+120", 120},
      {"-5", -5},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"-9223372036854775809", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"+ 1", std::nullopt},
      {"1.5", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"12 0", std::nullopt},
      {"Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt}};
  for (const auto& [value, seconds] : rows) EXPECT_EQ(parse_retry_after(value), seconds) << value;
}

// Four failed sends at the same now expose the wait ladder of 1800, 7200, then 21600 seconds, held
// at 21600; failures keep counting, and a 202 resets them and clears the outbox.
TEST(AnalyticsReplyHeader, FourFailuresInARowWaitLongerEachTime) {
  Queue queue;
  queue.outbox = Outbox{Tier::Aggregate, "b", "{}"};
  std::vector<std::int64_t> waits;
  for (int i = 0; i < 4; ++i) {
    apply_analytics_reply(queue, kNoReply, 1000);
    waits.push_back(queue.next_send_at - 1000);
  }
  EXPECT_EQ(waits, (std::vector<std::int64_t>{1800, 7200, 21600, 21600}));
  EXPECT_EQ(queue.failures, 4u);
  apply_analytics_reply(queue, status(202), 1000);
  EXPECT_EQ(queue.failures, 0u);
  EXPECT_FALSE(queue.outbox);
}
