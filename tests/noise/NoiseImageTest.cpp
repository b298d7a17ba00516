// The sun's noise image, generated on the CPU: texel layout, octaves, tint, the
// step factors drawn from the C generator, and independence from the thread split.
#include "NoiseTexture.h"

#include <glm/gtc/noise.hpp>
#include <glm/vec2.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <system_error>
#include <thread>
#include <vector>

// Names the factors in failure messages of the parameterised tests.
void PrintTo(const NoiseStepFactors& steps, std::ostream* out) {
    *out << "fx " << steps.fx << ", fy " << steps.fy;
}

namespace {

// What rand() % 256 can give, with unequal steps along rows and columns so that a
// transposed image shows.
const NoiseStepFactors typicalSteps{37 * 0.03f, 201 * 0.05f};

constexpr float liftColour[4] = {1.0f, 0.8f, 0.0f, 1.0f};
constexpr float dimColour[4] = {0.1f, 0.1f, 0.1f, 0.5f};

float channel(const std::vector<float>& image, int column, int row, int k) {
    return image[(static_cast<std::size_t>(row) * noiseWidth + column) * 4 + k];
}

// Channel k before the tint: octaves 0..k summed at full weight, each octave
// doubling the frequency, mapped from about -1..1 to 0..1. Alpha is forced to 1.
float untinted(int column, int row, NoiseStepFactors steps, int k) {
    if (k == 3) {
        return 1.0f;
    }
    const float x = static_cast<float>(column) * steps.fx;
    const float y = static_cast<float>(row) * steps.fy;
    float sum = 0.0f;
    for (int octave = 0; octave <= k; ++octave) {
        const float frequency = 0.7f * static_cast<float>(1 << octave);
        sum += glm::simplex(glm::vec2(x + frequency, y * frequency));
    }
    return (sum + 1.0f) / 2.0f;
}

float tinted(float v, int k) {
    return v < 0.5f ? v + liftColour[k] : v * dimColour[k];
}

class NoiseImage : public ::testing::Test {
protected:
    static std::vector<float> image; // for typicalSteps

