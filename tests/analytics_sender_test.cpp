// Delivering statistics to a loopback https server made by the test: batches, the outbox resent byte for
// byte, the service's replies and back-off, what the client refuses, and the install-id forget requests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/analytics_state.h"
#include "analytics/day.h"
#include "analytics/recording.h"
#include "analytics/sender.h"
#include "settings/settings_file.h"
#include "stores/store_json.h"
#include "support/https_test_server.h"
#include "support/temp_folder.h"

using namespace glimbra;
using namespace glimbra::analytics;
namespace fs = std::filesystem;
using test::HttpsTestServer;
using test::TestReply;

namespace {

// Seconds in one day; kNow and the one-day usage pause are measured in it.
constexpr std::int64_t kDay = 86400;
// 2026-03-07 10:00:00 UTC.
const std::int64_t kNow = *days_from_civil(2026, 3, 7) * kDay + 10 * 3600;
// Every batch and forget request targets this path on the test server.
const std::string kPath = std::string(kStatisticsPath);
const std::string kInstallId = "3f0c1d9e-8a4b-4c2d-9e1f-0a1b2c3d4e5f";

// Only the statistics notice is marked as seen, so usage consent and the install id keep their
// defaults.
StatisticsSettings aggregate_only() {
  StatisticsSettings settings;
  settings.stats_notice_seen = true;
  return settings;
}

// Adds granted usage consent at version 1 and a fixed install id, which the usage-batch tests
// expect to find in the request body.
StatisticsSettings usage_granted_settings() {
  StatisticsSettings settings = aggregate_only();
  settings.usage_consent = UsageConsent::Granted;
  settings.usage_consent_version = 1;
  settings.analytics_install_id = kInstallId;
  return settings;
}

// Each entry has a count of 1 and empty props; the default day is kNow's day, so an entry is
// pruned only when a test passes an older day.
QueueEntry entry(Tier tier, const std::string& name, std::string day = "2026-03-07", std::string locale = "en") {
  return QueueEntry{Envelope{tier, "1.0.1", "linux", std::move(locale)}, std::move(day), name, Json::object(), 1};
}

class Sender : public glimbra::testing::TempFolderTest {
 protected:
  // The client in services_ trusts the test server's own CA file, which is what lets its https
  // posts connect.
  void SetUp() override {
    TempFolderTest::SetUp();
    server_ = std::make_unique<HttpsTestServer>(root.string());
    services_.http.ca_file = server_->ca_file();
  }
  void TearDown() override {
    // The server is destroyed first, so it no longer serves from the temporary folder when that
    // folder is removed.
    server_.reset();
    TempFolderTest::TearDown();
  }

  // A state whose service is the test's server, with these settings in settings.json and its copy.
  std::shared_ptr<AnalyticsState> start(const StatisticsSettings& statistics, const std::string& address = {}) {
    Settings settings;
    settings.statistics = statistics;
    // settings.json must be written without error, because the forget tests read it back to check
    // which ids remain.
    EXPECT_FALSE(save_settings(root / "settings.json", settings));
    // The clock always returns kNow; an empty address points the service at the test server's root
    // URL.
    return open_analytics_state({.app_version = "1.0.1",
                                 .os = "linux",
                                 .service_address = address.empty() ? server_->url("") : address,
                                 .settings_path = root / "settings.json",
                                 .queue_path = root / "analytics-queue.json",
                                 .settings = statistics,
                                 .clock = [] { return kNow; }});
  }

  // The lock is taken because the state is shared with the sender; entries are appended after any
  // already queued.
  static void queue(AnalyticsState& state, std::vector<QueueEntry> entries) {
    std::lock_guard lock(state.mutex);
    for (QueueEntry& e : entries) state.queue.entries.push_back(std::move(e));
  }

  // Returns a copy taken under the lock, so assertions never read the queue while it changes.
  static Queue queue_of(AnalyticsState& state) {
    std::lock_guard lock(state.mutex);
    return state.queue;
  }

  void tick(AnalyticsState& state, std::int64_t now = kNow) { analytics_tick(state, now, services_); }

