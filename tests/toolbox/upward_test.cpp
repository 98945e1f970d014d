// A call through an upward interface that nothing installed stops the program, naming the
// interface, in debug and test builds; a test's fake is taken back when it ends.
#include "toolbox/upward.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ProbeTable {
  int (*answer)();
};
UpwardInterface<ProbeTable> gProbe("ProbeAnswers");

int FortyTwo() { return 42; }

TEST(UpwardInterface, ACallThroughAnUninstalledInterfaceStopsNamingIt) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is in debug and test builds";
#endif
  // A test program starts each interface installed empty: the routine is absent, no stop.
  ASSERT_TRUE(gProbe.Installed());
  EXPECT_EQ(gProbe->answer, nullptr);
  EXPECT_DEATH(
      {
        gProbe.Uninstall();
        (void)gProbe->answer;
      },
      "interface ProbeAnswers was called before it was installed");
  // The stop came in the child: here the interface is as it was.
  EXPECT_TRUE(gProbe.Installed());
}

TEST(UpwardInterface, AFakeIsTakenBackWhenItsScopeEnds) {
  ASSERT_TRUE(gProbe.Installed());
  {
    ProbeTable fake{};
    fake.answer = FortyTwo;
    InterfaceOverride<ProbeTable> o(gProbe, fake);
    ASSERT_NE(gProbe->answer, nullptr);
    EXPECT_EQ(gProbe->answer(), 42);
  }
  EXPECT_EQ(gProbe->answer, nullptr);
  gProbe.Uninstall();
  {
    InterfaceOverride<ProbeTable> o(gProbe, ProbeTable{FortyTwo});
    EXPECT_TRUE(gProbe.Installed());
  }
  EXPECT_FALSE(gProbe.Installed());
  std::vector<std::string> missing;
  for (const char* name : UpwardInterfaceBase::Missing()) missing.emplace_back(name);
  EXPECT_EQ(missing, std::vector<std::string>{"ProbeAnswers"});
  gProbe.InstallEmpty();
}

}  // namespace
