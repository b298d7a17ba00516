// One linked GPU program built from a vertex-shader file and a fragment-shader file.
#pragma once

#include "GlApi.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <string>

// Failures never stop construction: they are printed as "ERROR::SHADER::..." lines
// and the program object exists all the same. Setters write into whichever program
// is current, so call activate() before a group of them.
class ShaderProgram {
public:
    GLuint programId = 0;

    ShaderProgram() = default;
    ShaderProgram(const char* vertexPath, const char* fragmentPath);

    void activate() const { glUseProgram(programId); }

    void setUniformBool(const std::string& name, bool value) const;
    void setUniformInt(const std::string& name, GLint value) const;
    void setUniformSampler(const std::string& name, GLint unit) const;
    void setUniformFloat(const std::string& name, float value) const;
    void setUniformVec2(const std::string& name, glm::vec2 value) const;
    void setUniformVec3(const std::string& name, glm::vec3 value) const;
    void setUniformVec3(const std::string& name, float x, float y, float z) const;
    void setUniformVec4(const std::string& name, glm::vec4 value) const;
    void setUniformMat4(const std::string& name, glm::mat4 value) const;

private:
    GLint location(const std::string& name) const { return glGetUniformLocation(programId, name.c_str()); }
};
