/*
 * Holds the build's list of shader names and copies by it; a file already in the folder makes
 * copy_file throw.
 */
#include "ShaderFiles.h"

const std::vector<std::string>& shaderFileNames() {
    static const std::vector<std::string> names = {TELLUVANE_SHADER_FILES};
    return names;
}

void copyShaderFiles(const std::filesystem::path& dir) {
    for (const auto& name : shaderFileNames()) {
        std::filesystem::copy_file(std::filesystem::path(TELLUVANE_SHADER_DIR) / name, dir / name);
    }
}
