// Uniform setters, proven by reading the values back from the program: each sends its
// value to its own uniform only, and a name the program lacks changes nothing.
#include "CapturedCout.h"
#include "ShaderGl.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace shadertest;

namespace {

// The integer flag picks the GL getter and components sizes its buffer. GL writes as many values
// as the uniform's type has, so a count that is too small would let it write past the end.
struct UniformSlot {
    const char* name;
    bool integer;
    int components;
};

// Everything uniforms.frag declares.
const UniformSlot slots[] = {
    {"flag", true, 1},        {"flagAsInt", true, 1},   {"count", true, 1},           {"map", true, 1},
    {"scale", false, 1},      {"fromVector", false, 3}, {"fromComponents", false, 3}, {"tint", false, 4},
    {"transform", false, 16},
};

using Snapshot = std::map<std::string, std::vector<double>>;

// Reads every slot into doubles, which hold each 32-bit int and float exactly, so two snapshots
// can be compared with == and no tolerance.
Snapshot readUniforms(GLuint program) {
    Snapshot values;
    for (const UniformSlot& slot : slots) {
        const GLint location = glGetUniformLocation(program, slot.name);
        // A shader compiler may drop a uniform that does not affect the output, and its location
        // is then -1. The fixture must therefore use each one it declares.
        EXPECT_NE(location, -1) << slot.name << " is not active in the fixture";
        std::vector<double>& value = values[slot.name];
        if (slot.integer) {
            std::vector<GLint> read(static_cast<std::size_t>(slot.components));
            glGetUniformiv(program, location, read.data());
            value.assign(read.begin(), read.end());
        } else {
            std::vector<GLfloat> read(static_cast<std::size_t>(slot.components));
            glGetUniformfv(program, location, read.data());
            value.assign(read.begin(), read.end());
        }
    }
    return values;
}

// Builds a new program for each test, so values sent by one case cannot reach the next.
class ShaderProgramUniforms : public GlContextTest {
protected:
    ShaderProgram program;

    void SetUp() override {
        GlContextTest::SetUp();
        const BuiltProgram built =
            buildCapturingOutput(fixturePath("passthrough.vert"), fixturePath("uniforms.frag"));
        // Read, compile and link failures are all printed, so empty output is what shows that the
        // build worked.
        ASSERT_EQ(built.output, "");
        program = built.program;
        program.activate();
    }
};

// The uniform must be one of the slots and expected must hold as many values as its components, or
// the snapshots can never be equal.
struct SetterCase {
    const char* name;
    const char* uniform;
    std::function<void(const ShaderProgram&)> send;
    std::vector<double> expected;
};

// GoogleTest finds this overload through the argument's namespace and shows the case name in
// failures instead of raw bytes.
void PrintTo(const SetterCase& c, std::ostream* os) {
    *os << c.name;
}

class UniformSetters : public ShaderProgramUniforms, public ::testing::WithParamInterface<SetterCase> {};

// glm indexes the column first, so m[1][2] is 4 * 1 + 2 + 1 = 7. Transposed, that place would hold
// 10, and a read-back would begin 1, 5, 9, 13.
glm::mat4 countingMatrix() {
    glm::mat4 m(0.0f);
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            m[column][row] = static_cast<float>(4 * column + row + 1);
        }
    }
    return m;
}

// The fractions are sums of powers of two, so float and double agree on them: 0.625f reads back as
// exactly 0.625, while 0.1f would not equal 0.1.
const SetterCase setterCases[] = {
    // An int uniform keeps what was sent; a bool one would turn any non-zero into 1.
    {"BoolTrueSendsOne",
     "flagAsInt",
     [](const ShaderProgram& p) { p.setUniformBool("flagAsInt", true); },
     {1}},
    {"BoolFalseSendsZero",
     "flagAsInt",
     [](const ShaderProgram& p) {
         // An int uniform without an initialiser starts at 0, so the 5 is sent first to prove that
         // the zero comes from the bool setter.
         p.setUniformInt("flagAsInt", 5);
         p.setUniformBool("flagAsInt", false);
     },
     {0}},
    {"BoolIntoBoolUniform", "flag", [](const ShaderProgram& p) { p.setUniformBool("flag", true); }, {1}},
    {"Int", "count", [](const ShaderProgram& p) { p.setUniformInt("count", -7); }, {-7}},
    {"Sampler", "map", [](const ShaderProgram& p) { p.setUniformSampler("map", 3); }, {3}},
    {"Float", "scale", [](const ShaderProgram& p) { p.setUniformFloat("scale", 0.625f); }, {0.625}},
    {"Vec3FromVector",
     "fromVector",
     [](const ShaderProgram& p) { p.setUniformVec3("fromVector", glm::vec3(1.5f, -2.0f, 3.25f)); },
     {1.5, -2.0, 3.25}},
    // Must send exactly what the vector form sends.
    {"Vec3FromComponents",
     "fromComponents",
     [](const ShaderProgram& p) { p.setUniformVec3("fromComponents", 1.5f, -2.0f, 3.25f); },
     {1.5, -2.0, 3.25}},
    {"Vec4",
     "tint",
     [](const ShaderProgram& p) { p.setUniformVec4("tint", glm::vec4(0.125f, -0.5f, 2.0f, 8.0f)); },
     {0.125, -0.5, 2.0, 8.0}},
    // Read back in column-major order: 1 to 16 only if nothing was transposed.
    {"Mat4ColumnMajor",
     "transform",
     [](const ShaderProgram& p) { p.setUniformMat4("transform", countingMatrix()); },
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
};

// Takes a snapshot, replaces the one entry the case should change and compares the whole map. For
// Int, only "count" may become -7; a value that also changed another slot would fail the test.
TEST_P(UniformSetters, SendOneValueToTheNamedUniformOnly) {
    const SetterCase& c = GetParam();
    Snapshot expected = readUniforms(program.programId);
    expected[c.uniform] = c.expected;

    EXPECT_EQ(tvtest::captureCout([&] { c.send(program); }), "");
    // Checked before the second snapshot, whose own queries could raise errors.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(readUniforms(program.programId), expected);
}

// The case name becomes the end of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(ShaderProgram, UniformSetters, ::testing::ValuesIn(setterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// GL reports location -1 for an unknown name and ignores uniform calls on it without raising an
// error, so the error state must stay clear too.
TEST_F(ShaderProgramUniforms, AbsentNamesChangeNothingAndPrintNothing) {
    const Snapshot before = readUniforms(program.programId);

    const tvtest::CapturedCout output;
    // All values sent here are non-zero, so one landing on a uniform that still holds 0 would show
    // in the comparison.
    program.setUniformBool("absent", true);
    program.setUniformInt("absent", 9);
    program.setUniformSampler("absent", 4);
    program.setUniformFloat("absent", 2.5f);
    program.setUniformVec3("absent", glm::vec3(1.0f, 2.0f, 3.0f));
    program.setUniformVec3("absent", 4.0f, 5.0f, 6.0f);
    program.setUniformVec4("absent", glm::vec4(7.0f));
    program.setUniformMat4("absent", countingMatrix());
    EXPECT_EQ(output.text(), "");

    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(readUniforms(program.programId), before);
}

} // namespace
