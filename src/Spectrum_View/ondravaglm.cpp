// Spectrum view control: the block's set-up, and the analysis call with the
// mono mix and the rise-and-fall animation of the bars.
#include "ondravaglm.h"

#include "glm.h"
#include "glm_state.h"
#include "ondrava_fixed.h"
#include "ondravaglm_state.h"

namespace ondrava::glm {

const int16_t _19BandOrderTable[ONDRAVA_GLM_BANDS + 1] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                          11, 14, 18, 23, 31, 42, 57, 76, 98, 128};
int16_t LeftPCM[256];
int16_t GLMRealOld[ONDRAVA_GLM_BANDS];
int16_t GLMViewOld[ONDRAVA_GLM_BANDS];

namespace {

// A bar jumps when its level plus one exceeds what it shows by more than
// this, and otherwise falls by kFall per call.
constexpr int kJump = 5;
constexpr int kFall = 3;
constexpr int kStepsPerHeight = 5;

}  // namespace
}  // namespace ondrava::glm

using namespace ondrava::glm;

extern "C" int OndravaGLMInit(GLMStruct *GLMst) {
  if (GLMst == nullptr) return ONDRAVA_GLM_REFUSED;
  GLMst->numOfBand = ONDRAVA_GLM_BANDS;
  for (int i = 0; i <= ONDRAVA_GLM_BANDS; ++i) GLMst->bandOrder[i] = _19BandOrderTable[i];
  return 0;
}

extern "C" int OndravaGLMIoConfig(GLMStruct *GLMst, int16_t *pcmIn, int16_t *graphicOut) {
  if (GLMst == nullptr) return ONDRAVA_GLM_REFUSED;
  GLMst->pcm = pcmIn;
  GLMst->vslData = graphicOut;
  return 0;
}

extern "C" int OndravaGLMExe(GLMStruct *GLMst) {
  if (GLMst == nullptr || GLMst->pcm == nullptr || GLMst->vslData == nullptr ||
      GLMst->numOfBand != ONDRAVA_GLM_BANDS || !band_table_ok(GLMst->bandOrder, GLMst->numOfBand)) {
    return ONDRAVA_GLM_REFUSED;
  }
  const int16_t *pcm = GLMst->pcm;
  int16_t *v = GLMst->vslData;

  for (int i = 0; i < 256; ++i) {
    LeftPCM[i] = ondrava::narrow_16((pcm[2 * i] >> 1) + (pcm[2 * i + 1] >> 1));
  }
  exeGLM(LeftPCM, v, GLMst->bandOrder, GLMst->numOfBand);

  bool changed = false;
  for (int j = 0; j < ONDRAVA_GLM_BANDS; ++j) changed = changed || v[j] != GLMRealOld[j];

  for (int j = 0; j < ONDRAVA_GLM_BANDS; ++j) {
    const int n = v[j] + 1;
    int h = n;
    if (changed) {
      GLMRealOld[j] = v[j];
      const int o = GLMViewOld[j];
      if (n <= o + kJump) h = o > 2 ? o - kFall : 0;
    }
    GLMViewOld[j] = ondrava::narrow_16(h);
    v[j] = ondrava::narrow_16(h / kStepsPerHeight);
  }
  return 0;
}
