// Foreground shaders: the last stage of a shaded sample, fading its colour
// with the distance from the eye. The fading ones also ask the backgrounds
// to fade by a fixed mix.
#include "kernel/shaders/foreground.h"

#include <cmath>
#include <cstddef>

#include "kernel/shaders/unit.h"

namespace {

// The byte offset lets a parameter be found in a block known only as raw memory, so each entry
// must name the block type its unit is defined with.
#define PARAM(Block, field, type, text) \
    { text, type, static_cast<uint32_t>(offsetof(Block, field)) }

// The sample fields the two fading evaluators touch: E and Pw for the distance, Co for the colour
// they change. An evaluator that reads another field has to add it here.
constexpr const char* kFadeNeeds[] = {"Co", "Pw", "E"};

// Straight-line distance, not depth along the view axis, so points that fade equally lie on a
// sphere around the eye.
inline float EyeDistance() {
    const LiShadingSample& s = gShadingSample;
    const float d[3] = {s.E[0] - s.Pw[0], s.E[1] - s.Pw[1], s.E[2] - s.Pw[2]};
    return LwLength3(d);
}

// A positive mix fades the backgrounds into the foreground's colour; until
// the application clears the switch after the render.
inline void AskBackgroundFog(float mix, const float colour[3]) {
    // Written as a negated test so that a mix that is not a number is turned away too. The globals
    // then keep whatever an earlier request put there.
    if (!(mix > 0.0f)) return;
    gBackgroundFogSwitch = 1;
    gBackgroundFogMix = mix;
    LwCopy3(gBackgroundFogColour, colour);
}

// ---- depth cue ----
struct DepthCueBlock {
    int32_t prepared;
    // near_hither and far_hither are fractions of the span from hither to yon, read only while
    // from_eye is 0; near_eye and far_eye are plain distances for the other case.
    float near_hither;
    float far_hither;
    float background[3];
    float near_eye;
    float far_eye;
    int32_t from_eye;
    float hither;
    float yon;
    float mix;
    // This field and the two after it are worked out by DepthCuePrepare and are not offered as
    // parameters.
    float near_distance;
    float far_distance;
    float range;
};
constexpr DepthCueBlock kDepthCueDefaults = {0,    0.0f, 1.0f, {0, 0, 0}, 0.0f, 6000.0f, 0,
                                             0.0f, 0.0f, 0.5f, 0.0f,      0.0f, 0.0f};
constexpr LwUnitParameter kDepthCueParams[] = {
    PARAM(DepthCueBlock, near_hither, kLiParamReal, "near_hither"),
    PARAM(DepthCueBlock, far_hither, kLiParamReal, "far_hither"),
    PARAM(DepthCueBlock, background, kLiParamColour, "background colour"),
    PARAM(DepthCueBlock, near_eye, kLiParamReal, "near_eye"),
    PARAM(DepthCueBlock, far_eye, kLiParamReal, "far_eye"),
    PARAM(DepthCueBlock, from_eye, kLiParamSwitch, "from_eye"),
    PARAM(DepthCueBlock, hither, kLiParamReal, "hither"),
    PARAM(DepthCueBlock, yon, kLiParamReal, "yon"),
    PARAM(DepthCueBlock, mix, kLiParamReal, "mix"),
};
LW_DEFINE_UNIT(DepthCue, DepthCueBlock, kDepthCueDefaults, kDepthCueParams)

void DepthCuePrepare(void* p) {
    auto* b = static_cast<DepthCueBlock*>(p);
    if (!b->from_eye) {
        // With hither 10, yon 110 and fractions 0.2 and 0.7, the fade runs from distance 30 to 80.
        float span = b->yon - b->hither;
        b->near_distance = b->hither + span * b->near_hither;
        b->far_distance = b->hither + span * b->far_hither;
    } else {
        b->near_distance = b->near_eye;
        b->far_distance = b->far_eye;
    }
    if (b->near_distance < 0.0f) b->near_distance = 0.0f;
    // A far end in front of the near one is pulled up to it, so range cannot turn negative and
    // reverse the fade.
    if (b->far_distance < b->near_distance) b->far_distance = b->near_distance;
    // When both ends coincide, a range of 1 keeps the division in DepthCueEvaluate finite; the
    // fade then takes one unit of distance.
    b->range = b->far_distance > b->near_distance ? b->far_distance - b->near_distance : 1.0f;
    AskBackgroundFog(b->mix, b->background);
}
void DepthCueEvaluate(void* p) {
    auto* b = static_cast<DepthCueBlock*>(p);
    // With the ends at 30 and 80, a sample at distance 55 gets f = 0.5. The clamps below hold f at
    // 0 before the near end and at 1 past the far end.
    float f = (EyeDistance() - b->near_distance) / b->range;
    if (f < 0.0f) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    LwMix(gShadingSample.Co, gShadingSample.Co, b->background, f);
}

// ---- fog ----
struct FogBlock {
    int32_t prepared;
    float distance_hither;
    float colour[3];
    float distance_eye;
    int32_t from_eye;
    float hither;
    float yon;
    float mix;
    // Derived by FogPrepare: the distance at which exp(-1), about 37%, of the sample's own colour
    // is left.
    float distance;
};
constexpr FogBlock kFogDefaults = {0, 0.5f, {1, 1, 1}, 6000.0f, 0, 0.0f, 0.0f, 0.5f, 0.0f};
constexpr LwUnitParameter kFogParams[] = {
    PARAM(FogBlock, distance_hither, kLiParamReal, "distance_hither"),
    PARAM(FogBlock, colour, kLiParamColour, "fog colour"),
    PARAM(FogBlock, distance_eye, kLiParamReal, "distance_eye"),
    PARAM(FogBlock, from_eye, kLiParamSwitch, "from_eye"),
    PARAM(FogBlock, hither, kLiParamReal, "hither"),
    PARAM(FogBlock, yon, kLiParamReal, "yon"),
    PARAM(FogBlock, mix, kLiParamReal, "mix"),
};
LW_DEFINE_UNIT(Fog, FogBlock, kFogDefaults, kFogParams)

void FogPrepare(void* p) {
    auto* b = static_cast<FogBlock*>(p);
    // With hither 10, yon 110 and the fraction 0.5 this gives 60.
    float d = b->from_eye ? b->distance_eye : b->hither + (b->yon - b->hither) * b->distance_hither;
    // A distance of 0 (hither = yon = 0 by default) would divide by zero.
    b->distance = d > 0.0f ? d : 1.0f;
    AskBackgroundFog(b->mix, b->colour);
}
void FogEvaluate(void* p) {
    auto* b = static_cast<FogBlock*>(p);
    // f falls from 1 at the eye to 0.37 at one fog distance and 0.14 at two. It shrinks with
    // distance, so the colours stand in the opposite order to DepthCueEvaluate's mix.
    float f = std::exp(-EyeDistance() / b->distance);
    LwMix(gShadingSample.Co, b->colour, gShadingSample.Co, f);
}

void NoneEvaluate(void*) {
}

#undef PARAM

}  // namespace

// Pastes the prefix into the evaluate and prepare names, so a fading unit must define both under
// that pattern.
#define FOREGROUND_UNIT(prefix)                                                        \
    LW_REGISTER_UNIT(LiRegisterForegroundShader, kFadeNeeds, prefix, prefix##Evaluate, \
                     prefix##Prepare, nullptr, nullptr, 0)

int LwRegisterForegroundNone(const char* name) {
    // Declares no needed sample fields, since the evaluator reads none.
    LW_REGISTER_UNIT_NEEDS(LiRegisterForegroundShader, 0, nullptr, LwEmptyUnit, NoneEvaluate,
                           nullptr, nullptr, nullptr, 0);
}

int LwRegisterForegroundFog(const char* name) {
    FOREGROUND_UNIT(Fog);
}

int LwRegisterForegroundDepthCue(const char* name) {
    FOREGROUND_UNIT(DepthCue);
}
