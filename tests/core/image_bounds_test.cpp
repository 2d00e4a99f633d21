#include "core/image_bounds.h"

#include <gtest/gtest.h>

using namespace varnet;

TEST(ImageBounds, RefusesImagesDeclaringMorePixelsThanCanBeUsed) {
    EXPECT_TRUE(imageBounds::isDecodable(QSize(1, 1)));
    EXPECT_TRUE(imageBounds::isDecodable(QSize(16000, 15000)));
    EXPECT_FALSE(imageBounds::isDecodable(QSize(50000, 50000)));
    EXPECT_FALSE(imageBounds::isDecodable(QSize(1, 300'000'000)));
    // Larger than an int product: no overflow lets it through.
    EXPECT_FALSE(imageBounds::isDecodable(QSize(2'000'000'000, 2'000'000'000)));
    EXPECT_FALSE(imageBounds::isDecodable(QSize(0, 10)));
    EXPECT_FALSE(imageBounds::isDecodable(QSize(-5, 10)));
}

TEST(ImageBounds, FitsInsideABoundKeepingTheAspectRatio) {
    struct Case {
        QSize declared, bound, expected;
    };
    const Case cases[] = {
        {{4000, 3000}, {800, 600}, {800, 600}}, {{3000, 4000}, {800, 600}, {450, 600}},
        {{640, 480}, {800, 600}, {640, 480}}, // never enlarged
        {{100000, 2}, {800, 600}, {800, 1}},  // at least a pixel per side
        {{0, 0}, {800, 600}, {1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imageBounds::fitted(c.declared, c.bound), c.expected)
            << c.declared.width() << "x" << c.declared.height();
}

TEST(ImageBounds, FitsAnAreaAndALongestSide) {
    const qint64 area = 4096ll * 4096;
    struct Case {
        QSize declared;
        QSize expected;
    };
    const Case cases[] = {
        {{1920, 1080}, {1920, 1080}},
        {{8192, 8192}, {4096, 4096}},
        {{1000, 100000}, {320, 32000}}, // a long web-page screenshot: the side decides
        {{12000, 1500}, {11585, 1448}},
    };
    for (const Case& c : cases) {
        const QSize fitted = imageBounds::fittedToArea(c.declared, area, 32000);
        EXPECT_EQ(fitted, c.expected) << c.declared.width() << "x" << c.declared.height();
        EXPECT_LE(qint64(fitted.width()) * fitted.height(), area);
    }
}
