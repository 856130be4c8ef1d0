/*
 * Keeps copies of unreadable saved values under backup keys and runs changes to the progress
 * record as transactions. KeepUnreadable and KeepValueAside share one search for a backup key but
 * start from different things: a text already read, or the stored value itself. EnsureProgress
 * falls back on UpdateProgress, which reads, changes and writes the record in one transaction and
 * turns exceptions into a false result.
 */
#include "game/flow/DataSaver.hpp"

#include "engine/core/Singleton.hpp"
#include "game/flow/Prefs.hpp"

namespace game {

DataSaver* DataSaver::Instance() {
    return engine::Singleton<DataSaver>::Get();
}
void DataSaver::SetInstance(DataSaver* saver) {
    engine::Singleton<DataSaver>::Set(saver);
}

void DataSaver::OnStart() {
    KeepAcrossLoads();
}

namespace {

// Keeps the stored value under the first free backup key of `key`, unless a backup already holds that
// very value; store(backup) writes it. Answers the backup key.
std::string Backup(const std::string& key, const std::function<bool(const std::string&)>& same,
                   const std::function<void(const std::string&)>& store) {
    engine::Preferences& prefs = Prefs();
    // Copy numbers are tried from 1 until one is free or holds the same value. With 1 and 2 taken
    // by other values, new damage lands in 3; meeting it again stops at 3 and stores nothing.
    for (int copy = 1;; ++copy) {
        std::string backup = DataSaver::BackupKey(key, copy);
        if (!prefs.HasKey(backup)) {
            store(backup);
            return backup;
        }
        // Damage seen before (the same value read again) is kept once.
        if (same(backup)) {
            return backup;
        }
    }
}

void ReportKept(const std::string& key, const std::string& why, const std::string& backup) {
    std::fprintf(stderr,
                 "cratefall: saved \"%s\" is unreadable (%s); kept it under \"%s\" and starting afresh\n",
                 key.c_str(), why.c_str(), backup.c_str());
}

} // namespace

std::string DataSaver::KeepUnreadable(const std::string& key, const std::string& text, const char* why) {
    engine::Preferences& prefs = Prefs();
    const std::string backup = Backup(
        key, [&](const std::string& b) { return prefs.GetString(b) == text; },
        [&](const std::string& b) { prefs.SetString(b, text); });
    ReportKept(key, why, backup);
    return backup;
}

std::string DataSaver::KeepValueAside(const std::string& key, const std::string& why) {
    engine::Preferences& prefs = Prefs();
    // Compared and copied key to key, so a number or other non-text value is kept without passing
    // through a string.
    const std::string backup = Backup(
        key, [&](const std::string& b) { return prefs.SameValue(key, b); },
        [&](const std::string& b) { prefs.CopyValue(key, b); });
    ReportKept(key, why, backup);
    return backup;
}

std::string DataSaver::NotRecordText(engine::Preferences::Kind kind) {
    switch (kind) {
    case engine::Preferences::Kind::Integer:
        return "a number, not record text";
    case engine::Preferences::Kind::Other:
        return "not text";
    default:
        return "empty text";
    }
}

void DataSaver::SetAside(const std::string& key, const std::string& why, bool mustKeep) {
    try {
        KeepValueAside(key, why);
    } catch (const std::runtime_error& e) {
        // With mustKeep the failure reaches the caller, which can then stop before overwriting the
        // only copy. Otherwise it is just reported.
        if (mustKeep) {
            throw;
        }
        std::fprintf(
            stderr,
            "cratefall: saved \"%s\" is unreadable (%s) and could not be kept aside (%s); left as it is\n",
            key.c_str(), why.c_str(), e.what());
    }
}

bool DataSaver::EnsureProgress() {
    // Nearly every start finds a good record, and a read needs no write lock.
    try {
        const std::string text = Prefs().GetString(SAVEDDATA);
        if (!text.empty()) {
            (void)engine::ReadRecord<SavedData>(text);
            return true;
        }
    } catch (const std::exception&) {
        // unreadable: the change below keeps it aside and stores a fresh record
    }
    // The change asks for no write, so one happens only if the transaction finds no stored record;
    // a good one saved since the read above stays as it is.
    return UpdateProgress("a new progress record", [](SavedData&) { return false; });
}

bool DataSaver::UpdateProgress(const std::string& unsaved, const std::function<bool(SavedData&)>& change) {
    engine::Preferences& prefs = Prefs();
    try {
        prefs.Transaction([&] {
            std::optional<SavedData> stored = Read<SavedData>(SAVEDDATA, true);
            SavedData data = stored.value_or(SavedData{});
            // change comes first so that it runs even when nothing was stored; with the operands
            // swapped, || would skip it. A missing record is written even if change returns false.
            if (change(data) || !stored) {
                SaveClass(data, SAVEDDATA);
            }
        });
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cratefall: %s; the game goes on without saving %s\n", e.what(),
                     unsaved.c_str());
        return false;
    }
}

} // namespace game
