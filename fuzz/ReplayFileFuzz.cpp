// libFuzzer target of the replay reader: any bytes are refused or read, never read out of bounds,
// and whatever is read writes back to a file that reads the same. An odd first byte feeds the rest
// to the whole file's reader; an even one feeds it to the body's parser directly, past the checksum
// that random mutations would almost never get through.

#include "game/replay/ReplayFile.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    game::ReplayData replay;
    std::string error;
    if (size == 0) {
        return 0;
    }
    const std::span<const uint8_t> rest(data + 1, size - 1);
    const bool whole = (data[0] & 1) != 0;
    if (!(whole ? game::ReplayFile::Decode(rest, replay, error)
                : game::ReplayFile::DecodeBody(rest, replay, error))) {
        if (error.empty() || error.find('\n') != std::string::npos) {
            std::abort(); // a refusal is one line
        }
        return 0;
    }
    // Compared as bytes: a NaN read back is the same bits, though not equal to itself.
    const std::vector<uint8_t> bytes = game::ReplayFile::Encode(replay);
    game::ReplayData again;
    if (!game::ReplayFile::Decode(bytes, again, error) || game::ReplayFile::Encode(again) != bytes) {
        std::abort();
    }
    return 0;
}
