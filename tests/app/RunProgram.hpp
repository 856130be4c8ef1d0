#pragma once
// The real program run as a player would start it, for the tests that need a whole process.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace app::test {

struct Outcome {
    int status = -1; ///< the exit status, or -1 when it did not exit by itself
    std::string out;
    std::string err;
};

/// Runs the program with `arguments` on the data folder `dataDir`; what it prints goes through files
/// in `logDir`. `environment` goes before it ("env -u DISPLAY"); a minute bounds a run that would hang.
inline Outcome RunCratefall(const std::filesystem::path& dataDir, const std::string& arguments,
                            const std::filesystem::path& logDir, const std::string& environment = "") {
    const std::string cmd = environment + " timeout 60 " + CRATEFALL_BINARY + " " + arguments +
                            " --data-dir " + dataDir.string() + " 2>" + (logDir / "err.txt").string() + " >" +
                            (logDir / "out.txt").string();
    Outcome run;
    const int status = std::system(cmd.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream out(logDir / "out.txt");
    run.out.assign(std::istreambuf_iterator<char>(out), {});
    std::ifstream err(logDir / "err.txt");
    run.err.assign(std::istreambuf_iterator<char>(err), {});
    return run;
}

} // namespace app::test
