#include "db/QrADO.h"

#include <gtest/gtest.h>

TEST(QrADO, Placeholder) {
  EXPECT_TRUE(toolkit::IsComponentClass("TQrADOQuery"));
}
