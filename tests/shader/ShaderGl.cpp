/*
 * Holds the hidden OpenGL context that the tests of a suite share, and wraps the GL queries they
 * check results with. The window is created before a suite's first test and destroyed after its
 * last, and each test first drains errors left by earlier ones. Builds and queries act on the
 * current context, so they rely on that set-up. The shader names found in a program feed the
 * source, log and status readers.
 */
#include "ShaderGl.h"

#include "CapturedCout.h"
#include "TestDisplay.h"

#include <GLFW/glfw3.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace shadertest {

GLFWwindow* GlContextTest::window = nullptr;

void GlContextTest::SetUpTestSuite() {
    window = tvtest::createHiddenContext(4, 6, GlProfile::core);
}

void GlContextTest::TearDownTestSuite() {
    if (window) {
        glfwDestroyWindow(window);
        window = nullptr;
    }
    // This shuts GLFW down for the whole process, so a later suite needs it initialised again
    // before it can create a window.
    glfwTerminate();
}

void GlContextTest::SetUp() {
    ASSERT_NE(window, nullptr) << "no 4.6 core context on display '" << tvtest::useTestDisplay() << "'";
    // Each case starts with a clean error state, so a raised error is its own.
    while (glGetError() != GL_NO_ERROR) {
    }
}

BuiltProgram buildCapturingOutput(const std::string& vertexPath, const std::string& fragmentPath) {
    // The capture must exist before the program, whose constructor does the printing.
    const tvtest::CapturedCout output;
    ShaderProgram program(vertexPath.c_str(), fragmentPath.c_str());
    return {program, output.text()};
}

std::string fixturePath(const std::string& name) {
    return std::string(TELLUVANE_SHADER_FIXTURES) + "/" + name;
}

std::string readFileText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Counts whole lines only: "a\nab\na" holds the line "a" twice, as "ab" does not match.
int countLines(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    int count = 0;
    for (std::string current; std::getline(lines, current);) {
        count += current == line ? 1 : 0;
    }
    return count;
}

GLuint attachedShader(GLuint program, GLenum stage) {
    GLint count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    std::vector<GLuint> shaders(static_cast<std::size_t>(count));
    glGetAttachedShaders(program, count, nullptr, shaders.data());
    for (const GLuint shader : shaders) {
        GLint type = 0;
        glGetShaderiv(shader, GL_SHADER_TYPE, &type);
        if (static_cast<GLenum>(type) == stage) {
            return shader;
        }
    }
    return 0;
}

namespace {

// Text that GL hands out after telling its length through a query.
template <typename GetLength, typename GetText>
std::string glText(GLuint object, GLenum lengthQuery, GetLength getLength, GetText getText) {
    GLint length = 0;
    getLength(object, lengthQuery, &length);
    // The queried length includes the terminating null, while written does not: source "abc" gives
    // 4, then 3, and the resize drops the extra character.
    std::string text(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    getText(object, length, &written, text.data());
    text.resize(static_cast<std::size_t>(written));
    return text;
}

} // namespace

std::string shaderSource(GLuint shader) {
    return glText(shader, GL_SHADER_SOURCE_LENGTH, glGetShaderiv, glGetShaderSource);
}

std::string shaderLog(GLuint shader) {
    return glText(shader, GL_INFO_LOG_LENGTH, glGetShaderiv, glGetShaderInfoLog);
}

std::string programLog(GLuint program) {
    return glText(program, GL_INFO_LOG_LENGTH, glGetProgramiv, glGetProgramInfoLog);
}

bool compiled(GLuint shader) {
    // A failed query leaves this value untouched, so an invalid name reads as not compiled.
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

bool linked(GLuint program) {
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

} // namespace shadertest
