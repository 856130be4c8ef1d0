#pragma once
// Work done aside from the main thread where the platform has threads, and in place where it has none
// (a browser build without shared memory): the same code runs on both.

#include <future>
#include <type_traits>
#include <utility>

namespace engine {

/// Static service; any thread may call it.
class Threads final {
public:
    /// Static service only.
    Threads() = delete;

    /// True when a thread can be started here (found out once, by starting one).
    static bool Available();

    /// Runs `work` on a thread of its own when there are threads, else at once in the caller; either way
    /// the answer (or the error) comes through the future.
    template <class F> static auto RunAside(F&& work) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
        using Result = std::invoke_result_t<std::decay_t<F>>;
        if (Available()) {
            return std::async(std::launch::async, std::forward<F>(work));
        }
        std::packaged_task<Result()> task(std::forward<F>(work));
        std::future<Result> answer = task.get_future();
        task();
        return answer;
    }
};

} // namespace engine
