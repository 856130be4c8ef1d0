#pragma once
// The replay file: a short fixed header, then the run zlib-compressed. Frame times and events are
// delta-coded first, so that the steady frames of a run compress to almost nothing. The layout is
// written out in docs/replay.md. Pure data in, bytes out: no engine objects.

#include "game/replay/ReplayData.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace game {

class ReplayFile final {
public:
    /// Static codec only.
    ReplayFile() = delete;

    /// The format this build writes, and the newest it reads.
    static constexpr uint16_t FormatVersion = 1;
    /// The largest file read (a run of hours is a few hundred kilobytes).
    static constexpr std::size_t MaxFileBytes = std::size_t{16} << 20;
    /// The largest run unpacked from a file.
    static constexpr std::size_t MaxBodyBytes = std::size_t{64} << 20;

    /// The run as file bytes.
    static std::vector<uint8_t> Encode(const ReplayData& replay);
    /// The run in `bytes`; false with one line in `error` for a file that is not a whole replay of a
    /// version this build reads. Never reads outside `bytes`.
    static bool Decode(std::span<const uint8_t> bytes, ReplayData& replay, std::string& error);

    /// The unpacked body alone, as Decode reads it after the header, inflating and checksum (the
    /// fuzzer reaches the body's parser this way).
    static bool DecodeBody(std::span<const uint8_t> body, ReplayData& replay, std::string& error);

    /// Reads and decodes a file; false with one line in `error`.
    static bool Load(const std::filesystem::path& file, ReplayData& replay, std::string& error);
    /// Writes a file atomically: a temporary file beside it, flushed to the disk, then renamed over
    /// it, so a crash leaves the old file or the new one, never half of one. False with `error`.
    static bool Save(const std::filesystem::path& file, const ReplayData& replay, std::string& error);
};

} // namespace game