  // Parses the body of every request the server has received so far, including those from earlier
  // ticks.
  std::vector<Json> bodies() {
    std::vector<Json> out;
    for (const auto& request : server_->requests()) out.push_back(Json::parse(request.body));
    return out;
  }

  std::unique_ptr<HttpsTestServer> server_;
  SenderServices services_;
};

TEST_F(Sender, ABatchCarriesOneEnvelopeInKeyOrderAndTheOutboxIsOnDiskBeforeTheRequest) {
  auto state = start(usage_granted_settings());
  queue(*state,
        {entry(Tier::Aggregate, "app_opened"), entry(Tier::Usage, "app_opened"),
         entry(Tier::Aggregate, "project_created"), entry(Tier::Aggregate, "screen_viewed", "2026-03-07", "de")});
  // The 500 makes the batch fail, so the outbox stays and can be compared with the file on disk.
  server_->script(kPath, {TestReply(500)});
  tick(*state);

  const auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 1u);
  const Json body = Json::parse(requests[0].body);
  EXPECT_NE(requests[0].head.find("Content-Type: application/json"), std::string::npos);
  std::vector<std::string> keys;
  // The list checks both the exact set of top-level fields and their order; an aggregate batch has
  // no install_id.
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"app", "app_version", "batch_id", "events", "locale", "os", "platform",
                                            "schema", "tier"}));
  EXPECT_EQ(body["platform"], "linux");
  EXPECT_EQ(body["os"], "linux");
  EXPECT_EQ(body["tier"], "aggregate");
  // Only entries sharing the first entry's envelope (aggregate, en) are taken: the usage entry and
  // the de entry differ in tier or locale and stay queued, which is why two entries remain below.
  EXPECT_EQ(body["events"], Json::parse(R"([{"count":1,"day":"2026-03-07","name":"app_opened","props":{}},
                                            {"count":1,"day":"2026-03-07","name":"project_created","props":{}}])"));
  // The failed batch waits in the queue file, byte for byte, with the entries it did not take.
  const Queue saved = load_analytics_queue(root / "analytics-queue.json");
  ASSERT_TRUE(saved.outbox);
  EXPECT_EQ(saved.outbox->body, requests[0].body);
  EXPECT_EQ(saved.entries.size(), 2u);
  EXPECT_EQ(saved.failures, 1u);
}

TEST_F(Sender, TwoHundredAndOneEntriesGoInTwoBatchesAndAUsageBatchCarriesTheInstallId) {
  auto state = start(usage_granted_settings());
  std::vector<QueueEntry> entries;
  // All 201 entries share one envelope; each carries its index, so the split point can be checked.
  for (int i = 0; i < 201; ++i) {
    QueueEntry e = entry(Tier::Usage, "screen_viewed");
    e.props = {{"n", i}};
    entries.push_back(std::move(e));
  }
  queue(*state, std::move(entries));
  // next_after_s of 1 lets the second full tick, kFullTickSeconds later, send the rest.
  server_->serve(kPath, TestReply(202, R"({"next_after_s":1})"));
  tick(*state);
  tick(*state, kNow + kFullTickSeconds);

  const auto sent = bodies();
  ASSERT_EQ(sent.size(), 2u);
  // The first batch takes 200 entries in queue order, leaving entry 200 alone for the second.
  EXPECT_EQ(sent[0]["events"].size(), 200u);
  EXPECT_EQ(sent[1]["events"].size(), 1u);
  EXPECT_EQ(sent[1]["events"][0]["props"]["n"], 200);
  EXPECT_EQ(sent[0]["install_id"], kInstallId);
  EXPECT_NE(sent[0]["batch_id"], sent[1]["batch_id"]);
  EXPECT_TRUE(queue_of(*state).entries.empty());
}

