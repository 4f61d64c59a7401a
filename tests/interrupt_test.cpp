// The interrupt module in-process: which signals it takes over while a
// file is being written, and what it leaves to the process's host.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/interrupt.h"

namespace {

volatile std::sig_atomic_t host_saw = 0;
extern "C" void host_handler(int signal_number) { host_saw = signal_number; }

struct sigaction action_of(int signal_number) {
    struct sigaction now {};
    sigaction(signal_number, nullptr, &now);
    return now;
}

// A signal at its default action is the module's while a file is being
// written, and at its default again after; one that the host ignores or
// handles (libFuzzer's SIGALRM of -timeout) stays the host's throughout,
// and reaches the host's handler.
TEST(Interrupt, TakesOverOnlySignalsAtTheirDefault) {
    struct Case {
        const char* what;
        void (*found)(int);
        bool taken_over;
    } cases[] = {
        {"at its default", SIG_DFL, true},
        {"ignored", SIG_IGN, false},
        {"with a handler of the host's", host_handler, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct sigaction host {};
        host.sa_handler = c.found;
        sigemptyset(&host.sa_mask);
        struct sigaction before {};
        ASSERT_EQ(sigaction(SIGALRM, &host, &before), 0);

        interrupt::say_on_end("");
        EXPECT_EQ(action_of(SIGALRM).sa_handler != c.found, c.taken_over);
        if (c.found == host_handler) {
            host_saw = 0;
            std::raise(SIGALRM);
            EXPECT_EQ(host_saw, SIGALRM);
        }
        interrupt::keep_on_end();
        EXPECT_EQ(action_of(SIGALRM).sa_handler, c.found);
        sigaction(SIGALRM, &before, nullptr);
    }
}

}  // namespace
