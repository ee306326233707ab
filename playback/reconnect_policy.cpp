/*
 * Turns a station's losses and failed reopens into waits before the next open, keeping for each
 * outage the attempts made, when the outage began and when playing last began. stationLost and
 * attemptFailed both end in nextAttempt, which picks the wait by attempt count and gives up,
 * clearing all state through reset, once the attempts or the outage time are spent. playing must
 * be reported after each successful open, so that a later loss can tell a short play, which
 * continues the outage, from a steady one, which starts a new outage. statusCodeOf and
 * mayHealByWaiting turn a server's answer into the input attemptFailed takes.
 */
#include "reconnect_policy.h"

#include "engine_types.h"

#include <algorithm>
#include <cctype>

namespace qv::playback {

using qv::engine::ErrorCode;

ReconnectTiming ReconnectTiming::scaled(double factor) const {
  const auto scale = [factor](milliseconds value) {
    // The product is truncated toward zero and then floored at 1 ms. For example, 1000 ms scaled
    // by 0.0001 gives 0.1, which truncates to 0 and comes back as 1 ms, so no wait shrinks to
    // nothing.
    return std::max(milliseconds(1), milliseconds(static_cast<long long>(static_cast<double>(value.count()) * factor)));
  };
  // The copy carries maxAttempts over unchanged; only the durations are rewritten below.
  ReconnectTiming result = *this;
  std::transform(waits.begin(), waits.end(), result.waits.begin(), scale);
  result.maxOutage = scale(maxOutage);
  result.steadyPlay = scale(steadyPlay);
  return result;
}

int statusCodeOf(std::string_view statusLine) {
  const auto space = statusLine.find(' ');
  // A space must be followed by at least three characters. "ICY 200" has its space at 3, and 3 + 4
  // equals its size 7, so it passes; "ICY 20" gives 0.
  if (space == std::string_view::npos || space + 4 > statusLine.size()) {
    return 0;
  }
  const std::string_view digits = statusLine.substr(space + 1, 3);
  const bool threeDigits = std::all_of(digits.begin(), digits.end(),
                                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
  // The code must be exactly three digits that end the line or are followed by a space, so
  // "HTTP/1.1 2000" gives 0.
  const bool ends = space + 4 == statusLine.size() || statusLine[space + 4] == ' ';
  if (!threeDigits || !ends) {
    return 0;
  }
  return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
}

bool mayHealByWaiting(ErrorCode code, int httpStatus) {
  switch (code) {
    case ErrorCode::HttpStatus:
      // Any status outside 400..499 counts as curable, including 0 when no status was read. So 503
      // and 429 are retried and 404 is not.
      return httpStatus < 400 || httpStatus > 499 || httpStatus == 408 || httpStatus == 429;
    case ErrorCode::BadUrl:
    case ErrorCode::UnsupportedFormat:
    case ErrorCode::NoCodec:
    case ErrorCode::PlaylistLoop:
    case ErrorCode::PlaylistTooDeep:
    case ErrorCode::PlaylistEmpty:
    case ErrorCode::NotInitialised:
    case ErrorCode::AlreadyInitialised:
    case ErrorCode::BadHandle:
    case ErrorCode::BadParameter:
    case ErrorCode::BadDevice:
    case ErrorCode::OutputFailed:
      return false;
    // Any code not listed above is retried.
    default:
      return true;
  }
}

ReconnectPolicy::ReconnectPolicy(ReconnectTiming timing) : m_timing(timing) {}

std::optional<milliseconds> ReconnectPolicy::stationLost(ReconnectClock::time_point now) {
  // Lost again before it played steadily, or before it played at all: the same outage.
  const bool lostSoon =
      m_reconnecting || (m_outageStart && m_playingSince && now - *m_playingSince < m_timing.steadyPlay);
  if (!lostSoon) {
    m_outageStart = now;
    m_attemptsMade = 0;
  }
  // Cleared so that a further loss with no play in between is judged by m_reconnecting alone.
  m_playingSince.reset();
  return nextAttempt(now);
}

std::optional<milliseconds> ReconnectPolicy::attemptFailed(ErrorCode code, int httpStatus,
                                                           ReconnectClock::time_point now) {
  if (!m_reconnecting) {
    return std::nullopt;  // a station's first open is never retried
  }
  // Giving up clears the whole outage, so the next loss starts counting afresh.
  if (!mayHealByWaiting(code, httpStatus)) {
    reset();
    return std::nullopt;
  }
  return nextAttempt(now);
}

void ReconnectPolicy::playing(ReconnectClock::time_point now) {
  m_reconnecting = false;
  m_playingSince = now;
}

void ReconnectPolicy::reset() {
  m_reconnecting = false;
  m_attemptsMade = 0;
  m_outageStart.reset();
  m_playingSince.reset();
}

std::optional<milliseconds> ReconnectPolicy::nextAttempt(ReconnectClock::time_point now) {
  if (m_attemptsMade >= m_timing.maxAttempts) {
    reset();
    return std::nullopt;
  }
  // Attempts beyond the table reuse its last wait, so with the defaults attempts 6 to 10 each wait
  // 30 s.
  const auto index = std::min<std::size_t>(static_cast<std::size_t>(m_attemptsMade), m_timing.waits.size() - 1);
  const milliseconds wait = m_timing.waits[index];
  // The limit is measured to the moment the attempt would start. m_outageStart is always set here,
  // either by stationLost just now or at the start of the outage, because attemptFailed only gets
  // this far while reconnecting.
  if (now + wait - *m_outageStart > m_timing.maxOutage) {
    reset();
    return std::nullopt;
  }
  ++m_attemptsMade;
  m_reconnecting = true;
  return wait;
}

}  // namespace qv::playback