TEST_F(Sender, AfterARestartTheSameBatchGoesOutAgainByteForByte) {
  {
    auto state = start(aggregate_only());
    queue(*state, {entry(Tier::Aggregate, "app_opened")});
    server_->script(kPath, {TestReply(503)});
    tick(*state);
  }
  // A new run reads the queue file the first one left.
  auto state = start(aggregate_only());
  {
    std::lock_guard lock(state->mutex);
    // Clearing next_send_at removes the back-off left by the 503, so this tick sends at once.
    state->queue.next_send_at = 0;
  }
  server_->serve(kPath, TestReply(202));
  tick(*state);

  const auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 2u);
  // The second run sends the stored outbox unchanged, batch_id included, instead of building a new
  // batch.
  EXPECT_EQ(requests[1].body, requests[0].body);
  EXPECT_FALSE(queue_of(*state).outbox);
}

// How each answer of the service leaves the queue after one batch.
struct ReplyCase {
  const char* name;
  std::vector<TestReply> replies;    // one per full tick, each as soon as the back-off allows
  std::optional<std::int64_t> wait;  // next_send_at after the last tick, from its time; none: left as it was
  // Whether the batch is still held as the outbox after the last tick.
  bool outbox_kept;
  // The failure count the queue holds after the last tick.
  std::uint32_t failures;
};

// A 429 with an empty body and the given headers.
TestReply too_many(std::vector<std::pair<std::string, std::string>> headers) {
  return TestReply(429, "", std::move(headers));
}

TEST_F(Sender, EachReplyMovesTheNextSendAndSettlesOrKeepsTheBatch) {
  const std::vector<ReplyCase> cases = {
      {"202 with next_after_s", {TestReply(202, R"({"next_after_s":600})")}, 600, false, 0},
      {"202 with an empty body", {TestReply(202)}, 21600, false, 0},
      {"202 with a body past the cap",
       {TestReply(202, R"({"next_after_s":600})" + std::string(70000, ' '))},
       21600,
       false,
       0},
      {"400", {TestReply(400)}, std::nullopt, false, 0},
      {"413 after a failure", {TestReply(500), TestReply(413)}, std::nullopt, false, 0},
      {"500 three times", {TestReply(500), TestReply(500), TestReply(500)}, 21600, true, 3},
      {"307 is not followed", {TestReply(307, "", {{"Location", "/accepted"}})}, 1800, true, 1},
      {"429 with Retry-After 120", {too_many({{"Retry-After", "120"}})}, 120, true, 0},
      {"429 with Retry-After -5", {too_many({{"Retry-After", "-5"}})}, 1800, true, 0},
      {"429 with a date", {too_many({{"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"}})}, 1800, true, 0},
      {"429 with +120", {too_many({{"Retry-After", "+120"}})}, 120, true, 0},
      {"429 with two headers", {too_many({{"Retry-After", "60"}, {"Retry-After", "900"}})}, 60, true, 0},
  };
  // Served only so that a followed redirect would show up; the last check shows no request ever
  // reaches it.
  server_->serve("/accepted", TestReply(202));
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a queue file, so the outbox, failures and back-off of the previous
    // case do not carry over.
    fs::remove(root / "analytics-queue.json");
    auto state = start(aggregate_only());
    queue(*state, {entry(Tier::Aggregate, "app_opened")});
    server_->script(kPath, c.replies);
    // Starting one full tick before kNow puts the first tick at kNow; each later tick runs at the
    // later of one full tick on or next_send_at, so in the 413 case the second tick waits for the
    // back-off set by the 500.
    std::int64_t now = kNow - kFullTickSeconds;
    std::int64_t before = 0;
    for (std::size_t i = 0; i < c.replies.size(); ++i) {
      // before holds next_send_at as the last tick found it, which cases without a wait expect to
      // be left unchanged.
      before = queue_of(*state).next_send_at;
      now = std::max(now + kFullTickSeconds, before);
      tick(*state, now);
    }
    const Queue after = queue_of(*state);
    // In the 413 case the 500 has already moved next_send_at; the 413 drops the batch, resets
    // failures to 0 and leaves that time in place.
    EXPECT_EQ(after.next_send_at, c.wait ? now + *c.wait : before);
    EXPECT_EQ(after.outbox.has_value(), c.outbox_kept);
    EXPECT_EQ(after.failures, c.failures);
  }
  // One request per scripted reply: 1+1+1+1+2+3+1+1+1+1+1+1 = 15.
  EXPECT_EQ(server_->requests().size(), 15u);
  for (const std::string& path : server_->requested_paths()) EXPECT_EQ(path, kPath);
}

