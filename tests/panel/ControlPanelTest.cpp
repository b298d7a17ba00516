// The slider panel laid out by the UI library itself, without a window or GL: its
// size on first use, and a saved layout taking precedence.
#include "ControlPanel.h"
#include "ScenePass.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

namespace {

const char* const title = "Planet Noise Scale";
const char* const sliderLabel = "Variable Name";

struct PanelLayout {
    ImVec2 size;
    float sliderWidth;
};

class ControlPanel : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr; // no imgui.ini: a first use
        io.DisplaySize = ImVec2(1200.0f, 850.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }

    void TearDown() override { ImGui::DestroyContext(); }

    // Lays the panel out as a frame does and measures it from inside its window.
    static PanelLayout layOut() {
        SceneState state;
        ImGui::NewFrame();
        drawControlPanel(state);
        ImGui::Begin(title); // the same window again, to read its geometry
        const PanelLayout layout{ImGui::GetWindowSize(), ImGui::CalcItemWidth()};
        ImGui::End();
        ImGui::EndFrame();
        return layout;
    }
};

TEST_F(ControlPanel, FirstUseShowsTheWholeTitleAndTheSliderWithItsLabel) {
    const PanelLayout layout = layOut();
    const ImGuiStyle& style = ImGui::GetStyle();

    // The title follows the collapse arrow, a frame-high button.
    const float titleNeeds = style.FramePadding.x + ImGui::GetFrameHeight() + style.ItemInnerSpacing.x +
                             ImGui::CalcTextSize(title).x + style.FramePadding.x;
    EXPECT_GE(layout.size.x, titleNeeds) << "the title is cut";

    const float rowNeeds = 2.0f * style.WindowPadding.x + layout.sliderWidth + style.ItemInnerSpacing.x +
                           ImGui::CalcTextSize(sliderLabel).x;
    EXPECT_GE(layout.size.x, rowNeeds) << "the slider's label is cut";
    // A range of 30 on a short slider jumps in steps too coarse to set.
    EXPECT_GE(layout.sliderWidth, 200.0f);

    // Title bar and one slider row, with the padding round it.
    EXPECT_GE(layout.size.y, 2.0f * ImGui::GetFrameHeight() + 2.0f * style.WindowPadding.y);
}

TEST_F(ControlPanel, ASavedLayoutWins) {
    const std::string saved = std::string("[Window][") + title + "]\nPos=200,150\nSize=240,90\nCollapsed=0\n";
    ImGui::LoadIniSettingsFromMemory(saved.c_str(), saved.size());
    const PanelLayout layout = layOut();
    EXPECT_EQ(layout.size.x, 240.0f);
    EXPECT_EQ(layout.size.y, 90.0f);
}

TEST_F(ControlPanel, TheFirstUseSizeIsNotForcedOnLaterFrames) {
    layOut();
    ImGui::SetWindowSize(title, ImVec2(500.0f, 120.0f)); // as a user's drag would
    const PanelLayout layout = layOut();
    EXPECT_EQ(layout.size.x, 500.0f);
    EXPECT_EQ(layout.size.y, 120.0f);
}

} // namespace
