// A view written into a link and read back, and links that are anyone's text: each
// bad field keeps the view it falls back on or is held within the camera's limits.
#include "ViewLink.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

namespace {

// Checks linkForView against exact text and viewFromLink against expected views, with this view as
// the fallback for fields a link leaves out or spoils. Because it is also the base of the expected
// views, changing one of its values changes what the bad-link cases demand.
const View startView{{0.0f, 0.0f, 3.0f}, -90.0f, 0.0f, 45.0f, 3.0f};

// A NaN in the actual view fails here too, because its difference from a number is never within
// the tolerance.
void expectSameView(const View& actual, const View& expected, float tolerance) {
    EXPECT_NEAR(actual.position.x, expected.position.x, tolerance);
    EXPECT_NEAR(actual.position.y, expected.position.y, tolerance);
    EXPECT_NEAR(actual.position.z, expected.position.z, tolerance);
    EXPECT_NEAR(actual.yaw, expected.yaw, tolerance);
    EXPECT_NEAR(actual.pitch, expected.pitch, tolerance);
    EXPECT_NEAR(actual.zoom, expected.zoom, tolerance);
    EXPECT_NEAR(actual.noiseScale, expected.noiseScale, tolerance);
}

TEST(ViewLink, AFlownViewComesBackFromItsLink) {
    const View flown{{-1.2344f, 0.5f, 7.25f}, -123.456f, 88.5f, 12.34f, -7.125f};
    const std::string link = linkForView(flown);
    EXPECT_EQ(link, "x=-1.234&y=0.500&z=7.250&yaw=-123.46&pitch=88.50&zoom=12.34&noise=-7.125");
    // The link rounds, so the view returns only nearly equal: angles and zoom have two decimals
    // and can be off by 0.005, as -123.456 becomes -123.46. The tolerance lies just above that.
    expectSameView(viewFromLink(link, startView), flown, 0.006f);
}

TEST(ViewLink, AYawTurnedRoundManyTimesIsWrittenAsTheSameHeading) {
    View turned = startView;
    // 1110 degrees less three turns is 30; below, -210 plus one turn is 150. The ampersand in the
    // searched text pins the end of the number.
    turned.yaw = 3 * 360.0f + 30.0f;
    EXPECT_NE(linkForView(turned).find("yaw=30.00&"), std::string::npos) << linkForView(turned);
    turned.yaw = -180.0f - 30.0f;
    EXPECT_NE(linkForView(turned).find("yaw=150.00&"), std::string::npos) << linkForView(turned);
}

TEST(ViewLink, FieldsComeInAnyOrderAndTheLastOfTwoCounts) {
    const View view = viewFromLink("zoom=20&noise=1&x=2&zoom=30", startView);
    EXPECT_FLOAT_EQ(view.zoom, 30.0f);
    EXPECT_FLOAT_EQ(view.noiseScale, 1.0f);
    EXPECT_FLOAT_EQ(view.position.x, 2.0f);
    // The link has no z, so this comes from the fallback.
    EXPECT_FLOAT_EQ(view.position.z, 3.0f);
}

struct BadLink {
    const char* name;
    std::string link;
    // The whole view, so a bad field that disturbs its neighbours fails as well.
    View expected;
};

std::ostream& operator<<(std::ostream& out, const BadLink& bad) {
    return out << bad.name;
}

// Changes a copy, so startView stays as it is for the other cases. The parameter is a plain
// function pointer, which only lambdas without captures convert to.
View with(void (*change)(View&)) {
    View view = startView;
    change(view);
    return view;
}

class BadLinks : public ::testing::TestWithParam<BadLink> {};

TEST_P(BadLinks, KeepTheFallbackOrAreHeldWithinTheLimits) {
    expectSameView(viewFromLink(GetParam().link, startView), GetParam().expected, 1e-4f);
}

// Ten to the power 400, past the largest double of about 1.8e308.
const std::string huge = "1" + std::string(400, '0');

// Text that is no finite number keeps the fallback, even where a limit exists: a pitch of -1e400
// stays 0, while -1e6 is held at -89. Finite pitch and zoom are held at their limits, and yaw is
// wrapped: 7230 less twenty turns is 30. A coordinate out of range is not held but dropped, so
// x=5000 leaves 0.
INSTANTIATE_TEST_SUITE_P(
    ViewLink, BadLinks,
    ::testing::Values(
        BadLink{"empty", "", startView}, BadLink{"garbage", "%%%&&==&=&x", startView},
        BadLink{"names without values", "x&y=&z==", startView},
        BadLink{"unknown names", "fov=3&position=1,2,3", startView},
        BadLink{"words for numbers", "x=one&yaw=left&zoom=wide", startView},
        BadLink{"a number's head", "x=3abc&zoom=10deg", startView},
        BadLink{"leading blanks", "x= 2&zoom=%2010", startView},
        BadLink{"not a number", "x=nan&yaw=NaN&pitch=-nan&zoom=nan&noise=nan", startView},
        BadLink{"infinities", "x=inf&y=-infinity&yaw=inf&zoom=-inf&noise=inf", startView},
        BadLink{"beyond a double", "x=" + huge + "&pitch=-" + huge + "&zoom=1e999&noise=1e400", startView},
        BadLink{"a place far beyond the scene", "x=5000&y=-1000.5&z=3e30", startView},
        BadLink{"a place just inside the limit", "x=-1000&y=999.5", with([](View& v) {
                    // The limit itself is accepted: -1000 is taken, while -1000.5 in the case
                    // above is not.
                    v.position = {-1000.0f, 999.5f, 3.0f};
                })},
        BadLink{"a pitch past the poles", "pitch=90", with([](View& v) { v.pitch = 89.0f; })},
        BadLink{"a pitch past the other pole", "pitch=-1e6", with([](View& v) { v.pitch = -89.0f; })},
        BadLink{"a zoom too narrow", "zoom=0", with([](View& v) { v.zoom = 1.0f; })},
        BadLink{"a zoom too wide", "zoom=180", with([](View& v) { v.zoom = 45.0f; })},
        BadLink{"a negative zoom", "zoom=-30", with([](View& v) { v.zoom = 1.0f; })},
        BadLink{"a yaw many turns round", "yaw=7230", with([](View& v) { v.yaw = 30.0f; })},
        BadLink{"a very long number", "x=0." + std::string(100, '1'), startView},
        BadLink{"one good field among bad ones", "x=abc&zoom=20&pitch=nan",
                with([](View& v) { v.zoom = 20.0f; })}),
    [](const ::testing::TestParamInfo<BadLink>& info) {
        std::string name;
        for (const char c : std::string(info.param.name)) {
            // GoogleTest allows no blanks or apostrophes in test names: "a number's head" becomes
            // a_number_s_head. Any other punctuation in a new case's name needs replacing here
            // too.
            name += (c == ' ' || c == '\'') ? '_' : c;
        }
        return name;
    });

} // namespace