    static void SetUpTestSuite() { image = generateNoiseImage(typicalSteps, 1); }
};

std::vector<float> NoiseImage::image;

TEST_F(NoiseImage, TexelsFollowTheOctaveFormulaRowsOutermost) {
    ASSERT_EQ(image.size(), std::size_t{512} * 512 * 4);
    struct Texel {
        int column, row;
    };
    const Texel texels[] = {{0, 0}, {511, 0}, {0, 511}, {17, 300}, {300, 17}, {256, 255}, {511, 511}};
    for (const Texel& texel : texels) {
        SCOPED_TRACE(::testing::Message() << "column " << texel.column << ", row " << texel.row);
        const glm::vec4 single = noiseTexel(texel.column, texel.row, typicalSteps);
        for (int k = 0; k < 4; ++k) {
            const float expected = tinted(untinted(texel.column, texel.row, typicalSteps, k), k);
            EXPECT_FLOAT_EQ(channel(image, texel.column, texel.row, k), expected) << "channel " << k;
            EXPECT_EQ(single[k], channel(image, texel.column, texel.row, k)) << "channel " << k;
        }
    }
}

// Below 0.5 a channel is lifted by the warm colour, from 0.5 up it is dimmed to a
// tenth, so the two bands of output values never meet.
TEST_F(NoiseImage, EachChannelIsLiftedBelowHalfAndDimmedFromHalfUp) {
    const float liftedFloor[3] = {1.0f, 0.3f, -1.0f};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(::testing::Message() << "channel " << k);
        int lifted = 0;
        int dimmed = 0;
        int wrong = 0;
        for (int row = 0; row < noiseHeight; ++row) {
            for (int column = 0; column < noiseWidth; ++column) {
                const float v = untinted(column, row, typicalSteps, k);
                const float out = channel(image, column, row, k);
                const bool expectLifted = v < 0.5f;
                const bool ok =
                    expectLifted
                        ? (out >= liftedFloor[k] && std::abs(out - (v + liftColour[k])) < 1e-5f)
                        : (out >= 0.05f && out <= 0.2f + 1e-6f && std::abs(out - v * dimColour[k]) < 1e-6f);
                (expectLifted ? lifted : dimmed) += 1;
                if (!ok && ++wrong <= 3) {
                    ADD_FAILURE() << "column " << column << ", row " << row << ": untinted " << v
                                  << ", stored " << out;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        // The image must exercise both sides of the split.
        EXPECT_GT(lifted, 1000);
        EXPECT_GT(dimmed, 1000);
    }
}

TEST_F(NoiseImage, SameBitsWhateverTheThreadCount) {
    // 0 asks for one thread per core; 600 is more threads than rows.
    for (unsigned threads : {2u, 3u, 7u, 0u, 600u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        const std::vector<float> shared = generateNoiseImage(typicalSteps, threads);
        ASSERT_EQ(shared.size(), image.size());
        EXPECT_EQ(std::memcmp(shared.data(), image.data(), image.size() * sizeof(float)), 0);
    }
}

// A system out of threads makes std::thread throw std::system_error. The image must
// still be whole, and no started worker may be left unjoined (that would terminate).
TEST_F(NoiseImage, WorkersThatCannotStartLeaveTheirRowsToTheCallingThread) {
    struct Case {
        const char* name;
        std::vector<bool> refused; // per start attempt, in order
    };
    const Case cases[] = {
        {"every worker refused", {true, true, true}},
        {"second worker refused", {false, true, false}},
        {"last worker refused", {false, false, true}},
        {"none refused", {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t attempts = 0;
        const NoiseWorkerStarter starter = [&](std::function<void()> work) {
            const bool refuse = c.refused.at(attempts++);
            if (refuse) {
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            return std::thread(std::move(work));
        };
        const std::vector<float> shared = generateNoiseImage(typicalSteps, 4, starter);
        EXPECT_EQ(attempts, c.refused.size());
        ASSERT_EQ(shared.size(), image.size());
        EXPECT_EQ(std::memcmp(shared.data(), image.data(), image.size() * sizeof(float)), 0);
    }
}

class NoiseImageSteps : public ::testing::TestWithParam<NoiseStepFactors> {};

TEST_P(NoiseImageSteps, AlphaIsExactlyHalfEverywhere) {
    const std::vector<float> image = generateNoiseImage(GetParam(), 2);
    int wrong = 0;
    for (int row = 0; row < noiseHeight; ++row) {
        for (int column = 0; column < noiseWidth; ++column) {
            wrong += channel(image, column, row, 3) != 0.5f;
        }
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(StepFactors, NoiseImageSteps,
                         ::testing::Values(typicalSteps, NoiseStepFactors{0.0f, 0.0f},
                                           NoiseStepFactors{255 * 0.03f, 255 * 0.05f},
                                           NoiseStepFactors{1 * 0.03f, 0.0f}));

// A random value that is a multiple of 256 gives a zero step: the noise then
// stands still along that direction, while the other direction still varies.
TEST(NoiseImageZeroStep, RepeatsColumnsOrRows) {
    struct Case {
        const char* name;
        NoiseStepFactors steps;
        bool columnsRepeat;
        bool rowsRepeat;
    };
    const Case cases[] = {
        {"fx zero", {0.0f, typicalSteps.fy}, true, false},
        {"fy zero", {typicalSteps.fx, 0.0f}, false, true},
        {"both zero", {0.0f, 0.0f}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> image = generateNoiseImage(c.steps, 2);
        int sameAsFirstColumn = 0;
        int sameAsFirstRow = 0;
        for (int row = 0; row < noiseHeight; ++row) {
            for (int column = 0; column < noiseWidth; ++column) {
                bool columnMatch = true;
                bool rowMatch = true;
                for (int k = 0; k < 4; ++k) {
                    columnMatch = columnMatch && channel(image, column, row, k) == channel(image, 0, row, k);
                    rowMatch = rowMatch && channel(image, column, row, k) == channel(image, column, 0, k);
                }
                sameAsFirstColumn += columnMatch;
                sameAsFirstRow += rowMatch;
            }
        }
        constexpr int all = noiseWidth * noiseHeight;
        if (c.columnsRepeat) {
            EXPECT_EQ(sameAsFirstColumn, all);
        } else {
            EXPECT_LT(sameAsFirstColumn, all / 2);
        }
        if (c.rowsRepeat) {
            EXPECT_EQ(sameAsFirstRow, all);
        } else {
            EXPECT_LT(sameAsFirstRow, all / 2);
        }
    }
}

// The factors come from the C generator as it stands: the next value goes to the
// columns, the one after to the rows, and nothing reseeds it in between.
TEST(NoiseStepFactorDraw, NextValueGoesToColumnsTheOneAfterToRows) {
    for (unsigned seed : {1u, 2u, 12345u}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        std::srand(seed);
        std::rand(); // the draw continues the sequence wherever it stands
        const int first = std::rand();
        const int second = std::rand();
        std::srand(seed);
        std::rand();
        const NoiseStepFactors steps = drawNoiseStepFactors();
        EXPECT_EQ(steps.fx, static_cast<float>(first % 256) * 0.03f);
        EXPECT_EQ(steps.fy, static_cast<float>(second % 256) * 0.05f);
    }
}

} // namespace
