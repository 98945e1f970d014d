// Vector arithmetic on float triples, worked in double precision.
#pragma once

#include <cmath>

namespace lw_vec3 {

inline double Dot(const float a[3], const float b[3]) {
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}

inline double Length(const float v[3]) {
    return std::sqrt(Dot(v, v));
}

inline void Copy3(float to[3], const float from[3]) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

}  // namespace lw_vec3
