#pragma once
// Writes and reads the game's records as XML text under preference keys.

#include "engine/core/Component.hpp"
#include "engine/core/Engine.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/store/RecordXml.hpp"
#include "game/flow/Prefs.hpp"
#include "game/flow/SavedData.hpp"

#include <cstdio>
#include <optional>
#include <string>

namespace game {

class DataSaver final : public engine::Component {
public:
    /// Singleton accessor.
    static DataSaver* Instance();
    static void SetInstance(DataSaver* saver);

    void OnStart() override;

    /// Stores the record text of `record` under `key`. A failure throws and leaves the stored text as it was.
    template <class Record> static void SaveClass(const Record& record, const std::string& key) {
        const std::string text = engine::WriteRecord(record);
        Prefs().SetString(key, text);
    }

    /// Reads a record from `key`: none when the key is absent or empty. A stored text that cannot be
    /// read as the record is kept under a backup key (KeepUnreadable, so it is never lost), one line goes to
    /// stderr, and none is answered, so the caller starts a fresh record instead of failing for ever.
    template <class Record> static std::optional<Record> LoadClass(const std::string& key) {
        engine::Preferences& prefs = Prefs();
        const std::string text = prefs.GetString(key);
        if (text.empty()) {
            return std::nullopt;
        }
        try {
            return engine::ReadRecord<Record>(text);
        } catch (const engine::RecordError& e) {
            KeepUnreadable(key, text, e.what());
            return std::nullopt;
        }
    }

    /// Key of the player's progress record.
    static constexpr const char* SAVEDDATA = "SavedData";
    /// The stored progress, or a fresh record (500 gold, first mission, no characters) when none is
    /// stored or it could not be read.
    static SavedData LoadProgress() { return LoadClass<SavedData>(SAVEDDATA).value_or(SavedData{}); }
    /// Stores the progress record.
    static void SaveProgress(const SavedData& data) { SaveClass(data, SAVEDDATA); }
    /// True when `id` is in the list of bought characters (duplicates and unknown ids do no harm).
    static bool IsBought(const SavedData& data, int32_t id) {
        for (const SavedCharacter& c : data.Characters) {
            if (c.id == id) {
                return true;
            }
        }
        return false;
    }

    /// The key under which the `copy`th unreadable text of `key` is kept: "<key>.unreadable", then
    /// "<key>.unreadable.2" and so on.
    static std::string BackupKey(const std::string& key, int copy = 1) {
        return copy <= 1 ? key + ".unreadable" : key + ".unreadable." + std::to_string(copy);
    }
    /// Keeps `text` under the first free backup key of `key`, unless a backup already holds that very
    /// text; an earlier backup of another text is never replaced. Writes one line to stderr and answers
    /// the backup key. Throws if the store cannot be written.
    static std::string KeepUnreadable(const std::string& key, const std::string& text, const char* why);
};

} // namespace game
