/*
 * Runs the server under test either on a thread of this process or as a child process, and
 * supplies the database, scripted verifier and HTTP client around it. A test creates a database,
 * gives its URL to a server, then points a client at the port that server reports. Both server
 * constructors wait for startup: one polls the health endpoint, the other reads the child's first
 * output line. A server declared after its database is stopped before the schema and folder are
 * removed.
 */
#include "ServerHarness.hpp"

#include "SecretToken.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pqxx/pqxx>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace server::test {

Verdict FakeVerifier::Verify(std::string_view replay, const VerifyLimits& limits) const {
    // Counted before the text is looked at, so refused and held replays count too.
    ++calls;
    if (replay == "HOLD") {
        std::unique_lock lock(mutex);
        // Waiting gives up the mutex, so Release can take it. Once open is set it stays set, and
        // later holds return at once.
        released.wait_until(lock, limits.deadline, [&] { return open; });
        return Verdict::Refused("held");
    }
    if (replay == "LATE") {
        std::this_thread::sleep_until(limits.deadline);
        return Verdict::Refused(VerifyTimedOut);
    }
    if (replay == "STUCK") {
        std::unique_lock lock(mutex);
        // The deadline is ignored here; the ten-second cap ends the wait even if nobody calls
        // Release.
        released.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
        return Verdict::Refused("stuck");
    }
    if (!replay.starts_with("RUN")) {
        return Verdict::Refused("not a replay");
    }
    Verdict v;
    v.verified = true;
    std::istringstream in{std::string(replay.substr(3))};
    std::string field;
    // Splits on whitespace, then at the first '=': "level=2" gives "level" and "2". Unknown names
    // are skipped and absent ones keep the Verdict's defaults, but a known name with no number
    // makes the conversion throw.
    while (in >> field) {
        const size_t eq = field.find('=');
        const std::string name = field.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : field.substr(eq + 1);
        if (name == "score") {
            v.score = std::stoll(value);
        } else if (name == "level") {
            v.level = std::stoi(value);
        } else if (name == "character") {
            v.character = std::stoi(value);
        } else if (name == "seconds") {
            v.secondsPlayed = std::stod(value);
        }
    }
    return v;
}

void FakeVerifier::Release() {
    {
        // Changing the flag under the mutex keeps a waiter from missing the notification between
        // testing the flag and going to sleep.
        const std::scoped_lock lock(mutex);
        open = true;
    }
    released.notify_all();
}

std::string FakeRun(int64_t score, int level, int character, double seconds) {
    return "RUN score=" + std::to_string(score) + " level=" + std::to_string(level) +
           " character=" + std::to_string(character) + " seconds=" + std::to_string(seconds);
}

TestDatabase::TestDatabase(const std::string& kind) {
    folder = std::filesystem::temp_directory_path() / ("cratefall-server-test-" + SecretToken::NewId());
    std::filesystem::create_directories(folder);
    if (kind == "sqlite") {
        url = "sqlite:" + (folder / "store.db").string();
        return;
    }
    const char* base = std::getenv("CRATEFALL_TEST_POSTGRES");
    if (!base || !*base) {
        // Leaving url empty makes Available false, and the empty schema tells the destructor there
        // is nothing to drop.
        return;
    }
    schema = "t_" + SecretToken::NewId();
    pqxx::connection admin(base);
    // Each statement takes effect at once; an ordinary transaction would roll the new schema back
    // unless committed.
    pqxx::nontransaction tx(admin);
    tx.exec("CREATE SCHEMA " + schema); // our own random name, not outside input
    // A base without a query gets "?", one that already has parameters gets "&". The %3D is an
    // escaped "=", so every connection made with this URL looks up its tables in the new schema.
    url = std::string(base) + (std::string(base).find('?') == std::string::npos ? "?" : "&") +
          "options=-csearch_path%3D" + schema + "&application_name=" + schema;
}

TestDatabase::~TestDatabase() {
    if (!schema.empty()) {
        try {
            pqxx::connection admin(std::getenv("CRATEFALL_TEST_POSTGRES"));
            pqxx::nontransaction tx(admin);
            tx.exec("DROP SCHEMA " + schema + " CASCADE");
        } catch (const std::exception&) {
            // the database went away with the test run; nothing left to clean
        }
    }
    // The error_code overload reports failure without throwing, which matters in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void StoreTest::SetUp() {
    db = std::make_unique<TestDatabase>(GetParam());
    if (!db->Available()) {
        GTEST_SKIP()
            << "no PostgreSQL for this run: CRATEFALL_TEST_POSTGRES is not set (scripts/test sets it)";
    }
}

