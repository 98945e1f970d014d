// Small geometry utilities: where a circle's coordinates can be extreme
// (for bounds of arcs) and the roots of a cos x + b sin x + c = 0.
#pragma once

// The turn (fraction of 2 pi, in [0, 0.25)) at which a coordinate of the
// circle X' cos(2 pi t) + Y' sin(2 pi t) is extreme.
float LwCircleExtremeTurn(const float x[3], const float y[3]);
// Candidate parameters of the arc [t0, t1] at which a coordinate can be
// extreme (at most 5, into `list`); 1 when the arc's ends were listed.
int LwCircleExtremeParameters(const float x[3], const float y[3], double t0, double t1, int* count,
                              float list[5]);
// kind 1: a cos x + b sin x + c = 0 for coefficients (a, b, c); the
// number of angles (radians) written, or -1 for another kind.
int LwSolveTrigEquation(const double coefficients[3], int kind, double angles[2]);
