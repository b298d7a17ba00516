// The slider panel at other pixel densities, laid out by the UI library itself
// without a window or GL: its size and text follow the scale, and a layout saved at
// one scale opens at another where it was on the screen, wholly on the display.
#include "ControlPanel.h"
#include "ScenePass.h"
#include "UiScale.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

const char* const title = "Planet Noise Scale";
const char* const sliderLabel = "Variable Name";

struct Rect {
    ImVec2 pos;
    ImVec2 size;
};

class PanelScale : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        recordLayoutScale();
        appliedUiScale = UiScale{};
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DeltaTime = 1.0f / 60.0f;
        setDisplay(ImVec2(1200.0f, 850.0f));
        buildFont();
    }

    void TearDown() override {
        ImGui::DestroyContext();
        appliedUiScale = UiScale{};
    }

    static void setDisplay(ImVec2 size) { ImGui::GetIO().DisplaySize = size; }

    // What the renderer backend does when it makes its font texture.
    static void buildFont() {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }

    // As a frame does it: the scale first, outside the frame, then the font it built.
    static void applyScale(const UiScale& scale) {
        applyUiScale(scale);
        buildFont();
    }

    static Rect layOut() {
        SceneState state;
        ImGui::NewFrame();
        drawControlPanel(state);
        ImGui::Begin(title); // the same window again, to read its geometry
        const Rect panel{ImGui::GetWindowPos(), ImGui::GetWindowSize()};
        ImGui::End();
        ImGui::EndFrame();
        return panel;
    }

    static void load(const std::string& ini) { ImGui::LoadIniSettingsFromMemory(ini.c_str(), ini.size()); }
};

struct Density {
    const char* where;
    UiScale scale;
};

std::ostream& operator<<(std::ostream& out, const Density& density) {
    return out << density.where;
}

class PanelAtDensity : public PanelScale, public ::testing::WithParamInterface<Density> {};

TEST_P(PanelAtDensity, FirstUseIsThePlainPanelScaledWithItsTitleAndLabelWhole) {
    const UiScale scale = GetParam().scale;
    const float units = scale.units();
    setDisplay(ImVec2(1200.0f * units, 850.0f * units)); // the window, scaled as the desktop is
    applyScale(scale);
    const Rect panel = layOut();

    EXPECT_FLOAT_EQ(panel.pos.x, controlPanelX * units);
    EXPECT_FLOAT_EQ(panel.pos.y, controlPanelY * units);
    EXPECT_FLOAT_EQ(panel.size.x, controlPanelWidth * units);
    EXPECT_FLOAT_EQ(panel.size.y, controlPanelHeight * units);

    // The glyphs are rasterised at the framebuffer's density and drawn at the size
    // that gives: 13 pixels on a plain screen, whole pixels on a denser one.
    const float fontPixels = ImGui::GetIO().Fonts->Fonts[0]->FontSize;
    EXPECT_FLOAT_EQ(fontPixels, std::round(13.0f * scale.content));
    ImGui::NewFrame();
    EXPECT_NEAR(ImGui::GetFontSize() * scale.framebuffer, 13.0f * scale.content, 0.5f);

    // As at the plain scale: the title after the collapse arrow, the slider with its
    // label beside it, a title bar and a row high.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float titleNeeds = style.FramePadding.x + ImGui::GetFrameHeight() + style.ItemInnerSpacing.x +
                             ImGui::CalcTextSize(title).x + style.FramePadding.x;
    EXPECT_GE(panel.size.x, titleNeeds) << "the title is cut";
    const float sliderWidth = panel.size.x * 0.65f;
    EXPECT_GE(panel.size.x, 2.0f * style.WindowPadding.x + sliderWidth + style.ItemInnerSpacing.x +
                                ImGui::CalcTextSize(sliderLabel).x)
        << "the slider's label is cut";
    EXPECT_GE(panel.size.y, 2.0f * ImGui::GetFrameHeight() + 2.0f * style.WindowPadding.y);
    ImGui::EndFrame();
}

INSTANTIATE_TEST_SUITE_P(Screens, PanelAtDensity,
                         ::testing::Values(Density{"plain", {1.0f, 1.0f}},
                                           Density{"Windows_at_125_percent", {1.25f, 1.0f}},
                                           Density{"Xft_dpi_144", {1.5f, 1.0f}},
                                           Density{"Xft_dpi_192", {2.0f, 1.0f}},
                                           Density{"phone_browser", {3.0f, 1.0f}},
                                           Density{"Wayland_output_at_scale_2", {2.0f, 2.0f}}),
                         [](const ::testing::TestParamInfo<Density>& info) { return info.param.where; });

