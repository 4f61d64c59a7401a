"""The tests' scripts start programs as the test programs do
(tests/support/processes.h): with every signal at its default action and
none blocked, whatever the script was started with (a job that a
non-interactive shell puts in the background ignores SIGINT and SIGQUIT,
and the converter keeps a signal ignored that it was started to ignore).

apply(), called first, sets the script's own process so, and every
program it starts inherits that. SIGPIPE and SIGXFSZ, which Python
ignores for itself, are left to subprocess, which puts them back in each
program it starts; SIGINT gets Python's own handler.
"""
import signal

OWN = (signal.SIGKILL, signal.SIGSTOP, signal.SIGPIPE, signal.SIGXFSZ)


def apply():
    for number in signal.valid_signals():
        if number not in OWN and signal.getsignal(number) == signal.SIG_IGN:
            signal.signal(number, signal.default_int_handler if number == signal.SIGINT else signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_SETMASK, [])
