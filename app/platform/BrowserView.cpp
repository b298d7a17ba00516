#include "BrowserView.h"

#include "ControlPanel.h"
#include "Input.h"
#include "ScenePass.h"
#include "UiScale.h"
#include "ViewLink.h"

#include <emscripten.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// Long enough that a drag or a flight does not rewrite the link at every frame,
// short enough that a view is in the link before anyone thinks to share it.
constexpr double settleMilliseconds = 400.0;

std::optional<FlyCamera> startCamera;
const SceneState* shownState = nullptr;

View viewOf(const FlyCamera& eye, float noiseScale) {
    return View{eye.position, eye.yaw, eye.pitch, eye.zoom, noiseScale};
}

bool sameView(const View& a, const View& b) {
    return a.position == b.position && a.yaw == b.yaw && a.pitch == b.pitch && a.zoom == b.zoom &&
           a.noiseScale == b.noiseScale;
}

struct LinkState {
    View seen{};
    double seenSince = 0.0;
    std::string written;
};
LinkState link;

// replaceState: the link follows the view without a history entry per change, so
// the browser's Back leaves the page rather than stepping through its views.
void writeLink(const View& view) {
    const std::string text = linkForView(view);
    if (text == link.written) {
        return;
    }
    link.written = text;
    // The link holds only letters, digits, '=', '&', '.' and '-': nothing to quote.
    emscripten_run_script(("history.replaceState(history.state, '', '#" + text + "')").c_str());
}

} // namespace

void restoreViewFromLink(SceneState& state) {
    startCamera = camera;
    const View asked = viewFromLink(emscripten_run_script_string("location.hash.slice(1)"),
                                    viewOf(camera, state.noiseScale));
    camera.position = asked.position;
    camera.yaw = asked.yaw;
    camera.pitch = asked.pitch;
    camera.zoom = asked.zoom;
    camera.updateBasis();
    state.noiseScale = std::clamp(asked.noiseScale, minNoiseScale, maxNoiseScale);
    shownState = &state;
    link.seen = viewOf(camera, state.noiseScale);
    link.seenSince = emscripten_get_now();
}

namespace {

void keepViewInLink(const SceneState& state) {
    const View now = viewOf(camera, state.noiseScale);
    const double time = emscripten_get_now();
    if (!sameView(now, link.seen)) {
        link.seen = now;
        link.seenSince = time;
        return;
    }
    if (time - link.seenSince >= settleMilliseconds) {
        writeLink(now);
    }
}

// Where the panel is, in drawing-buffer pixels, for the page's tests.
void tellPagePanel() {
    const ImGuiWindow* window = ImGui::FindWindowByName("Planet Noise Scale");
    if (window != nullptr) {
        EM_ASM({ Module.onPanel&& Module.onPanel({x : $0, y : $1, width : $2, height : $3}); }, window->Pos.x,
               window->Pos.y, window->Size.x, window->Size.y);
    }
}

} // namespace

void finishPageFrame(const SceneState& state) {
    keepWindowsOnDisplay();
    tellPagePanel();
    keepViewInLink(state);
}

// For the page's buttons and its hidden-page handler (index.html).
extern "C" {

EMSCRIPTEN_KEEPALIVE void telluvaneBackToStart() {
    if (startCamera) {
        camera = *startCamera;
    }
}

// A page about to be hidden runs no more frames: what it shows goes into the link now.
EMSCRIPTEN_KEEPALIVE void telluvaneWriteViewLink() {
    if (shownState != nullptr) {
        writeLink(viewOf(camera, shownState->noiseScale));
    }
}
}
