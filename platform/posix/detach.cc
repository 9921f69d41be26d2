#include "platform/posix/detach.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace quentar {
namespace {

// The highest descriptor closed in the grandchild when the system gives no
// limit.
constexpr int kMostDescriptors = 1024;

void CloseInherited() {
  int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd <= 2; ++fd) {
    if (devNull >= 0) dup2(devNull, fd);
  }
  long most = sysconf(_SC_OPEN_MAX);
  if (most < 0 || most > kMostDescriptors) most = kMostDescriptors;
  for (int fd = 3; fd < static_cast<int>(most); ++fd) close(fd);
}

}  // namespace

bool RunDetached(const std::function<int()>& work) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    setsid();
    pid_t grandchild = fork();
    if (grandchild == 0) {
      // The board's hang-up of the caller is no reason to stop.
      signal(SIGHUP, SIG_IGN);
      signal(SIGTERM, SIG_DFL);
      signal(SIGINT, SIG_IGN);
      CloseInherited();
      _exit(work());
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace quentar
