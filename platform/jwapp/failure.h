// The one error value the inside of the library throws; the exported functions turn it
// into their return code.
#pragma once

#include <jwapp/jwapp.h>

#include <stdexcept>
#include <string>

namespace jwapp {

class Failure : public std::runtime_error {
 public:
  Failure(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace jwapp
