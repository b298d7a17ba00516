#include "ShaderProgram.h"

#include <glm/gtc/type_ptr.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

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

// Reads the whole file into `text` with one read of its size, not byte by byte: a
// large file otherwise costs seconds. Inserting the buffer with << would swallow a
// read error (a directory, an I/O error part-way) and leave an empty or cut text
// that looks read; the stream's own read lets the error surface as the failure it
// is. Whatever the size did not cover (a file still growing, or no size to be had)
// is read in blocks after it.
void readWhole(std::ifstream& file, const char* path, std::string& text) {
    std::error_code noSize;
    const auto size = std::filesystem::file_size(path, noSize);
    std::string whole(noSize ? 0 : size, '\0');
    // End of file alone is not a failure here: a file that shrank is read as it is.
    const auto throwing = file.exceptions();
    file.exceptions(std::ifstream::badbit);
    file.read(whole.data(), static_cast<std::streamsize>(whole.size()));
    whole.resize(static_cast<std::size_t>(file.gcount()));
    char block[1 << 16];
    while (file.read(block, sizeof block) || file.gcount() > 0) {
        whole.append(block, static_cast<std::size_t>(file.gcount()));
    }
    file.clear(file.rdstate() & ~(std::ifstream::failbit | std::ifstream::eofbit));
    file.exceptions(throwing);
    text = std::move(whole);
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
        std::string vertexText;
        std::string fragmentText;
        readWhole(vShaderFile, vertexPath, vertexText);
        readWhole(fShaderFile, fragmentPath, fragmentText);
        vShaderFile.close();
        fShaderFile.close();
        vertexCode = std::move(vertexText);
        fragmentCode = std::move(fragmentText);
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

void ShaderProgram::setUniformVec2(const std::string& name, glm::vec2 value) const {
    glUniform2fv(location(name), 1, glm::value_ptr(value));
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
