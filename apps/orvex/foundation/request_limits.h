// The bounds of every kind of request the program sends, in one table: how long it may wait for a
// connection and for the next byte, how long the whole exchange may take, and how large the
// reply may be. A reply over its size, or an exchange over its time, is an error, never a cut
// success; the owner of a worker can still cancel it sooner.
#pragma once

#include <http/http.h>

struct RequestLimits {
  long connect_ms;
  long receive_ms;  // the longest silence of the server
  long total_ms;
  long long max_bytes;
};

namespace request_limits {

// A scanner-service answer (message push, version check, failure-report form): a JSON object of a
// few short members, normally back within a second.
inline constexpr RequestLimits kServiceReply{10'000, 15'000, 30'000, 64 * 1024};
// The purchase-channel report blocks the UI thread: short, whatever the network does.
inline constexpr RequestLimits kChannelReport{3'000, 9'000, 9'000, 64 * 1024};
// The storage token: a few credentials; the upload worker tries up to four times, so a silent
// service costs the user one minute at most.
inline constexpr RequestLimits kStorageToken{10'000, 10'000, 15'000, 64 * 1024};
// The storage put sends a report archive of some megabytes: ten minutes allow 20 MB at 35 KB/s.
// Its answer is a short XML error body at most.
inline constexpr RequestLimits kStoragePut{5'000, 5'000, 600'000, 64 * 1024};
// The account pages' requests (log-in, registration, user information, personal page): JSON of a
// profile. The account request blocks the UI thread while it runs.
inline constexpr RequestLimits kAccountReply{10'000, 30'000, 30'000, 1 << 20};
// Formula recognition: the upload of a region's picture in Base64 and the recognition itself;
// the answer is the LaTeX text of one formula.
inline constexpr RequestLimits kFormulaReply{10'000, 60'000, 120'000, 1 << 20};
// A picture to show: the pushed message's picture, the account photo.
inline constexpr RequestLimits kPicture{10'000, 15'000, 60'000, 10 << 20};
// The update archive: the installer of the whole program is a few hundred megabytes; an hour
// allows 1 GiB at 300 KB/s, and the user can break off sooner.
inline constexpr RequestLimits kUpdateArchive{10'000, 30'000, 3'600'000, 1LL << 30};
// The network probe asks only whether an answer comes.
inline constexpr RequestLimits kProbe{3'000, 3'000, 6'000, 64 * 1024};

}  // namespace request_limits

inline void ApplyRequestLimits(http::Request& request, const RequestLimits& limits) {
  request.connect_timeout_ms = limits.connect_ms;
  request.send_timeout_ms = limits.receive_ms;
  request.receive_timeout_ms = limits.receive_ms;
  request.total_timeout_ms = limits.total_ms;
  request.max_reply_bytes = limits.max_bytes;
}