TEST_F(Sender, EnabledFalseStopsTheTierForADay) {
  auto state = start(usage_granted_settings());
  queue(*state, {entry(Tier::Usage, "app_opened"), entry(Tier::Aggregate, "project_created"),
                 entry(Tier::Usage, "project_created")});
  // The reply disables the tier and still sets the next send 60 s out.
  server_->serve(kPath, TestReply(202, R"({"enabled":false,"next_after_s":60})"));
  tick(*state);
  const Queue after = queue_of(*state);
  // The usage tier pauses for one kDay from the tick; the usage entries shared the batch's
  // envelope, so the aggregate entry is the only one left.
  EXPECT_EQ(after.usage_paused_until, kNow + kDay);
  EXPECT_EQ(after.next_send_at, kNow + 60);
  ASSERT_EQ(after.entries.size(), 1u);
  EXPECT_EQ(after.entries[0].envelope.tier, Tier::Aggregate);
}

TEST_F(Sender, NoReplyIsATransportFailure) {
  // A second server with its own CA, used only for its certificate file.
  fs::create_directories(root / "stranger");
  HttpsTestServer stranger((root / "stranger").string());
  struct Case {
    const char* name;
    TestReply reply;
    bool wrong_certificate;
  };
  TestReply stalled(202);
  stalled.stall = std::chrono::seconds(12);
  TestReply dropped(202);
  dropped.drop = true;
  const std::vector<Case> cases = {
      {"a dropped connection", dropped, false},
      {"a certificate nobody vouches for", TestReply(202), true},
      {"a reply that takes 12 s", stalled, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case copies the fixture's options, so changing ca_file does not affect later cases.
    platform::HttpsPostOptions options = services_.http;
    // A client that refuses the certificate never sends its request.
    if (c.wrong_certificate) {
      options.ca_file = stranger.ca_file();
    } else {
      // Each server case scripts one reply; the certificate case never reaches the server, so it
      // scripts nothing.
      server_->script(kPath, {c.reply});
    }
    const auto started = std::chrono::steady_clock::now();
    // Called directly with an empty JSON object as body, bypassing the queue and the tick.
    const BatchReply reply = post_analytics_batch(server_->url(kPath), "{}", options);
    EXPECT_TRUE(reply.failed);
    if (c.reply.stall.count() > 0) {
      // The stalled reply must end as a failure, and only after at least 9 s have passed.
      EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(9));
    }
  }
}

