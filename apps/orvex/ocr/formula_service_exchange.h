// One exchange with the account service: the service header set, https only, verified peers.
#pragma once

#include <atomic>
#include <string>

#include <http/http.h>

#include "foundation/request_limits.h"

// The header block of the account and formula requests, one "Name: value" line each, CR LF ended:
// the form content type, the device, the application and the signed-in account.
std::string formula_service_headers(std::size_t body_length);

// The text with the values of password and token fields (form fields and JSON members) left out,
// for log lines.
std::string formula_redacted(const std::string& text);

struct FormulaServiceReply {
  bool ok = false;  // the exchange ended with status 200 or 201
  std::string text;
};

// Sends body to an https url (plain http is refused before a byte goes out) with the service
// header set, verifying peer and host, within limits; cancel, when given, ends it at once. verb
// "POST" or "GET".
http::Response formula_service_send(const std::string& verb, const std::string& url, const std::string& body,
                                    const RequestLimits& limits, const std::atomic<bool>* cancel = nullptr);

// "POST" sends body to url; any other method is a GET whose address takes the body after "?"
// unless it already holds one, and whose body is then empty. param_text is the caller's
// parameter text, logged (redacted) when the exchange fails. The account requests' limits.
FormulaServiceReply formula_service_exchange(const std::string& method, const std::string& url, const std::string& body,
                                             const std::string& param_text);
