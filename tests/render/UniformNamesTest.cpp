// Every uniform the viewer sets by name exists in the program it sets it on. The GL
// takes a name it does not know as location -1 and ignores the value without a
// word, so a misspelt name shows only as a picture that is subtly wrong.
#include "FlyCamera.h"
#include "ViewerRig.h"

#include <glad/gl.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

// Every lookup the viewer makes, through the loader's entry point, which the test
// wraps before the viewer is built.
PFNGLGETUNIFORMLOCATIONPROC realGetUniformLocation = nullptr;
std::set<std::pair<GLuint, std::string>> namesLookedUp;
std::set<std::pair<GLuint, std::string>> namesNotFound;

GLint GLAD_API_PTR recordingGetUniformLocation(GLuint program, const GLchar* name) {
    const GLint location = realGetUniformLocation(program, name);
    namesLookedUp.emplace(program, name);
    if (location == -1) {
        namesNotFound.emplace(program, name);
    }
    return location;
}

class UniformNames : public tvtest::ViewerRigSuite {
protected:
    static void SetUpTestSuite() {
        startRig(glm::vec3(0.0f, 0.0f, 3.0f), [] {
            realGetUniformLocation = glad_glGetUniformLocation;
            glad_glGetUniformLocation = recordingGetUniformLocation;
        });
    }

    static void TearDownTestSuite() {
        glad_glGetUniformLocation = realGetUniformLocation;
        ViewerRigSuite::TearDownTestSuite();
    }

    std::string programName(GLuint program) {
        const std::map<GLuint, std::string> names = {{viewer().SunShader.programId, "SunShader"},
                                                     {viewer().blurShader.programId, "blurShader"},
                                                     {viewer().PlanetShader.programId, "PlanetShader"},
                                                     {viewer().bloomFinal.programId, "bloomFinal"}};
        const auto found = names.find(program);
        return found == names.end() ? "program " + std::to_string(program) : found->second;
    }
};

TEST_F(UniformNames, EveryNameSetAtStartUpAndInFramesIsDeclaredAndUsed) {
    for (const double seconds : {0.0, 1.0, 2.0}) {
        ASSERT_TRUE(tvtest::runFrame(viewer(), camera, seconds));
    }
    ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    // The recorder did see the viewer at work: every program set something.
    std::set<GLuint> programs;
    for (const auto& [program, name] : namesLookedUp) {
        programs.insert(program);
    }
    EXPECT_EQ(programs.size(), 4u);

    for (const auto& [program, name] : namesNotFound) {
        ADD_FAILURE() << programName(program) << " has no active uniform \"" << name << "\"";
    }
}

} // namespace