// A phone held upright: 390 CSS pixels wide at density 3, narrower than the panel's
// plain place and width.
TEST_F(PanelScale, FirstUseOnANarrowScreenIsWhollyOnIt) {
    setDisplay(ImVec2(1170.0f, 2532.0f));
    applyScale({3.0f, 1.0f});
    const Rect panel = layOut();
    EXPECT_FLOAT_EQ(panel.pos.x, 1170.0f - 3.0f * controlPanelWidth);
    EXPECT_FLOAT_EQ(panel.pos.y, 3.0f * controlPanelY);
    EXPECT_FLOAT_EQ(panel.size.x, 3.0f * controlPanelWidth);
}

struct SavedLayout {
    const char* what;
    std::string ini;
    UiScale openedAt;
    ImVec2 display;
    Rect expected;
};

std::ostream& operator<<(std::ostream& out, const SavedLayout& layout) {
    return out << layout.what;
}

class PanelFromSavedLayout : public PanelScale, public ::testing::WithParamInterface<SavedLayout> {};

std::string panelEntry(int x, int y, int width, int height) {
    return std::string("[Window][") + title + "]\nPos=" + std::to_string(x) + "," + std::to_string(y) +
           "\nSize=" + std::to_string(width) + "," + std::to_string(height) + "\nCollapsed=0\n\n";
}

TEST_P(PanelFromSavedLayout, OpensWhereItWasOnTheScreenAndWhollyOnTheDisplay) {
    const SavedLayout& layout = GetParam();
    setDisplay(layout.display);
    applyScale(layout.openedAt);
    load(layout.ini);
    const Rect panel = layOut();
    EXPECT_FLOAT_EQ(panel.pos.x, layout.expected.pos.x);
    EXPECT_FLOAT_EQ(panel.pos.y, layout.expected.pos.y);
    EXPECT_FLOAT_EQ(panel.size.x, layout.expected.size.x);
    EXPECT_FLOAT_EQ(panel.size.y, layout.expected.size.y);
    EXPECT_GE(panel.pos.x, 0.0f);
    EXPECT_GE(panel.pos.y, 0.0f);
    EXPECT_LE(panel.pos.x + panel.size.x, layout.display.x);
    EXPECT_LE(panel.pos.y + panel.size.y, layout.display.y);
}

const std::string atScale2 = "[Telluvane][Layout]\nScale=2\n\n";

INSTANTIATE_TEST_SUITE_P(Layouts, PanelFromSavedLayout,
                         ::testing::Values(
                             // Files from before the scale was noted were all written at the plain scale.
                             SavedLayout{"unmarked_file_opened_at_2",
                                         panelEntry(200, 150, 360, 56),
                                         {2.0f, 1.0f},
                                         {2400, 1700},
                                         {{400, 300}, {720, 112}}},
                             SavedLayout{"saved_at_2_opened_at_1",
                                         panelEntry(400, 300, 720, 112) + atScale2,
                                         {1.0f, 1.0f},
                                         {1200, 850},
                                         {{200, 150}, {360, 56}}},
                             // Halved, its corner would hang over the right and bottom edges.
                             SavedLayout{"saved_in_the_far_corner_at_2_opened_at_1",
                                         panelEntry(2000, 1640, 720, 112) + atScale2,
                                         {1.0f, 1.0f},
                                         {1200, 850},
                                         {{840, 794}, {360, 56}}},
                             // Doubled in a browser window of the same CSS size, it would leave the page.
                             SavedLayout{"saved_at_the_edge_at_1_opened_at_3",
                                         panelEntry(220, 300, 360, 56),
                                         {3.0f, 1.0f},
                                         {1170, 1275},
                                         {{90, 900}, {1080, 168}}},
                             // The section's place in the file does not matter, nor does the scale's
                             // notation.
                             SavedLayout{"scale_noted_first_opened_at_1_5",
                                         "[Telluvane][Layout]\nScale=2.000\n\n" +
                                             panelEntry(400, 300, 720, 112),
                                         {1.5f, 1.0f},
                                         {1800, 1275},
                                         {{300, 225}, {540, 84}}},
                             SavedLayout{"saved_and_opened_at_2",
                                         panelEntry(400, 300, 720, 112) + atScale2,
                                         {2.0f, 1.0f},
                                         {2400, 1700},
                                         {{400, 300}, {720, 112}}},
                             // Wayland scales the framebuffer, not the window: the units stay plain.
                             SavedLayout{"unmarked_file_opened_on_a_wayland_output_at_2",
                                         panelEntry(200, 150, 360, 56),
                                         {2.0f, 2.0f},
                                         {1200, 850},
                                         {{200, 150}, {360, 56}}}),
                         [](const ::testing::TestParamInfo<SavedLayout>& info) { return info.param.what; });

