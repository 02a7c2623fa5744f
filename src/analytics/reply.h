// What the statistics service's answer to a batch does to the queue: settle or keep the batch, schedule the
// next send, back off after failures, stop a tier for a day.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analytics/queue.h"

namespace glimbra::analytics {

// The outcome of one request.
struct BatchReply {
  bool failed = false;  // no HTTP reply came: connection, TLS, time-out
  std::uint16_t status = 0;
  std::optional<std::int64_t> retry_after;  // seconds
  std::string body;
};

// A Retry-After value in seconds: ASCII digits after an optional sign, with optional blanks around them,
// within the signed 64-bit range. An HTTP date, a fraction or anything else is none.
std::optional<std::int64_t> parse_retry_after(std::string_view value);

// Applies the reply to the queue at time `now` (seconds since 1970); the caller holds the statistics lock,
// has checked that the outbox is the batch that was answered, and marks the queue changed.
// 202: the outbox is settled and failures reset; a body object whose "enabled" is false stops the batch's
// tier for a day and drops its entries; the next send comes after "next_after_s" when that is a positive
// integer, else after 6 hours. 400 and 413: the batch is given up. 429: the same batch waits Retry-After
// seconds when positive, else 30 minutes. No reply or any other status: the batch waits 30 minutes, 2 hours,
// then 6 hours for each further failure in a row. Times saturate instead of overflowing.
void apply_analytics_reply(Queue& queue, const BatchReply& reply, std::int64_t now);

}  // namespace glimbra::analytics
