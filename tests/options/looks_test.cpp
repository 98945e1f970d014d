// Every dialog of the option settings opens on Untitled-1 and is saved as a picture
// next to the test program; Cancel leaves everything as it was.
#include "tests/options/options_fixture.h"

namespace optionstest {
namespace {

using Looks = OptionsTest;

TEST_F(Looks, EveryDialogOpensAndIsPictured) {
  const std::int32_t ids[] = {5115, 5116, 5004, 5117, 5005, 5118, 5119, 5073, 5029, 5008, 5010, 5045, 5072, 5051,
                              5071, 5009, 5077, 5015, 5017, 5059, 5032, 5030, 2946, 5046, 5212, 5213, 5214, 5047,
                              5048, 2931, 2999, 2919};
  for (std::int32_t id : ids) {
    SCOPED_TRACE(id);
    Run(id, {Do(id, [id](win32::HWND) { Snapshot("options_" + std::to_string(id)); }), Cancel(id)});
  }
}

}  // namespace
}  // namespace optionstest
