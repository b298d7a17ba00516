// The view in the page's link and the page's own controls: the link restores a view
// at start and follows the view once it settles; "back to the start" puts the
// camera back; the panel stays on the canvas.
#pragma once

struct SceneState;

// Before the first frame: keeps the camera's start values for "back to the start",
// then takes the view the link's fragment asks for.
void restoreViewFromLink(SceneState& state);

// After every frame: the panel kept on the canvas and its place told to the page; and
// once the view has stood still a moment, the link says it.
void finishPageFrame(const SceneState& state);
