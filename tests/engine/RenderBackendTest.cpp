/*
 * Feeds GL renderer strings to RenderBackend::IsSoftwareGl and checks that the software
 * rasterisers are picked out.
 */
#include "engine/render/RenderBackend.hpp"

#include <gtest/gtest.h>

namespace engine::test {
namespace {

// What Mesa and the drivers call themselves in GL_RENDERER.
TEST(RenderBackendTest, SoftwareRasterisersAreToldFromGpus) {
    // The AMD row also contains "LLVM", so that word alone must not mark a renderer as software;
    // an empty name counts as a GPU.
    const std::pair<const char*, bool> table[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"Mali-G52", false},
        {"", false},
    };
    for (const auto& [name, software] : table) {
        EXPECT_EQ(RenderBackend::IsSoftwareGl(name), software) << name;
    }
}

} // namespace
} // namespace engine::test
