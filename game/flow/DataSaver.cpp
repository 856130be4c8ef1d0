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

std::string DataSaver::KeepUnreadable(const std::string& key, const std::string& text, const char* why) {
    engine::Preferences& prefs = Prefs();
    std::string backup;
    for (int copy = 1;; ++copy) {
        backup = BackupKey(key, copy);
        if (!prefs.HasKey(backup)) {
            prefs.SetString(backup, text);
            break;
        }
        // Damage seen before (the same text read again) is kept once.
        if (prefs.GetString(backup) == text) {
            break;
        }
    }
    std::fprintf(stderr,
                 "cratefall: saved \"%s\" is unreadable (%s); kept it under \"%s\" and starting afresh\n",
                 key.c_str(), why, backup.c_str());
    return backup;
}

} // namespace game
