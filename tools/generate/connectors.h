// Glue connectors of an unfolded net: a four-point tab on the cut edges, narrower at
// its far side so that tabs meeting at a corner stay apart.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/generate/unfold.h"

struct ObjectRecord;

// The net (flat, z 0) before it is put into the active plane: its mates hold the
// hinges, sourceMate the edges the segments are glued to in the solid, faceLabels
// each face's part (grown by the tabs, which take their edge's part). Continuous:
// one tab per cut pair, on the lower segment index, centred; split: one over the
// first half of every cut edge. 1, or 0 after a memory failure (reported).
std::int16_t GenerateConnectors(ObjectRecord* net, const std::vector<std::int32_t>& sourceMate,
                                std::vector<std::int32_t>* faceLabels, bool split);
// 1 when one of the tab's outer edges P1-P1', P1'-P2', P2'-P2 meets a free edge of the
// net (one with no hinge), an end lying on it included; edges sharing an end are passed over.
std::int16_t ConnectorCrossesBoundary(const ObjectRecord* net, const NetPoint& p1, const NetPoint& p1o,
                                      const NetPoint& p2o, const NetPoint& p2);
