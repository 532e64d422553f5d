// Every test starts with the intro's module state as the program was loaded,
// also when the binary runs several tests: the second test here would see
// the first one's values if they shared a process.
#include <gtest/gtest.h>

#include "intro/intro.h"
#include "vga/pages.h"

TEST(FreshProcess, AChangedModuleState) {
  Phase = 77;
  PageToggle = 1;
  DrawPage = PageB;
  SUCCEED();
}

TEST(FreshProcess, IsNotSeenByTheNextTest) {
  EXPECT_EQ(Phase, 0);
  EXPECT_EQ(PageToggle, 0);
  EXPECT_EQ(DrawPage, PageA);
}