LiveServer::LiveServer(const std::string& url, const RunVerifier& verifier, ServerLimits limits,
                       ApiServer::WallClock now)
    : store(Store::Open(url)),
      api(std::make_unique<ApiServer>(*store, verifier, limits, false, std::move(now))) {
    // Port 0 lets the system pick a free one. Binding comes before the thread starts, so the port
    // is known to the probe below.
    port = api->Bind("127.0.0.1", 0);
    thread = std::thread([this] { api->Run(); });
    // Run may not have entered its loop yet; Stop before then would be lost.
    Api probe(port);
    // Any HTTP answer ends the loop, whatever its status. After 200 failed tries the constructor
    // returns anyway.
    for (int i = 0; i < 200 && !probe.Get("/v1/health"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

LiveServer::~LiveServer() {
    // Stop makes Run return so that the join can finish; both must happen before the members go,
    // since the thread uses api and api uses the store.
    api->Stop();
    thread.join();
}

namespace {
// Starts `args` with its standard output on a pipe (returned) and its standard error on `errFd`.
int Spawn(const std::vector<std::string>& args, int& outFd, int errFd) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return -1;
    }
    const int pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        if (errFd >= 0) {
            dup2(errFd, STDERR_FILENO);
        }
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        static std::string program = CRATEFALL_SERVER_BINARY;
        argv.push_back(program.data());
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and buffered output copied
        // from the parent.
        _exit(127);
    }
    // While the parent held this write end, reading the pipe would not reach end of file when the
    // child exits.
    close(pipeFds[1]);
    outFd = pipeFds[0];
    return pid;
}
} // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& args, const std::filesystem::path& errors,
                             const std::string& listen) {
    std::vector<std::string> full = args;
    full.insert(full.end(), {"--listen", listen});
    int out = -1;
    const int errFd = errors.empty() ? -1 : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid = Spawn(full, out, errFd);
    if (errFd >= 0) {
        close(errFd);
    }
    if (pid < 0) {
        return;
    }
    FILE* stream = fdopen(out, "r");
    char line[256] = {};
    // Blocks until the child prints a line or closes its output, so a child that dies early leaves
    // port at -1.
    if (stream && std::fgets(line, sizeof line, stream)) {
        const std::string text(line);
        const size_t colon = text.rfind(':');
        if (text.find("listening on") != std::string::npos && colon != std::string::npos) {
            port = std::atoi(text.c_str() + colon + 1);
        }
    }
    if (stream) {
        std::fclose(stream);
    }
}

ServerProcess::~ServerProcess() {
    Stop();
}

int ServerProcess::Stop() {
    // Makes a second call harmless, such as the destructor's after an explicit Stop; kill with pid
    // -1 would signal every process it may.
    if (pid <= 0) {
        return -1;
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    // Death by a signal is reported as 128 plus its number, so SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunProgram(const std::vector<std::string>& args, std::string& errors) {
    char name[] = "/tmp/cratefall-server-errXXXXXX";
    const int errFd = mkstemp(name);
    int out = -1;
    const int pid = Spawn(args, out, errFd);
    close(out);
    int status = 0;
    waitpid(pid, &status, 0);
    // The child shares this descriptor's file offset, which its writes moved to the end.
    lseek(errFd, 0, SEEK_SET);
    errors.clear();
    char buffer[512];
    for (ssize_t n; (n = read(errFd, buffer, sizeof buffer)) > 0;) {
        errors.append(buffer, static_cast<size_t>(n));
    }
    close(errFd);
    unlink(name);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Api::Api(int port) : port(port), client("127.0.0.1", port) {
    client.set_read_timeout(30);
    client.set_connection_timeout(5);
}

namespace {
httplib::Headers WithToken(const std::string& token, httplib::Headers headers = {}) {
    // An empty token sends no Authorization header at all, which is how tests make anonymous
    // requests.
    if (!token.empty()) {
        headers.emplace("Authorization", "Bearer " + token);
    }
    return headers;
}
} // namespace

httplib::Result Api::Get(const std::string& path, const std::string& token) {
    return client.Get(path, WithToken(token));
}

httplib::Result Api::Post(const std::string& path, const std::string& body, const std::string& token,
                          const httplib::Headers& extra) {
    return client.Post(path, WithToken(token, extra), body, "application/octet-stream");
}

httplib::Result Api::Put(const std::string& path, const std::string& token, const std::string& body) {
    return client.Put(path, WithToken(token), body, "application/json");
}

nlohmann::json Api::Register(const std::string& name) {
    const auto r = client.Post("/v1/accounts", nlohmann::json{{"name", name}}.dump(), "application/json");
    EXPECT_TRUE(r && r->status == 201) << (r ? r->body : "no answer");
    // With exceptions off, a body that is not JSON becomes a discarded value instead of throwing.
    return r ? nlohmann::json::parse(r->body, nullptr, false) : nlohmann::json();
}

httplib::Result Api::Submit(const std::string& token, const std::string& replay, const std::string& key) {
    return Post("/v1/runs", replay, token, {{"Idempotency-Key", key}});
}

nlohmann::json Api::Body(const httplib::Result& r) {
    EXPECT_TRUE(r) << "no answer";
    // EXPECT_TRUE records the failure but carries on, so this return is what keeps a missing
    // answer from being dereferenced.
    if (!r) {
        return {};
    }
    EXPECT_EQ(r->status, 200) << r->body;
    return nlohmann::json::parse(r->body, nullptr, false);
}

} // namespace server::test
