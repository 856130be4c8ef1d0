#pragma once
// A picture the first frame will draw, at the pixel size it will be drawn at: it can be made (or
// read from the disk cache) from the program's start, while the window opens.

#include <string>

namespace engine {

struct ArtAhead {
    std::string asset;
    int w = 0;
    int h = 0;
};

} // namespace engine
