/*
 * Output collects in one array that overflow, sync and the destructor empty through WriteQueued,
 * while underflow refills a separate input array.
 */
#include "platform/posix/fd_stream.h"

#include <unistd.h>

#include <cerrno>

namespace quentar {

FdStreamBuffer::FdStreamBuffer(int fd) : fd_(fd) {
  setp(out_, out_ + sizeof out_);
}

FdStreamBuffer::~FdStreamBuffer() { WriteQueued(); }

bool FdStreamBuffer::WriteQueued() {
  const char* from = pbase();
  while (from < pptr()) {
    ssize_t n = write(fd_, from, static_cast<size_t>(pptr() - from));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The unwritten bytes are dropped, so a later flush or the destructor does not try them
      // again.
      setp(out_, out_ + sizeof out_);
      return false;
    }
    from += n;
  }
  setp(out_, out_ + sizeof out_);
  return true;
}

FdStreamBuffer::int_type FdStreamBuffer::overflow(int_type c) {
  if (!WriteQueued()) return traits_type::eof();
  // With eof there is no character to store, and not_eof gives a result that does not read as
  // failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::not_eof(c);
  }
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int FdStreamBuffer::sync() { return WriteQueued() ? 0 : -1; }

FdStreamBuffer::int_type FdStreamBuffer::underflow() {
  for (;;) {
    ssize_t n = read(fd_, in_, sizeof in_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return traits_type::eof();
    setg(in_, in_, in_ + n);
    // The conversion keeps a 0xFF byte distinct from eof.
    return traits_type::to_int_type(in_[0]);
  }
}

}  // namespace quentar
