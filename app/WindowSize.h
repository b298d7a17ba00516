// The viewer's window size, which every off-screen target starts at too.
#pragma once

constexpr int windowWidth = 1200;
constexpr int windowHeight = 850;
