// The glow's shape: the blur's four-read passes, 25 of them, give one bright texel
// the glow that nine-tap Gaussian passes give it, as wide each way and as bright.
#include "BlurKernels.h"
#include "ShaderFiles.h"
#include "TempDirectory.h"
#include "ViewerRig.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

namespace {

class GlowShapeOfOneTexel : public tvtest::ViewerRigSuite {
protected:
    static void SetUpTestSuite() { startRig(glm::vec3(0.0f, 0.0f, 3.0f)); }
};

TEST_F(GlowShapeOfOneTexel, IsTheNineTapGlowWithinAFewPerCentAndKeepsItsLight) {
    // The reference shares the blur's vertex shader, read by relative name.
    const tvtest::TempDirectory shaders("glow-shape");
    copyShaderFiles(shaders.path());
    const ShaderProgram reference = [&] {
        const tvtest::InWorkingDirectory inShaders(shaders.path());
        return buildBlurVariant(referenceBlurSource);
    }();
    const GlowShape shape = measureGlowShape(viewer().targets, viewer().rect, viewer().blurShader, reference);
    SCOPED_TRACE(::testing::Message()
                 << "sigma x, y: ours " << shape.ours.sigmaX << ", " << shape.ours.sigmaY << "; nine-tap "
                 << shape.reference.sigmaX << ", " << shape.reference.sigmaY);
    // A pass more or less, or weights of another spread, moves a width by 2 % or more.
    EXPECT_NEAR(shape.ours.sigmaX / shape.reference.sigmaX, 1.0, 0.01);
    EXPECT_NEAR(shape.ours.sigmaY / shape.reference.sigmaY, 1.0, 0.01);
    // Weights that do not sum to one would brighten or dim the glow on every pass.
    EXPECT_NEAR(shape.ours.light, 1.0, 0.01);
    EXPECT_NEAR(shape.reference.light, 1.0, 0.01);
    EXPECT_LT(shape.largestDifferenceOfPeak, 0.05);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

} // namespace
