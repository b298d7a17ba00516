#include "ShaderProgram.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace {

// The driver writes at most this many characters of a log, its terminator included.
constexpr GLsizei infoLogSize = 512;

GLuint compileShader(GLenum type, const char* source, const char* failureMessage) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint success = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &success);
    if (!success) {
        char infoLog[infoLogSize] = {};
        glGetShaderInfoLog(shader, infoLogSize, nullptr, infoLog);
        std::cout << failureMessage << "\n" << infoLog << std::endl;
    }
    return shader;
}

// Inserting the file's buffer with << would swallow a read error (a directory, an
// I/O error part-way) and leave an empty or cut text that looks read. Iterating
// over the buffer lets the error surface as the stream failure it is.
void copyWhole(std::ifstream& file, std::stringstream& text) {
    std::copy(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>(),
              std::ostreambuf_iterator<char>(text));
}

} // namespace

ShaderProgram::ShaderProgram(const char* vertexPath, const char* fragmentPath) {
    std::string vertexCode;
    std::string fragmentCode;
    std::ifstream vShaderFile;
    std::ifstream fShaderFile;
    vShaderFile.exceptions(std::ifstream::failbit | std::ifstream::badbit);
    fShaderFile.exceptions(std::ifstream::failbit | std::ifstream::badbit);
    try {
        vShaderFile.open(vertexPath);
        fShaderFile.open(fragmentPath);
        std::stringstream vShaderStream;
        std::stringstream fShaderStream;
        copyWhole(vShaderFile, vShaderStream);
        copyWhole(fShaderFile, fShaderStream);
        vShaderFile.close();
        fShaderFile.close();
        vertexCode = vShaderStream.str();
        fragmentCode = fShaderStream.str();
    } catch (const std::ifstream::failure&) {
        // Both texts stay empty whichever file failed: the driver's compile and link
        // reports for the empty sources follow.
        std::cout << "ERROR::SHADER::FILE_NOT_SUCESSFULLY_READ" << std::endl;
    }

    const GLuint vertex =
        compileShader(GL_VERTEX_SHADER, vertexCode.c_str(), "ERROR::SHADER::VERTEX::COMPILATION_FAILED");
    const GLuint fragment = compileShader(GL_FRAGMENT_SHADER, fragmentCode.c_str(),
                                          "ERROR::SHADER::FRAGMENT::COMPILATION_FAILED");

    programId = glCreateProgram();
    glAttachShader(programId, vertex);
    glAttachShader(programId, fragment);
    glLinkProgram(programId);
    GLint success = 0;
    glGetProgramiv(programId, GL_LINK_STATUS, &success);
    if (!success) {
        char infoLog[infoLogSize] = {};
        glGetProgramInfoLog(programId, infoLogSize, nullptr, infoLog);
        std::cout << "ERROR::SHADER::PROGRAM::LINKING_FAILED\n" << infoLog << std::endl;
    }
    // Attached shaders live on inside the program; these only drop our names.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
}

void ShaderProgram::setUniformBool(const std::string& name, bool value) const {
    glUniform1i(location(name), value ? 1 : 0);
}

void ShaderProgram::setUniformInt(const std::string& name, GLint value) const {
    glUniform1i(location(name), value);
}

void ShaderProgram::setUniformSampler(const std::string& name, GLint unit) const {
    glUniform1i(location(name), unit);
}

void ShaderProgram::setUniformFloat(const std::string& name, float value) const {
    glUniform1f(location(name), value);
}

void ShaderProgram::setUniformVec3(const std::string& name, glm::vec3 value) const {
    glUniform3fv(location(name), 1, glm::value_ptr(value));
}

void ShaderProgram::setUniformVec3(const std::string& name, float x, float y, float z) const {
    setUniformVec3(name, glm::vec3(x, y, z));
}

void ShaderProgram::setUniformVec4(const std::string& name, glm::vec4 value) const {
    glUniform4fv(location(name), 1, glm::value_ptr(value));
}

void ShaderProgram::setUniformMat4(const std::string& name, glm::mat4 value) const {
    glUniformMatrix4fv(location(name), 1, GL_FALSE, glm::value_ptr(value));
}
