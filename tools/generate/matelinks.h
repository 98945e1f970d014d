// Mate linking and the reversal of one outline, in their least form until the
// outline topology operations land: pairing without the fold-back pass.
#pragma once

#include <cstdint>

struct ObjectRecord;

// Pairs every segment without a mate with the first later segment that runs
// the other way between the same two points (by point index); existing mates
// stay. 1 when every segment then has a mate.
std::int16_t LinkMateSegments(ObjectRecord* object);
// Swaps every segment's previous and next; an open outline's last segment
// becomes its first. Start points stay.
void ReverseOutline(ObjectRecord* object, std::int32_t outline);
