#include "UiScale.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

UiScale appliedUiScale;

namespace {

// The default font's own size, which it is drawn for.
constexpr float plainFontPixels = 13.0f;
constexpr const char* layoutTypeName = "Telluvane";
constexpr const char* layoutEntryName = "Layout";

// The units of the layout file being read. A file that does not say was written
// before the panel followed the scale: at plain units.
float savedUnits = 1.0f;

ImVec2 scaled(ImVec2 v, float factor) {
    return ImVec2(v.x * factor, v.y * factor);
}

// Wholly on the display where it fits, else its top left corner at least.
ImVec2 placeOnDisplay(ImVec2 pos, ImVec2 size) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    return ImVec2(std::max(0.0f, std::min(pos.x, display.x - size.x)),
                  std::max(0.0f, std::min(pos.y, display.y - size.y)));
}

ImVec2ih toShorts(ImVec2 v) {
    ImVec2ih out;
    out.x = static_cast<short>(std::lround(v.x));
    out.y = static_cast<short>(std::lround(v.y));
    return out;
}

// Saved windows keep their place and size on the screen at the new units.
void scaleSavedWindows(ImGuiContext& context, float ratio) {
    for (ImGuiWindowSettings* saved = context.SettingsWindows.begin(); saved != nullptr;
         saved = context.SettingsWindows.next_chunk(saved)) {
        const ImVec2 size = scaled(ImVec2(saved->Size.x, saved->Size.y), ratio);
        saved->Size = toShorts(size);
        saved->Pos = toShorts(placeOnDisplay(scaled(ImVec2(saved->Pos.x, saved->Pos.y), ratio), size));
    }
}

void startReadingLayout(ImGuiContext*, ImGuiSettingsHandler*) {
    savedUnits = 1.0f;
}

void* openLayoutEntry(ImGuiContext*, ImGuiSettingsHandler*, const char* name) {
    return std::strcmp(name, layoutEntryName) == 0 ? &savedUnits : nullptr;
}

void readLayoutLine(ImGuiContext*, ImGuiSettingsHandler*, void*, const char* line) {
    float units = 0.0f;
    if (std::sscanf(line, "Scale=%f", &units) == 1 && units > 0.0f && std::isfinite(units)) {
        savedUnits = units;
    }
}

// Runs once the whole file is read, before any window is made from it.
void applyLayoutScale(ImGuiContext* context, ImGuiSettingsHandler*) {
    const float ratio = appliedUiScale.units() / savedUnits;
    if (ratio != 1.0f) {
        scaleSavedWindows(*context, ratio);
    }
}

void writeLayoutScale(ImGuiContext*, ImGuiSettingsHandler*, ImGuiTextBuffer* out) {
    out->appendf("[%s][%s]\nScale=%g\n\n", layoutTypeName, layoutEntryName,
                 static_cast<double>(appliedUiScale.units()));
}

} // namespace

UiScale uiScaleFor(float contentScale, float framebufferScale) {
    const auto sane = [](float value) { return value > 0.0f && std::isfinite(value) ? value : 1.0f; };
    return UiScale{sane(contentScale), sane(framebufferScale)};
}

float framebufferScaleOf(PixelSize windowBefore, PixelSize framebuffer, PixelSize windowAfter,
                         float current) {
    const bool steady = windowBefore.width == windowAfter.width && windowBefore.height == windowAfter.height;
    if (!steady || windowBefore.width <= 0 || framebuffer.width <= 0) {
        return current;
    }
    return static_cast<float>(framebuffer.width) / static_cast<float>(windowBefore.width);
}

void recordLayoutScale() {
    ImGuiSettingsHandler handler;
    handler.TypeName = layoutTypeName;
    handler.TypeHash = ImHashStr(layoutTypeName);
    handler.ReadInitFn = startReadingLayout;
    handler.ReadOpenFn = openLayoutEntry;
    handler.ReadLineFn = readLayoutLine;
    handler.ApplyAllFn = applyLayoutScale;
    handler.WriteAllFn = writeLayoutScale;
    ImGui::GetCurrentContext()->SettingsHandlers.push_back(handler);
}

void applyUiScale(const UiScale& scale) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ImFontConfig font;
    // Rasterised at the framebuffer's density, so that the text is as sharp as the
    // picture; at whole pixels the default font keeps its crisp edges.
    font.SizePixels = std::max(1.0f, std::round(plainFontPixels * scale.content));
    io.Fonts->AddFontDefault(&font);
    // The UI lays out in window units, which a denser framebuffer draws larger.
    io.FontGlobalScale = 1.0f / scale.framebuffer;
    // From a fresh style: scaling the one in use again would compound the rounding.
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    style.ScaleAllSizes(scale.units());
    ImGui::GetStyle() = style;

    const float ratio = scale.units() / appliedUiScale.units();
    appliedUiScale = scale;
    if (ratio == 1.0f) {
        return;
    }
    ImGuiContext& context = *ImGui::GetCurrentContext();
    scaleSavedWindows(context, ratio);
    for (ImGuiWindow* window : context.Windows) {
        if ((window->Flags & ImGuiWindowFlags_ChildWindow) != 0) {
            continue;
        }
        const ImVec2 size = scaled(window->SizeFull, ratio);
        ImGui::SetWindowSize(window, size);
        ImGui::SetWindowPos(window, placeOnDisplay(scaled(window->Pos, ratio), size));
    }
}

void keepWindowsOnDisplay() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    if (display.x <= 0.0f || display.y <= 0.0f) {
        return;
    }
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if ((window->Flags & ImGuiWindowFlags_ChildWindow) != 0 || !window->Active || window->Hidden) {
            continue;
        }
        const ImVec2 size(std::min(window->SizeFull.x, display.x), std::min(window->SizeFull.y, display.y));
        const ImVec2 pos = placeOnDisplay(window->Pos, size);
        if (size.x != window->SizeFull.x || size.y != window->SizeFull.y) {
            ImGui::SetWindowSize(window, size);
        }
        if (pos.x != window->Pos.x || pos.y != window->Pos.y) {
            ImGui::SetWindowPos(window, pos);
        }
    }
}

void setFirstUseWindowRect(float x, float y, float width, float height) {
    const float units = appliedUiScale.units();
    // A phone held upright may be narrower than the panel's width.
    const float displayWidth = ImGui::GetIO().DisplaySize.x;
    const ImVec2 size(displayWidth > 0.0f ? std::min(width * units, displayWidth) : width * units,
                      height * units);
    // A phone's screen is narrower than the place and width a desktop's leaves room for.
    ImGui::SetNextWindowPos(placeOnDisplay(ImVec2(x * units, y * units), size), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(size, ImGuiCond_FirstUseEver);
}