TEST_F(PanelScale, TheLayoutFileNotesTheScaleItWasSavedAtAndReadsBackAtAnother) {
    applyScale({2.0f, 1.0f});
    setDisplay(ImVec2(2400.0f, 1700.0f));
    layOut();
    ImGui::SetWindowPos(title, ImVec2(500.0f, 320.0f)); // as a user's drag would
    layOut();
    const std::string saved = ImGui::SaveIniSettingsToMemory();
    EXPECT_NE(saved.find("[Telluvane][Layout]\nScale=2\n"), std::string::npos) << saved;

    TearDown();
    SetUp();
    applyScale({1.0f, 1.0f});
    load(saved);
    const Rect panel = layOut();
    EXPECT_FLOAT_EQ(panel.pos.x, 250.0f);
    EXPECT_FLOAT_EQ(panel.pos.y, 160.0f);
    EXPECT_FLOAT_EQ(panel.size.x, controlPanelWidth);
    EXPECT_FLOAT_EQ(panel.size.y, controlPanelHeight);
}

// A window moved to a screen of another density, or a browser zoomed: the open
// panel keeps its place and size on the screen, and goes back exactly.
TEST_F(PanelScale, APanelOpenWhenTheScaleChangesKeepsItsPlaceOnTheScreen) {
    layOut();
    ImGui::SetWindowPos(title, ImVec2(300.0f, 200.0f));
    layOut();

    setDisplay(ImVec2(2400.0f, 1700.0f));
    applyScale({2.0f, 1.0f});
    Rect panel = layOut();
    EXPECT_FLOAT_EQ(panel.pos.x, 600.0f);
    EXPECT_FLOAT_EQ(panel.pos.y, 400.0f);
    EXPECT_FLOAT_EQ(panel.size.x, 2.0f * controlPanelWidth);
    EXPECT_FLOAT_EQ(panel.size.y, 2.0f * controlPanelHeight);

    setDisplay(ImVec2(1200.0f, 850.0f));
    applyScale({1.0f, 1.0f});
    panel = layOut();
    EXPECT_FLOAT_EQ(panel.pos.x, 300.0f);
    EXPECT_FLOAT_EQ(panel.pos.y, 200.0f);
    EXPECT_FLOAT_EQ(panel.size.x, controlPanelWidth);
    EXPECT_FLOAT_EQ(panel.size.y, controlPanelHeight);
    EXPECT_FLOAT_EQ(ImGui::GetIO().Fonts->Fonts[0]->FontSize, 13.0f);
}

TEST(UiScaleFor, TakesWhatTheWindowSystemSaysAndPlainForNonsense) {
    EXPECT_EQ(uiScaleFor(2.0f, 1.0f), (UiScale{2.0f, 1.0f}));
    EXPECT_EQ(uiScaleFor(1.25f, 1.0f), (UiScale{1.25f, 1.0f}));
    EXPECT_EQ(uiScaleFor(2.0f, 2.0f), (UiScale{2.0f, 2.0f}));
    EXPECT_EQ(uiScaleFor(0.0f, 1.0f), (UiScale{1.0f, 1.0f}));
    EXPECT_EQ(uiScaleFor(-1.0f, NAN), (UiScale{1.0f, 1.0f}));
}

// The window's size is read before and after the framebuffer's: only when the two
// agree is the ratio a density rather than a resize caught between two queries.
TEST(FramebufferScaleOf, IsTheRatioOfASteadyWindowAndKeepsTheLastOneOtherwise) {
    struct Case {
        const char* what;
        PixelSize before;
        PixelSize framebuffer;
        PixelSize after;
        float expected;
    };
    const float current = 1.5f;
    const Case cases[] = {
        {"plain window", {1200, 850}, {1200, 850}, {1200, 850}, 1.0f},
        {"output at scale 2", {1200, 850}, {2400, 1700}, {1200, 850}, 2.0f},
        {"grown between the first two reads", {1, 1}, {3000, 2000}, {3000, 2000}, current},
        {"shrunk between the last two reads", {3000, 2000}, {3000, 2000}, {1, 1}, current},
        {"only its height changed", {1000, 700}, {1000, 700}, {1000, 300}, current},
        {"minimised", {0, 0}, {0, 0}, {0, 0}, current},
        {"no framebuffer yet", {1200, 850}, {0, 0}, {1200, 850}, current},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(framebufferScaleOf(c.before, c.framebuffer, c.after, current), c.expected) << c.what;
    }
}

} // namespace