// Only 202 settles an id; any other answer stops the round and keeps that id and the ones after it.
TEST_F(Sender, ForgetRequestsSettleOnlyWhenAcceptedAndStopAtTheFirstOtherAnswer) {
  struct Case {
    int status;
    std::vector<std::string> pending_after;
  };
  const std::vector<Case> cases = {
      {202, {"id-b"}},         {400, {"id-a", "id-b"}}, {404, {"id-a", "id-b"}},
      {410, {"id-a", "id-b"}}, {429, {"id-a", "id-b"}}, {500, {"id-a", "id-b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    fs::remove(root / "analytics-queue.json");
    StatisticsSettings settings = aggregate_only();
    // Two ids are pending under aggregate-only settings, and the request counts below show forget
    // requests still go out.
    settings.analytics_forget_pending = {"id-a", "id-b"};
    auto state = start(settings);
    // The server keeps requests from earlier cases, so the counts and indexes here start after
    // them.
    const std::size_t sent_before = server_->requests().size();
    // After an accepted id-a, id-b meets the server's answer for unknown paths, 404.
    server_->script(kPath, {TestReply(c.status)});
    tick(*state);
    // The remaining ids must match both in settings.json on disk and in the state's own copy.
    EXPECT_EQ(load_settings(root / "settings.json").settings->statistics.analytics_forget_pending, c.pending_after);
    {
      std::lock_guard lock(state->mutex);
      EXPECT_EQ(state->settings.analytics_forget_pending, c.pending_after);
    }
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size() - sent_before, c.status == 202 ? 2u : 1u);
    // The forget body carries the action, the id and schema 1, in that key order.
    EXPECT_EQ(requests[sent_before].body, R"({"action":"forget","install_id":"id-a","schema":1})");
  }
}

TEST_F(Sender, AnHttpServiceReceivesNothing) {
  // The second argument makes this a plain http server; the service address below points at it.
  HttpsTestServer plain(root.string(), true);
  StatisticsSettings settings = aggregate_only();
  settings.analytics_forget_pending = {"id-a"};
  auto state = start(settings, plain.url(""));
  queue(*state, {entry(Tier::Aggregate, "app_opened")});
  tick(*state);
  // Neither the pending forget request nor the batch reaches an http address, and the entry stays
  // queued.
  EXPECT_TRUE(plain.requests().empty());
  EXPECT_EQ(queue_of(*state).entries.size(), 1u);
}

TEST_F(Sender, AUsageOutboxFormedUnderAnotherIdIsNeverSent) {
  auto state = start(usage_granted_settings());
  queue(*state, {entry(Tier::Usage, "app_opened")});
  server_->script(kPath, {TestReply(500)});
  tick(*state);
  {
    std::lock_guard lock(state->mutex);
    // The id changes after the failed usage batch left an outbox formed under kInstallId.
    state->settings.analytics_install_id = "0c5e2b8f-1d3a-4f6b-8c9d-2e4f6a8b0c1d";
    state->queue.next_send_at = 0;
    state->queue.entries.push_back(entry(Tier::Usage, "project_created"));
  }
  server_->serve(kPath, TestReply(202));
  // One full tick later, with the back-off cleared, the second request goes out.
  tick(*state, kNow + kFullTickSeconds);
  const auto sent = bodies();
  ASSERT_EQ(sent.size(), 2u);
  // The second request carries the new id and only the new entry, so the outbox formed under the
  // old id was not what went out.
  EXPECT_EQ(sent[1]["install_id"], "0c5e2b8f-1d3a-4f6b-8c9d-2e4f6a8b0c1d");
  EXPECT_EQ(sent[1]["events"][0]["name"], "project_created");
}

TEST_F(Sender, EntriesOlderThanAWeekAndImpossibleDaysArePrunedUnsent) {
  auto state = start(aggregate_only());
  // Relative to kNow's day these are eight days before, seven days before, and a day the calendar
  // does not have.
  queue(*state,
        {entry(Tier::Aggregate, "app_opened", "2026-02-27"), entry(Tier::Aggregate, "project_created", "2026-02-28"),
         entry(Tier::Aggregate, "screen_viewed", "2026-02-30")});
  server_->serve(kPath, TestReply(202));
  tick(*state);
  const auto sent = bodies();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["events"].size(), 1u);
  // Only the entry exactly seven days old is sent.
  EXPECT_EQ(sent[0]["events"][0]["day"], "2026-02-28");
}

TEST_F(Sender, BetweenFullTicksATickOnlySavesTheQueue) {
  auto state = start(aggregate_only());
  server_->serve(kPath, TestReply(202));
  // The first tick is a full one with an empty queue, so nothing is sent.
  tick(*state);
  analytics_record_event(*state, AppOpened{OpenTrigger::Launch}, 1);
  // kNow + kTickSeconds falls before the next full tick, so the recorded event is saved to the
  // queue file but not posted.
  tick(*state, kNow + kTickSeconds);
  EXPECT_TRUE(server_->requests().empty());
  EXPECT_EQ(load_analytics_queue(root / "analytics-queue.json").entries.size(), 1u);
}

TEST(Uuid, IsAVersion4UuidInLowerCase) {
  // Repeated 200 times because the digits are random and a single id could pass by chance.
  for (int i = 0; i < 200; ++i) {
    const std::string id = new_uuid_v4();
    ASSERT_EQ(id.size(), 36u);
    // Position 14 holds the version digit and position 19 the variant digit, which must be 8, 9, a
    // or b.
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    for (std::size_t at : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[at], '-');
    // Only lowercase hex digits and dashes may appear.
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos);
  }
}

}  // namespace
