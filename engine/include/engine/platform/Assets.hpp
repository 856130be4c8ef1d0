#pragma once
// Where the game's assets and font are found.

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

/// Static service; the folder it answers is shared by the whole process. Root, SetRoot and Path look the
/// folder up lazily without a lock: call Root or SetRoot on the main thread before other threads use Path.
class Assets final {
public:
    /// The assets folder: $CRATEFALL_ASSETS, else next to the executable (assets/, then
    /// ../share/cratefall/assets), else the install folder chosen at build time, else the source tree
    /// the program was built from. Found once, on first use.
    static std::filesystem::path Root();
    /// Overrides the folder (tests, command line).
    static void SetRoot(std::filesystem::path root);
    /// Full path of an asset below the folder.
    static std::filesystem::path Path(const std::string& relative);
    /// The UI font file: $CRATEFALL_FONT, else the system font found at build time.
    static std::filesystem::path FontFile();
    /// Reads a whole text asset; throws std::runtime_error when it cannot be read.
    static std::string ReadText(const std::string& relative);
    /// Reads a whole file through SDL's file functions (which also reach an Android package's assets);
    /// std::nullopt when it cannot be opened or read. Safe from any thread.
    static std::optional<std::string> ReadFile(const std::filesystem::path& file);
};

} // namespace engine
