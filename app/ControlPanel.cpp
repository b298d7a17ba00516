#include "ControlPanel.h"

#include "ScenePass.h"
#include "UiScale.h"

#include <imgui.h>

void drawControlPanel(SceneState& state) {
    // Until the user sizes it (imgui.ini keeps that), wide enough for the whole title
    // and for the label beside a slider that takes its default 65 % of the width.
    setFirstUseWindowRect(controlPanelX, controlPanelY, controlPanelWidth, controlPanelHeight);
    ImGui::Begin("Planet Noise Scale");
    // Tab frees and captures the cursor; left a tab stop, the slider would also
    // catch each press and turn into a text field.
#if IMGUI_VERSION_NUM >= 18940
    ImGui::PushTabStop(false);
#else
    ImGui::PushAllowKeyboardFocus(false);
#endif
    ImGui::SliderFloat("Variable Name", &state.noiseScale, minNoiseScale, maxNoiseScale, "%.3f");
#if IMGUI_VERSION_NUM >= 18940
    ImGui::PopTabStop();
#else
    ImGui::PopAllowKeyboardFocus();
#endif
    ImGui::End();
}
