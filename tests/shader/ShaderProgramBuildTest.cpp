// Building a program from two files: read, compile and link failures on the console,
// the text each stage is actually compiled from, and the program that exists anyway.
#include "ShaderGl.h"

#include "Process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shadertest;

namespace {

// The loader reads logs through a 512-character buffer, terminator included.
constexpr std::size_t printedLogLength = 511;

std::string printedLog(const std::string& log) {
    return log.substr(0, printedLogLength);
}

class ShaderProgramFiles : public GlContextTest {
protected:
    std::string dir;

    void SetUp() override {
        GlContextTest::SetUp();
        dir = tvtest::makeTempDirectory("shader-test");
        std::ofstream(dir + "/empty.glsl").flush();
        std::filesystem::create_directory(dir + "/directory.glsl");
    }

    void TearDown() override { std::filesystem::remove_all(dir); }

    // Fixture names, plus stand-ins: "<missing>", "<empty>", "<directory>" (opens, but
    // reading fails) and "<read-error>" (opens, but every read fails with EIO).
    std::string pathOf(const std::string& source) const {
        if (source == "<missing>") {
            return dir + "/no-such-file.glsl";
        }
        if (source == "<empty>") {
            return dir + "/empty.glsl";
        }
        if (source == "<directory>") {
            return dir + "/directory.glsl";
        }
        if (source == "<read-error>") {
            return "/proc/self/mem"; // address 0 is never mapped
        }
        return fixturePath(source);
    }
};

// --- Failure reports -------------------------------------------------------------------

struct BuildCase {
    const char* name;
    const char* vertex;
    const char* fragment;
    bool readFails;
    // Unset where only the driver decides, as for text that is empty.
    std::optional<bool> vertexCompiles;
    std::optional<bool> fragmentCompiles;
    bool links;
};

void PrintTo(const BuildCase& c, std::ostream* os) {
    *os << c.name;
}

class ShaderProgramReports : public ShaderProgramFiles, public ::testing::WithParamInterface<BuildCase> {};

// A failed read leaves both texts empty whichever file failed, so neither file's text
// reaches the compiler; a program without any main() can never link.
const BuildCase buildCases[] = {
    {"ValidPair", "passthrough.vert", "solid.frag", false, true, true, true},
    {"MissingVertexFile", "<missing>", "solid.frag", true, {}, {}, false},
    {"MissingFragmentFile", "passthrough.vert", "<missing>", true, {}, {}, false},
    {"BothFilesMissing", "<missing>", "<missing>", true, {}, {}, false},
    {"VertexPathIsADirectory", "<directory>", "solid.frag", true, {}, {}, false},
    {"FragmentPathIsADirectory", "passthrough.vert", "<directory>", true, {}, {}, false},
    {"VertexFileReadError", "<read-error>", "solid.frag", true, {}, {}, false},
    {"FragmentFileReadError", "passthrough.vert", "<read-error>", true, {}, {}, false},
    {"EmptyVertexFile", "<empty>", "solid.frag", false, {}, true, false},
    {"EmptyFragmentFile", "passthrough.vert", "<empty>", false, true, {}, false},
    {"VertexCompileFailure", "syntax_error.vert", "solid.frag", false, false, true, false},
    {"FragmentCompileFailure", "passthrough.vert", "syntax_error.frag", false, true, false, false},
    {"BothCompileFailures", "syntax_error.vert", "syntax_error.frag", false, false, false, false},
    {"LinkFailure", "passthrough.vert", "unmatched_input.frag", false, true, true, false},
};

TEST_P(ShaderProgramReports, PrintsEachFailureWithItsOwnLogAndKeepsTheProgram) {
    const BuildCase& c = GetParam();
    const std::string vertexPath = pathOf(c.vertex);
    const std::string fragmentPath = pathOf(c.fragment);
    const BuiltProgram built = buildCapturingOutput(vertexPath, fragmentPath);
    const GLuint id = built.program.programId;

    ASSERT_NE(id, 0u);
    EXPECT_EQ(glIsProgram(id), GL_TRUE);
    EXPECT_EQ(linked(id), c.links);
    EXPECT_EQ(countLines(built.output, readFailureLine), c.readFails ? 1 : 0) << built.output;

    // Both shaders stay attached after the loader dropped its names, so the GL still
    // tells which text each stage was compiled from and what it said about it.
    const GLuint vertex = attachedShader(id, GL_VERTEX_SHADER);
    const GLuint fragment = attachedShader(id, GL_FRAGMENT_SHADER);
    ASSERT_NE(vertex, 0u);
    ASSERT_NE(fragment, 0u);
    EXPECT_EQ(shaderSource(vertex), c.readFails ? "" : readFileText(vertexPath));
    EXPECT_EQ(shaderSource(fragment), c.readFails ? "" : readFileText(fragmentPath));
    if (c.vertexCompiles) {
        EXPECT_EQ(compiled(vertex), *c.vertexCompiles) << shaderLog(vertex);
    }
    if (c.fragmentCompiles) {
        EXPECT_EQ(compiled(fragment), *c.fragmentCompiles) << shaderLog(fragment);
    }

    // Flagged for deletion: they go with the program instead of leaking.
    for (const GLuint shader : {vertex, fragment}) {
        GLint deleted = GL_FALSE;
        glGetShaderiv(shader, GL_DELETE_STATUS, &deleted);
        EXPECT_EQ(deleted, GL_TRUE);
    }

    // Every failure the GL records is on the console, in build order, with its own log.
    std::string expected = c.readFails ? std::string(readFailureLine) + "\n" : "";
    if (!compiled(vertex)) {
        expected += "ERROR::SHADER::VERTEX::COMPILATION_FAILED\n" + printedLog(shaderLog(vertex)) + "\n";
    }
    if (!compiled(fragment)) {
        expected += "ERROR::SHADER::FRAGMENT::COMPILATION_FAILED\n" + printedLog(shaderLog(fragment)) + "\n";
    }
    if (!linked(id)) {
        expected += "ERROR::SHADER::PROGRAM::LINKING_FAILED\n" + printedLog(programLog(id)) + "\n";
    }
    EXPECT_EQ(built.output, expected);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Build, ShaderProgramReports, ::testing::ValuesIn(buildCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShaderProgramFiles, LogLongerThan511CharactersIsCut) {
    const BuiltProgram built =
        buildCapturingOutput(fixturePath("many_errors.vert"), fixturePath("solid.frag"));
    const GLuint vertex = attachedShader(built.program.programId, GL_VERTEX_SHADER);
    const std::string fullLog = shaderLog(vertex);
    ASSERT_GT(fullLog.size(), 2 * printedLogLength) << "the fixture no longer makes a long log";

    const std::string header = "ERROR::SHADER::VERTEX::COMPILATION_FAILED\n";
    const std::string next = "\nERROR::SHADER::PROGRAM::LINKING_FAILED\n";
    ASSERT_EQ(built.output.rfind(header, 0), 0u) << built.output;
    const std::size_t end = built.output.find(next);
    ASSERT_NE(end, std::string::npos) << built.output;
    EXPECT_EQ(built.output.substr(header.size(), end - header.size()), fullLog.substr(0, printedLogLength));
}

// --- Which files are opened ------------------------------------------------------------

struct OpenCase {
    const char* name;
    const char* vertex;
    bool fragmentOpened;
};

void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

class FragmentFileOpening : public ShaderProgramFiles, public ::testing::WithParamInterface<OpenCase> {};

// The fragment path is a FIFO. Opening it for reading blocks until a writer comes, so
// a watcher plays the writer as soon as a reader waits: a loader that opens the file
// is caught, not hung. The valid-vertex case shows that the watcher does see an open.
TEST_P(FragmentFileOpening, OnlyAfterTheVertexFileOpened) {
    const OpenCase& c = GetParam();
    const std::string fifo = dir + "/fragment.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    std::atomic<bool> built{false};
    std::atomic<bool> opened{false};
    std::thread watcher([&] {
        while (!built) {
            // Without a reader this fails at once (ENXIO) instead of waiting.
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const BuiltProgram result = buildCapturingOutput(pathOf(c.vertex), fifo);
    built = true;
    watcher.join();

    EXPECT_EQ(opened.load(), c.fragmentOpened);
    EXPECT_EQ(countLines(result.output, readFailureLine), c.fragmentOpened ? 0 : 1) << result.output;
}

const OpenCase openCases[] = {
    {"VertexFileMissing", "<missing>", false},
    {"VertexFileValid", "passthrough.vert", true},
};

INSTANTIATE_TEST_SUITE_P(Build, FragmentFileOpening, ::testing::ValuesIn(openCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
