// The scanner service's two settings requests: the version query ("v_n.do") and the e-mail and
// purchase-channel report ("save_type.do"). No windows: any thread may call them.
#pragma once

#include <string>

#include "online/version_reply.h"

struct RequestLimits;

// One request's outcome: isSent when the service answered at all (any status).
struct ServiceReply {
  bool isSent = false;
  long status = 0;
  std::string body;
  int error = 0;
};

// The full URLs, every query value percent-encoded as UTF-8.
std::string BuildVersionQueryUrl();
std::string BuildChannelReportUrl(int part);

// GET (isPost false) or POST without a body over https within limits; a plain-http URL is not
// requested. A reply over its bounds comes back without a body.
ServiceReply SendServiceRequest(const std::string& url, bool isPost, const RequestLimits& limits);

// The "save_type.do" report; part: 2 settings dialog, 3 help dialog, 4 e-mail window. Writes
// [SettingInfo] UpdateTrainning whenever the service answered; true when it accepted (1000).
bool UpdateTrainningEMail(int part);
