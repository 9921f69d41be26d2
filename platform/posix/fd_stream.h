// Standard input, output and error as C++ streams over their descriptors,
// for the sysop's commands. The program never includes <iostream>: its
// standard stream objects would be set up (locales and all) at the start of
// every visit, which has no use for them.
#pragma once

#include <istream>
#include <ostream>
#include <streambuf>

namespace quentar {

// A buffer over one open descriptor, which it does not close. Writes go out
// when the buffer fills, on flush and on destruction; a failed write makes
// the stream fail. Reads return what one read() gives, EINTR retried.
class FdStreamBuffer : public std::streambuf {
 public:
  explicit FdStreamBuffer(int fd);
  ~FdStreamBuffer() override;
  FdStreamBuffer(const FdStreamBuffer&) = delete;
  FdStreamBuffer& operator=(const FdStreamBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;
  int_type underflow() override;

 private:
  bool WriteQueued();

  int fd_;
  char out_[4096];
  char in_[4096];
};

// The three standard streams of the program. Input is tied to output, so
// that a question is on the screen before its answer is read; error output
// leaves at once, as std::cerr's does.
struct StandardStreams {
  FdStreamBuffer inBuffer{0}, outBuffer{1}, errBuffer{2};
  std::istream in{&inBuffer};
  std::ostream out{&outBuffer};
  std::ostream err{&errBuffer};
  StandardStreams() {
    in.tie(&out);
    err.setf(std::ios::unitbuf);
  }
};

}  // namespace quentar
