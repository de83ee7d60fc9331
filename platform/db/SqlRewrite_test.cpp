#include "db/SqlRewrite.h"

#include <gtest/gtest.h>

TEST(SqlRewrite, Placeholder) {
  EXPECT_EQ(db::RewriteForSqlite("ISNULL(a, b)"), "IFNULL(a, b)");
}
