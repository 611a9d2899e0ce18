/* rocker_declaration.h - what an engine-3 rocker (the starter, the fuel
 * pump) declares, as a pilot meets it, checked against the loaded gauge's
 * own records instead of restating its numbers: the face with the pressed
 * picture as its one child, hidden at start, both pictures of one size and
 * in the module's resources, no failures; and the whole face one clickable
 * area under the push cursor, whose handler answers 0, with nothing beside
 * it. */
#ifndef GAUGE_TESTS_ROCKER_DECLARATION_H
#define GAUGE_TESTS_ROCKER_DECLARATION_H

#include <gtest/gtest.h>

#include <utility>

#include "contract.h"
#include "hosted_gauge.h"

inline void ExpectRockerDeclaration(const HostedGauge &host) {
  ASSERT_EQ(host.elements().size(), 2u);
  const GaugeElement *face = host.elements()[0], *pressed = host.elements()[1];
  EXPECT_EQ(face->kind, kStaticImageKind);
  EXPECT_EQ(pressed->kind, kIconKind);
  ASSERT_NE(face->children, nullptr);
  EXPECT_EQ(face->children[0], pressed) << "the pressed picture is not the face's child";
  EXPECT_EQ(face->children[1], nullptr);
  EXPECT_EQ(face->imageFlags & kHiddenBit, 0u) << "the face is hidden";
  EXPECT_NE(pressed->imageFlags & kHiddenBit, 0u) << "the pressed picture shows at start";
  for (const GaugeElement *e : host.elements()) EXPECT_EQ(e->failures, nullptr);
  const Bitmap *facePicture = host.BitmapOf(face), *pressedPicture = host.BitmapOf(pressed);
  ASSERT_TRUE(facePicture && pressedPicture) << "a picture the module's resources do not have";
  EXPECT_EQ(std::make_pair(pressedPicture->width, pressedPicture->height),
            std::make_pair(facePicture->width, facePicture->height))
      << "the pressed picture does not cover the face";
  EXPECT_EQ(host.linkage()->init, host.linkage()->deinit) << "the module does something at its load";
}

/* Clicks the rocker: its corners and middle, then just beside it. */
inline void ExpectWholeRockerClickable(HostedGauge &host) {
  ASSERT_FALSE(host.elements().empty());
  const Bitmap *face = host.BitmapOf(host.elements()[0]);
  ASSERT_NE(face, nullptr);
  const int32_t width = face->width, height = face->height;
  const std::vector<const MouseRect *> areas = host.MouseChildren();
  ASSERT_EQ(areas.size(), 1u);
  const MouseRect &area = *areas[0];
  EXPECT_EQ(std::make_pair(area.x, area.y), std::make_pair(0, 0));
  EXPECT_EQ(std::make_pair(area.width, area.height), std::make_pair(width, height)) << "the area is not the face";
  EXPECT_EQ(area.cursor, kCursorPush);
  const std::pair<int32_t, int32_t> inside[] = {{0, 0}, {width - 1, height - 1}, {width / 2, height / 9}};
  for (auto [x, y] : inside) EXPECT_EQ(host.Click(x, y), 0) << x << "," << y;
  EXPECT_EQ(host.Click(width, height / 9), std::nullopt) << "a click beside the rocker";
  EXPECT_EQ(host.Click(width / 2, height), std::nullopt) << "a click below the rocker";
}

#endif
