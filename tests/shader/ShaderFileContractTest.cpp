// The eight shipped shader files under the real driver: each pair builds silently, and
// what the linked program exposes fits what the viewer feeds and sends it.
#include "ShaderGl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>

using namespace shadertest;

namespace {

using TypeByName = std::map<std::string, GLenum>;
using TypeByLocation = std::map<GLint, GLenum>;

// Vertex inputs as the viewer's buffers lay them out. The rectangle feeds no normal.
const TypeByLocation sphereInputs = {{0, GL_FLOAT_VEC3}, {1, GL_FLOAT_VEC3}, {2, GL_FLOAT_VEC2}};
const TypeByLocation rectangleInputs = {{0, GL_FLOAT_VEC3}, {2, GL_FLOAT_VEC2}};

// What one shader pair must expose once linked. The three parts are held to differently: uniforms
// and inputs that the program keeps must appear here with the same type, though entries here may
// go unused, while the outputs must match exactly.
struct ProgramContract {
    const char* name;
    const char* vertexFile;
    const char* fragmentFile;
    // Points at one of the maps above, keyed by attribute location, so pairs drawn from the same
    // buffers share one layout.
    const TypeByLocation* inputs;
    TypeByName uniforms; // the uniforms the viewer sends, with the type it sends them as
    std::set<GLint> outputs;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ProgramContract; without it a failing case would print the struct's raw bytes.
void PrintTo(const ProgramContract& c, std::ostream* os) {
    *os << c.name;
}

const ProgramContract contracts[] = {
    {"SunShader",
     "SunVert.vert",
     "SunFrag.frag",
     &sphereInputs,
     {{"map0", GL_SAMPLER_2D},
      {"noiseScale", GL_FLOAT_VEC3},
      {"textureUsed", GL_BOOL},
      {"time", GL_FLOAT},
      {"prevTime", GL_FLOAT},
      {"projection", GL_FLOAT_MAT4},
      {"view", GL_FLOAT_MAT4},
      {"model", GL_FLOAT_MAT4},
      {"viewPos", GL_FLOAT_VEC3},
      {"materialShininess", GL_FLOAT}},
     {0, 1}},
    {"PlanetShader",
     "planetVert.vert",
     "planetFrag.frag",
     &sphereInputs,
     {{"map0", GL_SAMPLER_2D},
      {"lightAmbient", GL_FLOAT_VEC4},
      {"lightDiffuse", GL_FLOAT_VEC4},
      {"lightSpecular", GL_FLOAT_VEC4},
      {"materialAmbient", GL_FLOAT_VEC4},
      {"materialDiffuse", GL_FLOAT_VEC4},
      {"materialSpecular", GL_FLOAT_VEC4},
      {"baseRadius", GL_FLOAT},
      {"noisescale", GL_FLOAT},
      {"materialShininess", GL_FLOAT},
      {"projection", GL_FLOAT_MAT4},
      {"view", GL_FLOAT_MAT4},
      {"model", GL_FLOAT_MAT4},
      {"lightPos", GL_FLOAT_VEC4},
      {"center", GL_FLOAT_VEC3},
      {"viewPos", GL_FLOAT_VEC3}},
     {0, 1}},
    {"blurShader",
     "GaussianBlur.vert",
     "GaussianBlur.frag",
     &rectangleInputs,
     {{"image", GL_SAMPLER_2D},
      {"horizontal", GL_INT},
      {"tapSteps", GL_FLOAT_VEC4},
      {"tapWeights", GL_FLOAT_VEC2}},
     {0}},
    {"bloomFinal",
     "bloomFinal.vert",
     "bloomFinal.frag",
     &rectangleInputs,
     {{"scene", GL_SAMPLER_2D}, {"bloomBlur", GL_SAMPLER_2D}},
     {0}},
};

struct Resource {
    std::string name;
    GLenum type;
    GLint location;
};

// Lists what the linker kept active in one interface of the program: a count first, then a query
// per index. Uniforms, inputs and outputs all have both a type and a location, so one function
// serves the three.
std::vector<Resource> resources(GLuint program, GLenum interface) {
    GLint count = 0;
    glGetProgramInterfaceiv(program, interface, GL_ACTIVE_RESOURCES, &count);
    std::vector<Resource> found;
    for (GLint i = 0; i < count; ++i) {
        // The values come back in the order of this array: values[0] is the type, values[1] the
        // location.
        const GLenum properties[] = {GL_TYPE, GL_LOCATION};
        GLint values[2] = {};
        glGetProgramResourceiv(program, interface, static_cast<GLuint>(i), 2, properties, 2, nullptr, values);
        // Holds 255 characters and the terminator; GL cuts a longer name short, and it would then
        // match no contract entry.
        char name[256] = {};
        glGetProgramResourceName(program, interface, static_cast<GLuint>(i), sizeof name, nullptr, name);
        found.push_back({name, static_cast<GLenum>(values[0]), values[1]});
    }
    return found;
}

class ShaderFileContract : public GlContextTest, public ::testing::WithParamInterface<ProgramContract> {};

TEST_P(ShaderFileContract, BuildsSilentlyAndFitsWhatTheViewerSends) {
    const ProgramContract& c = GetParam();
    const std::string dir = TELLUVANE_SHADER_DIR;
    const BuiltProgram built = buildCapturingOutput(dir + "/" + c.vertexFile, dir + "/" + c.fragmentFile);
    const GLuint id = built.program.programId;
    // A compile or link message fails the test here without ending it, so the next check can still
    // show the program's log.
    EXPECT_EQ(built.output, "");
    ASSERT_TRUE(linked(id)) << programLog(id);

    // A file may leave a uniform out, but one it keeps has the type the viewer sends;
    // anything else would go unset.
    for (const Resource& uniform : resources(id, GL_UNIFORM)) {
        const auto expected = c.uniforms.find(uniform.name);
        if (expected == c.uniforms.end()) {
            ADD_FAILURE() << "uniform \"" << uniform.name << "\" is never sent";
            continue;
        }
        EXPECT_EQ(uniform.type, expected->second) << "uniform \"" << uniform.name << "\"";
    }

    for (const Resource& input : resources(id, GL_PROGRAM_INPUT)) {
        // Built-ins such as gl_VertexID are listed as inputs too, but no buffer feeds them and
        // they have no location.
        if (input.name.rfind("gl_", 0) == 0) {
            continue;
        }
        // Buffers are tied to locations, not names, so renaming an input passes while moving it
        // does not: a rectangle shader reading location 1 fails, as its map holds only 0 and 2.
        const auto expected = c.inputs->find(input.location);
        if (expected == c.inputs->end()) {
            ADD_FAILURE() << "input \"" << input.name << "\" at location " << input.location
                          << " is never fed";
            continue;
        }
        EXPECT_EQ(input.type, expected->second) << "input \"" << input.name << "\"";
    }

    std::set<GLint> outputs;
    for (const Resource& output : resources(id, GL_PROGRAM_OUTPUT)) {
        outputs.insert(output.location);
    }
    // Compares both ways: for a contract of {0, 1}, a program writing only 0 fails, and so does
    // one that adds 2.
    EXPECT_EQ(outputs, c.outputs);
}

// The contract's name becomes the test's suffix, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shipped, ShaderFileContract, ::testing::ValuesIn(contracts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
