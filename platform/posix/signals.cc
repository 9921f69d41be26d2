#include "platform/posix/signals.h"

#include <initializer_list>

namespace quentar {
namespace {

volatile std::sig_atomic_t hangUpSignal = 0;

extern "C" void OnHangUpSignal(int) { hangUpSignal = 1; }

void Install(int signal, void (*handler)(int), struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns with EINTR
  sigaction(signal, &action, old);
}

}  // namespace

bool HangUpSignalArrived() { return hangUpSignal != 0; }

void IgnoreBrokenPipe() { Install(SIGPIPE, SIG_IGN, nullptr); }

void CatchHangUpSignals() {
  Install(SIGHUP, OnHangUpSignal, nullptr);
  Install(SIGTERM, OnHangUpSignal, nullptr);
  Install(SIGINT, OnHangUpSignal, nullptr);
  Install(SIGPIPE, SIG_IGN, nullptr);
  sigset_t hangUps;
  sigemptyset(&hangUps);
  for (int signal : {SIGHUP, SIGTERM, SIGINT}) sigaddset(&hangUps, signal);
  sigprocmask(SIG_UNBLOCK, &hangUps, nullptr);
}

HangUpSignals::HangUpSignals() {
  Install(SIGHUP, OnHangUpSignal, &oldHup_);
  Install(SIGTERM, OnHangUpSignal, &oldTerm_);
  Install(SIGINT, OnHangUpSignal, &oldInt_);
  Install(SIGPIPE, SIG_IGN, &oldPipe_);
  sigset_t hangUps;
  sigemptyset(&hangUps);
  for (int signal : {SIGHUP, SIGTERM, SIGINT}) sigaddset(&hangUps, signal);
  sigprocmask(SIG_UNBLOCK, &hangUps, &oldMask_);
}

HangUpSignals::~HangUpSignals() {
  sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
  sigaction(SIGHUP, &oldHup_, nullptr);
  sigaction(SIGTERM, &oldTerm_, nullptr);
  sigaction(SIGINT, &oldInt_, nullptr);
  sigaction(SIGPIPE, &oldPipe_, nullptr);
}

}  // namespace quentar
