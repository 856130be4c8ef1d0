/*
 * Passes the ad code's delayed jobs to one worker shared by all callers, built by whichever of
 * these calls comes first and kept until the program ends.
 */
#include "sdk/adkit/AdWorker.hpp"

#include "sdk/common/WorkerThread.hpp"

namespace sdk::adkit {

namespace {
common::WorkerThread& TheWorker() {
    static common::WorkerThread worker;
    return worker;
}
} // namespace

void AdWorker::After(double seconds, std::function<void()> job) {
    TheWorker().After(seconds, std::move(job));
}

void AdWorker::WaitIdle() {
    TheWorker().WaitIdle();
}

void AdWorker::Shutdown() {
    TheWorker().Shutdown();
}

int AdWorker::Waiting() {
    return TheWorker().Waiting();
}

} // namespace sdk::adkit
