#pragma once
// A file the game reads from outside its own assets: the data folder, a path on the command line.

#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {

/// Static helpers only. Whoever can write the data folder can put a named pipe, a link to /dev/zero or a
/// folder where a settings file belongs; reading one of those would wait or fill memory for ever. Only a
/// regular file (also through links) of a bounded size is read. Safe from any thread.
class OutsideFile final {
public:
    OutsideFile() = delete;

    enum class Kind {
        Absent,  ///< nothing at the path: the file is optional
        Regular, ///< a regular file, read (Read) or fit to be opened (Inspect)
        Refused, ///< something else, or unreadable: `problem` says what
    };
    struct Contents {
        Kind kind = Kind::Absent;
        std::string text;    ///< the whole file, when read
        std::string problem; ///< why it was refused, e.g. "a named pipe, not a regular file"
    };

    /// What is at `file`, without opening it: for files another library opens (a database).
    static Contents Inspect(const std::filesystem::path& file);
    /// The whole of `file` when it is a regular file of at most `maxBytes`; never waits on a pipe or a
    /// device, and checks what it opened (not only what the name showed).
    static Contents Read(const std::filesystem::path& file, size_t maxBytes);
};

} // namespace engine
