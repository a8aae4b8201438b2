// One running copy per user: the first copy holds a named lock and listens on a message pipe
// of the same name; a later copy asks it to come to the front and ends.
#pragma once

#include <win/message_pipe.h>
#include <win/named_lock.h>

#include <functional>
#include <memory>
#include <string>

class SingleInstance {
 public:
  // on_raise runs on a pipe worker thread each time a later copy asks; it must not touch
  // windows itself (hand the work to the UI thread).
  SingleInstance(const std::string& name, std::function<void()> on_raise);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // False only when another copy holds the lock. A lock that cannot be made at all counts
  // as first: the program still starts.
  bool is_first() const;
  // For a later copy: delivers one request to the first copy; false when nobody answered.
  bool ask_first_to_raise() const;
  // Lets go of the lock and the pipe, so that a new copy started now passes as first.
  void release();

 private:
  std::string name_;
  win::NamedLock lock_;
  std::unique_ptr<win::MessagePipeServer> server_;
};
