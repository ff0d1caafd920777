#include "platform/render/window.h"

#include <gtest/gtest.h>

#include <string>

namespace ink {
namespace {

struct DrawPathCase {
    const char* name;
    bool softwareRenderer;
    const char* description;
    bool ourRasteriser;
};

class DrawPathTest : public ::testing::TestWithParam<DrawPathCase> {};

TEST_P(DrawPathTest, CpuRasterisersAreToldFromGpus) {
    const DrawPathCase& c = GetParam();
    EXPECT_EQ(rasterisesOnTheCpu(c.softwareRenderer, c.description), c.ourRasteriser) << c.description;
}

INSTANTIATE_TEST_SUITE_P(
    Window, DrawPathTest,
    ::testing::Values(DrawPathCase{"sdl_software", true, "software", true},
                      DrawPathCase{"llvmpipe", false, "opengl: llvmpipe (LLVM 15.0.6, 256 bits)", true},
                      DrawPathCase{"softpipe", false, "opengl: softpipe", true},
                      DrawPathCase{"swrast_in_capitals", false, "opengles2: Mesa SWRAST", true},
                      DrawPathCase{"classic_swrast", false, "opengl: Software Rasterizer", true},
                      DrawPathCase{"intel_gpu", false, "opengl: Mesa Intel(R) UHD Graphics 620 (KBL GT2)",
                                   false},
                      DrawPathCase{"direct3d", false, "direct3d11", false},
                      DrawPathCase{"metal", false, "metal", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ink
