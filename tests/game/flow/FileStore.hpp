#pragma once
// A preferences store on disk for the tests that need what only a file gives: another program holding
// its write lock, values of kinds the game never writes, and a second launch on the same data.

#include "engine/core/Engine.hpp"
#include "engine/store/Preferences.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace game::test {

/// A file of the running test's own (its name and the process id), in a folder removed with it.
inline std::filesystem::path StoreFile(const char* prefix) {
    const testing::TestInfo* const info = testing::UnitTest::GetInstance()->current_test_info();
    return std::filesystem::temp_directory_path() /
           (std::string(prefix) + info->test_suite_name() + "-" + info->name() + "-" +
            std::to_string(getpid())) /
           "preferences.db";
}

/// A headless engine at exactly 1/60 s a frame over the store in `file`.
inline engine::EngineDef FileStoreDef(const std::filesystem::path& file) {
    engine::EngineDef def;
    def.headless = true;
    def.fixedFrameTime = 1.0 / 60.0;
    def.preferences = engine::Preferences::OpenFile(file);
    // A short wait keeps the test quick; the game's own default is two seconds.
    def.preferences->SetBusyTimeout(std::chrono::milliseconds(20));
    return def;
}

/// A second program that holds the write lock of the database until it lets go.
class SecondProgram {
public:
    explicit SecondProgram(const std::filesystem::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &database), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(database,
                               "BEGIN IMMEDIATE; INSERT OR REPLACE INTO preferences VALUES ('x', 1)", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(database);
    }
    ~SecondProgram() { LetGo(); }
    SecondProgram(const SecondProgram&) = delete;
    SecondProgram& operator=(const SecondProgram&) = delete;
    void LetGo() {
        if (database != nullptr) {
            sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(database);
            database = nullptr;
        }
    }

private:
    sqlite3* database = nullptr;
};

} // namespace game::test
