#pragma once
// Crash safety of a store: a forked child writes as fast as it can and reports each write once its
// call has returned; the parent kills it mid-burst with SIGKILL. Whatever was reported must be found
// in the file afterwards.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace engine::test {

/// Runs `write(i)` for i = 0, 1, 2... in a child process (the child opens its own store inside
/// `write` or before the first call) and kills it after `enough` reports or 400 ms. Answers the last
/// reported i, or -1 (with a test failure) when the child could not be run and killed as planned.
inline int32_t KillMidBurst(const std::function<void(int32_t)>& write, int32_t enough) {
    int acknowledgements[2];
    if (pipe(acknowledgements) != 0) {
        ADD_FAILURE() << "no pipe";
        return -1;
    }
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "no fork";
        return -1;
    }
    if (child == 0) {
        close(acknowledgements[0]);
        try {
            for (int32_t i = 0;; ++i) {
                write(i);
                if (::write(acknowledgements[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) {
                    _exit(3);
                }
            }
        } catch (...) {
            _exit(2);
        }
    }
    close(acknowledgements[1]);

    const auto giveUp = std::chrono::milliseconds(400);
    int32_t lastAcknowledged = -1;
    bool killed = false;
    std::chrono::steady_clock::time_point firstAcknowledgement;
    int32_t index = 0;
    while (read(acknowledgements[0], &index, sizeof index) == static_cast<ssize_t>(sizeof index)) {
        lastAcknowledged = index;
        if (index == 0) {
            firstAcknowledgement = std::chrono::steady_clock::now();
        }
        if (!killed &&
            (index >= enough || std::chrono::steady_clock::now() - firstAcknowledgement > giveUp)) {
            kill(child, SIGKILL);
            killed = true;
        }
    }
    close(acknowledgements[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "lost the child";
        return -1;
    }
    EXPECT_TRUE(WIFSIGNALED(status)) << "child ended on its own with status " << status;
    if (!WIFSIGNALED(status)) {
        return -1;
    }
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    return lastAcknowledged;
}

} // namespace engine::test
