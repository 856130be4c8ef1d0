#include "game/flow/DataSaver.hpp"

#include "engine/Singleton.hpp"

namespace game {

DataSaver* DataSaver::Instance() { return engine::Singleton<DataSaver>::Get(); }
void DataSaver::SetInstance(DataSaver* saver) { engine::Singleton<DataSaver>::Set(saver); }

void DataSaver::OnStart() { engine::Engine::Current().Scenes().KeepAcrossLoads(Object()); }

void DataSaver::KeepUnreadable(const std::string& key, const std::string& text, const char* why) {
    engine::Preferences& prefs = engine::Engine::Current().Prefs();
    const std::string backup = BackupKey(key);
    // An older unreadable copy stays where it is unless this one differs; the newest damage wins.
    if (prefs.GetString(backup) != text) {
        prefs.SetString(backup, text);
    }
    std::fprintf(stderr, "cratefall: saved \"%s\" is unreadable (%s); kept it under \"%s\" and starting afresh\n",
                 key.c_str(), why, backup.c_str());
}

} // namespace game
