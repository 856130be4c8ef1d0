#pragma once
// Writes and reads the game's records as XML text under preference keys.

#include "engine/core/Component.hpp"
#include "engine/core/Engine.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/store/RecordXml.hpp"
#include "game/flow/Prefs.hpp"
#include "game/flow/SavedData.hpp"

#include <cstdio>
#include <functional>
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
    /// SaveClass for a record the game can go on without: a failing store writes one line naming the key
    /// instead of throwing. Answers whether the record was stored.
    template <class Record> static bool TrySaveClass(const Record& record, const std::string& key) {
        return Prefs().TrySetString(key, engine::WriteRecord(record));
    }

    /// Reads a record from `key`: none when the key is absent. A stored value that cannot be read as the
    /// record (broken XML, another root, a number, bytes, empty text) is kept under a backup key
    /// (KeepValueAside, so it is never lost), one line goes to stderr, and none is answered, so the caller
    /// starts a fresh record instead of failing for ever. Throws only when the store cannot be read.
    template <class Record> static std::optional<Record> LoadClass(const std::string& key) {
        return Read<Record>(key, false);
    }

    /// Key of the player's progress record.
    static constexpr const char* SAVEDDATA = "SavedData";
    /// The stored progress, or a fresh record (500 gold, first mission, no characters) when none is
    /// stored or it could not be read.
    static SavedData LoadProgress() { return LoadClass<SavedData>(SAVEDDATA).value_or(SavedData{}); }
    /// Stores the progress record.
    static void SaveProgress(const SavedData& data) { SaveClass(data, SAVEDDATA); }
    /// Changes the stored progress in one transaction that no other instance of the game can come between
    /// (two instances on one data folder lose none of each other's gold). `change` is shown the stored
    /// record, or a fresh one when none can be read (its value is first kept aside as LoadClass keeps it),
    /// and answers whether to store it; a fresh record is always stored. Never throws: when the store
    /// cannot be read or written (or `change` throws) nothing changes, one line naming `unsaved` (what
    /// was not saved) goes to stderr, and the answer is false.
    static bool UpdateProgress(const std::string& unsaved, const std::function<bool(SavedData&)>& change);
    /// Stores a fresh progress record when none can be read; false (after one line) if the store refused.
    static bool EnsureProgress();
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
    /// Like KeepUnreadable for whatever `key` holds now (a number, bytes, text), copied unchanged.
    static std::string KeepValueAside(const std::string& key, const std::string& why);

private:
    /// LoadClass, where a value that cannot be kept aside throws when `mustKeep` (it is about to be
    /// replaced) and is otherwise reported and left as it is.
    template <class Record> static std::optional<Record> Read(const std::string& key, bool mustKeep) {
        engine::Preferences& prefs = Prefs();
        const engine::Preferences::Kind kind = prefs.KindOf(key);
        if (kind == engine::Preferences::Kind::Absent) {
            return std::nullopt;
        }
        const std::string text =
            kind == engine::Preferences::Kind::Text ? prefs.GetString(key) : std::string();
        std::string why;
        if (!text.empty()) {
            try {
                return engine::ReadRecord<Record>(text);
            } catch (const engine::RecordError& e) {
                why = e.what();
            }
        } else {
            why = NotRecordText(kind);
        }
        SetAside(key, why, mustKeep);
        return std::nullopt;
    }
    /// Why a value of this kind (empty text, a number, bytes) is no record text.
    static std::string NotRecordText(engine::Preferences::Kind kind);
    /// KeepValueAside; when it fails, rethrows if `mustKeep`, else reports the value left as it is.
    static void SetAside(const std::string& key, const std::string& why, bool mustKeep);
};

} // namespace game
