// The outcome of an engine step: what stands in for a COM result in the OCR engine layer.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ocr {

enum class Status {
  ok,
  failed,
  cancelled,
};

struct Result {
  Status status = Status::ok;
  // Why the step failed, for the caller's log line.
  std::string message;
  // Informative lines of a step that went on (a language dropped, a cell cut).
  std::vector<std::string> notes;

  bool ok() const { return status == Status::ok; }
  static Result failure(std::string message) { return {Status::failed, std::move(message), {}}; }
  static Result cancellation() { return {Status::cancelled, "cancelled", {}}; }
};

}  // namespace ocr
