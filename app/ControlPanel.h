// The control panel: one window with one slider, the planet's noise scale.
#pragma once

struct SceneState;

constexpr float minNoiseScale = -10.0f;
constexpr float maxNoiseScale = 20.0f;
// The panel on first use, in pixels of a plain-density screen; its place is the one
// the UI gives a window it knows nothing of.
constexpr float controlPanelX = 60.0f;
constexpr float controlPanelY = 60.0f;
constexpr float controlPanelWidth = 360.0f;
constexpr float controlPanelHeight = 56.0f;

// The one slider panel; edits state.noiseScale.
void drawControlPanel(SceneState& state);
