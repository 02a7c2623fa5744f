#include "analytics/reply.h"

#include <algorithm>
#include <array>
#include <limits>

#include "analytics/day.h"
#include "base/json.h"

namespace glimbra::analytics {

namespace {

constexpr std::array<std::int64_t, 3> kBackOffSeconds = {1800, 7200, 21600};
constexpr std::int64_t kDefaultNextSend = 21600;
constexpr std::int64_t kDefaultRetryAfter = 1800;
constexpr std::int64_t kTierStopSeconds = 86400;
// Reply bodies are a few members; deeper nesting is not a reply worth reading. A repeated key keeps its last value.
constexpr JsonLimits kReplyLimits{.max_depth = 16, .refuse_duplicates_to_depth = 0};

void back_off(Queue& queue, std::int64_t now) {
  queue.next_send_at = saturating_add(now, kBackOffSeconds[std::min<std::uint32_t>(queue.failures, 2)]);
  if (queue.failures < std::numeric_limits<std::uint32_t>::max()) ++queue.failures;
}

// The body as an object; anything else is an object without members.
Json reply_object(const std::string& body) {
  std::optional<Json> value = parse_json_bounded(body, kReplyLimits);
  return value && value->is_object() ? std::move(*value) : Json::object();
}

// "next_after_s" when it is an integer from 1 to the largest signed 64-bit value.
std::optional<std::int64_t> next_after(const Json& reply) {
  const auto member = reply.find("next_after_s");
  if (member == reply.end()) return std::nullopt;
  if (member->is_number_unsigned()) {
    const auto seconds = member->get<std::uint64_t>();
    if (seconds == 0 || seconds > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(seconds);
  }
  return std::nullopt;
}

void accepted(Queue& queue, const BatchReply& reply, std::int64_t now) {
  const bool sent = queue.outbox.has_value();
  const Tier tier = sent ? queue.outbox->tier : Tier::Aggregate;
  queue.outbox.reset();
  queue.failures = 0;
  const Json object = reply_object(reply.body);
  const auto enabled = object.find("enabled");
  if (sent && enabled != object.end() && enabled->is_boolean() && !enabled->get<bool>()) {
    drop_tier_entries(queue, tier);
    paused_until(queue, tier) = saturating_add(now, kTierStopSeconds);
  }
  queue.next_send_at = saturating_add(now, next_after(object).value_or(kDefaultNextSend));
}

}  // namespace

std::optional<std::int64_t> parse_retry_after(std::string_view value) {
  const std::size_t first = value.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
  // An integer as the header's readers take one: a sign may lead, so "+120" is 120 s and "-5" is below zero.
  const bool negative = value.front() == '-';
  if (value.front() == '+' || negative) value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  // Counted toward the sign, so the most negative value fits as well as the most positive.
  std::int64_t seconds = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = negative ? -(c - '0') : c - '0';
    if (__builtin_mul_overflow(seconds, 10, &seconds) || __builtin_add_overflow(seconds, digit, &seconds)) {
      return std::nullopt;
    }
  }
  return seconds;
}

void apply_analytics_reply(Queue& queue, const BatchReply& reply, std::int64_t now) {
  if (reply.failed) return back_off(queue, now);
  switch (reply.status) {
    case 202:
      return accepted(queue, reply, now);
    case 400:
    case 413:
      queue.outbox.reset();
      queue.failures = 0;
      return;
    case 429:
      queue.next_send_at =
          saturating_add(now, reply.retry_after && *reply.retry_after > 0 ? *reply.retry_after : kDefaultRetryAfter);
      return;
    default:
      return back_off(queue, now);
  }
}

}  // namespace glimbra::analytics
