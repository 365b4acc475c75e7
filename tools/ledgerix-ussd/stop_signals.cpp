#include "stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "poller_lock.h"

namespace ledgerix::ussd {

namespace {

// What the signal handler reaches: it can reach nothing else.
int signalPipe[2] = {-1, -1};
volatile sig_atomic_t takenOverBy = 0;

void OnSignal(int signal, siginfo_t* info, void*) {
    const int saved = errno;
    if (info != nullptr && info->si_code == SI_QUEUE &&
        info->si_value.sival_int == kTakeOverValue && info->si_pid > 0) {
        takenOverBy = info->si_pid;
    }
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

bool CatchStopSignals() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGINT, &action, nullptr) != 0) {
        return false;
    }
    // A starter may have left them blocked: then a stop would never come, or would wait
    // pending until now.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    return ::sigprocmask(SIG_UNBLOCK, &stops, nullptr) == 0;
}

int StopSignalFd() {
    return signalPipe[0];
}

pid_t TakenOverBy() {
    return takenOverBy;
}

}  // namespace ledgerix::ussd
