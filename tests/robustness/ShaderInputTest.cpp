// Bad shader files of every kind: the viewer reports them, keeps drawing and
// closes normally on Escape.
#include "ShaderFiles.h"
#include "TextFiles.h"
#include "ViewerSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using tvtest::countOf;
using tvtest::writeFile;

// One way of spoiling the shader directory, with the messages the viewer must then print. The name
// becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores only.
struct BadInput {
    std::string name;
    std::function<void(const fs::path& dir)> spoil;
    std::vector<std::pair<std::string, std::size_t>> expectedLines; // text, how many times at least
    // Takes effect only when the tests run as root; any other user is already bound by file
    // permissions.
    bool asOtherUser = false;
    // A file missing here would be found beside the build tree's viewer.
    bool bareExecutable = false;
};

// GoogleTest finds this operator through the type's namespace and prints the name in its messages
// instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const BadInput& input) {
    return out << input.name;
}

// These texts are searched for in the viewer's output letter by letter, so their spelling has to
// follow the viewer's.
const std::string readFailure = "ERROR::SHADER::FILE_NOT_SUCESSFULLY_READ";
const std::string vertexFailure = "ERROR::SHADER::VERTEX::COMPILATION_FAILED";
const std::string fragmentFailure = "ERROR::SHADER::FRAGMENT::COMPILATION_FAILED";
const std::string linkFailure = "ERROR::SHADER::PROGRAM::LINKING_FAILED";

std::string garbageWithNuls() {
    std::string bytes;
    for (int i = 0; i < 4096; ++i) {
        // 131 is odd, so each run of 256 steps gives every byte value once, and 4096 bytes hold
        // each value 16 times before the next edit.
        bytes.push_back(static_cast<char>((i * 131 + 7) % 256));
    }
    // Places a NUL early on; the formula gives 37 at this index.
    bytes[10] = '\0';
    // The bytes are appended as a std::string, by length, so the NULs inside do not cut the text
    // short.
    return "#version 460 core\nvoid main() { \xff\xfe" + bytes;
}

// Built after the message constants because objects in one source file are initialised in the
// order they are defined; moved above them, it would copy strings that do not exist yet.
const std::vector<BadInput> badInputs = {
    {"MissingFile",
     [](const fs::path& dir) { fs::remove(dir / "SunFrag.frag"); },
     {{readFailure, 1}},
     false,
     true},
    {"EmptyFile",
     [](const fs::path& dir) { writeFile(dir / "planetFrag.frag", ""); },
     {{fragmentFailure, 1}}},
    {"DirectoryInsteadOfFile",
     [](const fs::path& dir) {
         // A directory cannot be created while a file holds the same name, so the file goes first.
         fs::remove(dir / "GaussianBlur.frag");
         fs::create_directory(dir / "GaussianBlur.frag");
     },
     {{readFailure, 1}}},
    {"UnreadableFile",
     [](const fs::path& dir) {
         // The other user must still be able to enter the directory and read the remaining
         // shaders, so that the one locked file is the only obstacle.
         fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
         fs::permissions(dir / "bloomFinal.frag", fs::perms::none);
     },
     {{readFailure, 1}},
     true},
    {"BinaryGarbageWithNulBytes",
     [](const fs::path& dir) { writeFile(dir / "SunVert.vert", garbageWithNuls()); },
     {{vertexFailure, 1}}},
    {"TwentyMegabyteFile",
     [](const fs::path& dir) {
         std::string huge;
         huge.reserve(20u << 20);
         // 20u << 20 is 20,971,520 bytes; the loop stops at the first whole phrase that reaches
         // it, four bytes over.
         while (huge.size() < (20u << 20)) {
             huge += "not a shader at all; ";
         }
         writeFile(dir / "planetVert.vert", huge);
     },
     {{vertexFailure, 1}}},
    {"CompileErrorInEveryProgram",
     [](const fs::path& dir) {
         // All the shader files are broken, so the four programs fail in both stages and again at
         // linking, which gives the counts of four.
         for (const auto& name : shaderFileNames()) {
             writeFile(dir / name, "#version 460 core\nvoid main() { this is not glsl }\n");
         }
     },
     {{vertexFailure, 4}, {fragmentFailure, 4}, {linkFailure, 4}}},
};

class BadShaderInput : public testing::TestWithParam<BadInput> {};

TEST_P(BadShaderInput, IsReportedAndTheViewerRunsOnUntilEscape) {
    const BadInput& input = GetParam();
    tvtest::ViewerOptions options;
    options.prepare = [&](const std::string& dir) { input.spoil(dir); };
    if (input.bareExecutable) {
        options.executable = TELLUVANE_BARE_EXECUTABLE;
    }
    // Permission bits do not stop root, so the unreadable file would be read and the case would
    // prove nothing.
    if (input.asOtherUser && geteuid() == 0) {
        // Root reads any file; run the viewer as nobody so that permissions apply.
        options.launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    tvtest::ViewerSession viewer(options);
    // The captured output goes into the failure message, since a viewer that never started leaves
    // no other trace.
    ASSERT_TRUE(viewer.waitUntilRunning()) << viewer.process().output() << viewer.process().errorOutput();
    // A few more frames with whatever programs were built.
    viewer.requireFrames(5);

    const auto status = viewer.quit();
    // An empty status means there is no exit code to compare, so the test stops before
    // dereferencing it.
    ASSERT_TRUE(status.has_value()) << "the viewer did not close on Escape";
    EXPECT_EQ(*status, 0) << viewer.process().errorOutput();
    const std::string output = viewer.process().output();
    for (const auto& [line, times] : input.expectedLines) {
        // The counts are lower bounds, so further reports of the same kind are accepted. Cutting
        // the output at 4000 characters keeps a failure readable.
        EXPECT_GE(countOf(output, line), times) << line << "\n" << output.substr(0, 4000);
    }
    // Start-up still gets through the targets, whatever the shaders did.
    EXPECT_NE(output.find("Ping-pong[1 framebuffer complete"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadShaderInput, testing::ValuesIn(badInputs),
                         [](const auto& info) { return info.param.name; });

} // namespace
