// The start-up installs every upward interface the program's layers call through: one it
// leaves out would stop the program the first time a lower layer calls it.
#include <gtest/gtest.h>

#include "shell/startup.h"
#include "tests/app/shell_fixture.h"
#include "toolbox/upward.h"

namespace {

using apptest::ShellTest;

// The program has started (InstallHooks has run): the interfaces are forgotten and the
// start-up's installation runs again alone, which leaves them as the start-up had them.
TEST_F(ShellTest, TheStartUpInstallsEveryUpwardInterface) {
  ASSERT_FALSE(UpwardInterfaceBase::All().empty());
  for (UpwardInterfaceBase* i : UpwardInterfaceBase::All()) i->Uninstall();
  InstallHooks();
  for (const char* name : UpwardInterfaceBase::Missing())
    ADD_FAILURE() << "the start-up does not install the interface " << name;
  // One left out stays as a test program starts it, for the tests after this one.
  for (UpwardInterfaceBase* i : UpwardInterfaceBase::All())
    if (!i->Installed()) i->InstallEmpty();
}

}  // namespace
