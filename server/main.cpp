// cratefall-server: the shared leaderboard. Every score it records comes from playing the run's
// replay back, never from a number the client sent.

#include "ApiServer.hpp"
#include "CheckForks.hpp"
#include "ChildVerifier.hpp"
#include "PlaybackCheck.hpp"
#include "ServerOptions.hpp"
#include "Store.hpp"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <string_view>
#include <thread>

int main(int argc, char** argv) {
    // The server's program plays one replay back in this mode (see PlaybackCheck)...
    if (argc >= 2 && std::string_view(argv[1]) == "--verify-one") {
        return server::PlaybackCheck::ServeOne(argc >= 3 ? argv[2] : nullptr, argc == 4 ? argv[3] : nullptr);
    }
    // ... and in this one to fork a copy of itself for each replay (see CheckForks).
    if (argc == 2 && std::string_view(argv[1]) == "--verify-forks") {
        return server::CheckForks::Serve();
    }
    std::string error;
    const auto options = server::ServerOptions::Parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "cratefall-server: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(server::ServerOptions::Usage(), stdout);
        return 0;
    }

    // SIGTERM and SIGINT are taken by one thread that stops the server cleanly; block them before any
    // other thread starts so that none of those gets them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<server::Store> store;
    try {
        store = server::Store::Open(options->database);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cratefall-server: cannot open the database: %s\n", e.what());
        return 1;
    }
    const server::ChildVerifier verifier(server::ChildVerifier::OwnProgram(),
                                         options->limits.verifyMemoryBytes);
    server::ApiServer api(*store, verifier, options->limits, options->behindProxy);
    api.AllowOrigin(options->allowOrigin);
    const int port = api.Bind(options->host, options->port);
    if (port < 0) {
        std::fprintf(stderr, "cratefall-server: cannot listen on %s:%d\n", options->host.c_str(),
                     options->port);
        return 1;
    }
    std::printf("cratefall-server: listening on %s:%d\n", options->host.c_str(), port);
    std::fflush(stdout);

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        api.Stop();
    });
    const bool served = api.Run();
    // Run also returns when listening failed; wake the stopper so it can be joined.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return served ? 0 : 1;
}
