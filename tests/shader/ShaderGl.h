// Shared ground for the shader tests: one hidden 4.6 core context per suite, programs
// built with their console output captured, and what the GL says about them afterwards.
#pragma once

#include "ShaderProgram.h"

#include <glad/gl.h>

#include <gtest/gtest.h>

#include <string>

struct GLFWwindow;

namespace shadertest {

constexpr const char* readFailureLine = "ERROR::SHADER::FILE_NOT_SUCESSFULLY_READ";

class GlContextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static GLFWwindow* window;
};

struct BuiltProgram {
    ShaderProgram program;
    std::string output; // what the constructor wrote to standard output
};

BuiltProgram buildCapturingOutput(const std::string& vertexPath, const std::string& fragmentPath);

std::string fixturePath(const std::string& name);
std::string readFileText(const std::string& path);
int countLines(const std::string& text, const std::string& line);

// The shader of the given stage that the program holds, or 0.
GLuint attachedShader(GLuint program, GLenum stage);
std::string shaderSource(GLuint shader);
std::string shaderLog(GLuint shader);
std::string programLog(GLuint program);
bool compiled(GLuint shader);
bool linked(GLuint program);

} // namespace shadertest
