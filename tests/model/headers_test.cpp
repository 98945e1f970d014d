// Every model header stands on its own.
#include "base/strings.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/lines2d.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/points.h"
#include "model/project.h"
#include "model/projection.h"
#include "model/windows.h"
#include "toolbox/memory.h"

#include <gtest/gtest.h>

// Tag constants pack ASCII letters with the first letter in the highest byte. In kTagName 0x4E,
// the code of N, leads and 0x45, the code of E, ends the number.
TEST(ModelHeaders, TagsReadAsBigEndianNumbers) {
  EXPECT_EQ(kTagName, 0x4E414D45);
  EXPECT_EQ(kTagColor, 0x434F4C52);
}
