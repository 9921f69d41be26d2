/*
 * A handler raises one process-wide flag that ordinary code polls, and a second flag, set once the
 * handlers are in place, lets later constructions skip the system calls.
 */
#include "platform/posix/signals.h"

#include <initializer_list>

namespace quentar {
namespace {

volatile std::sig_atomic_t hangUpSignal = 0;
bool installed = false;  // CatchHangUpSignals has run in this process

extern "C" void OnHangUpSignal(int) { hangUpSignal = 1; }

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns with EINTR
  sigaction(signal, &action, nullptr);
}

}  // namespace

bool HangUpSignalArrived() { return hangUpSignal != 0; }

void IgnoreBrokenPipe() { Install(SIGPIPE, SIG_IGN); }

void CatchHangUpSignals() {
  Install(SIGHUP, OnHangUpSignal);
  Install(SIGTERM, OnHangUpSignal);
  Install(SIGINT, OnHangUpSignal);
  Install(SIGPIPE, SIG_IGN);
  sigset_t hangUps;
  sigemptyset(&hangUps);
  for (int signal : {SIGHUP, SIGTERM, SIGINT}) sigaddset(&hangUps, signal);
  // Must follow the handlers: a signal already pending is delivered as soon as it is unblocked,
  // and under the default action it would end the process.
  sigprocmask(SIG_UNBLOCK, &hangUps, nullptr);
  installed = true;
}

HangUpSignals::HangUpSignals() {
  if (!installed) CatchHangUpSignals();
}

}  // namespace quentar
