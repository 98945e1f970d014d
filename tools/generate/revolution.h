// The revolution and solid helix builder, in its least form until it lands:
// every profile passes the check, the variant is the general one, and the
// build itself fails, so that a revolution is refused with "O.8".
#pragma once

#include <cstdint>

struct ObjectRecord;

// 1 when the profile is refused (the caller shows "O.6"), else 0 with the reverse flag.
std::int16_t CheckRevolutionProfile(ObjectRecord* source, std::int32_t face, std::int16_t axis,
                                    std::int16_t* reverse);
// 212 general, 213 both ends of an open profile on the axis, 215 its first end on the axis.
std::int16_t RevolutionVariant(std::int32_t sourceIndex, ObjectRecord* source, std::int32_t face,
                               std::int16_t closed, std::int16_t axis);
// Appends the levels and faces of a revolution or solid helix of the source face
// to the target: 0, or -2 when a face could not be made.
std::int16_t BuildRevolutionFaces(std::int16_t window, ObjectRecord* source, std::int32_t face, ObjectRecord* target,
                                  std::int16_t axis, std::int16_t variant, std::int16_t reverse, double stepAngle,
                                  std::int32_t steps, std::int16_t fullTurn);
