/* A C host: includes every public header and runs one compressor frame and
 * one frame of several other families through the shared library. */
#include <stdio.h>

#include "ondrava_all_headers.h"

int main(void) {
  static CompMemStruct comp;
  int16_t frame[8] = {1000, -1000, 2000, -2000, 3000, -3000, 4000, -4000};
  if (OndravaCompInit(&comp) != 0) return 1;
  if (OndravaCompOutGainConfig(&comp, 6) != 0) return 1;
  if (OndravaCompConfigALL(&comp, frame, 8, 0, 6) != 0) return 1;
  if (OndravaCompExe(&comp) != 0) return 1;
  if (OndravaCompInit(NULL) != -1) return 1;
  /* The gain fades in from 0, so the first pairs come out nearly silent. */
  if (frame[0] < -100 || frame[0] > 100) return 1;
  {
    /* Bass enhancement in bypass: the output is the input, and its exported
     * flag is readable from C. */
    int16_t in[4] = {100, -200, 300, -400}, out[4] = {0, 0, 0, 0};
    if (OndravaBEInit() != 0 || DeviceModeORProfileChangedFlag != 0) return 1;
    if (OndravaBEConfigALL(in, out, 1, 4, 0) != 0 || OndravaBEExe() != 0) return 1;
    if (out[3] != -400 || OndravaBEOutModeConfig(3) != -1) return 1;
  }
  {
    /* The effect box: a record, the exported state and a frame counted in pairs. */
    static sFlangeParameter fl;
    int16_t pcm[4] = {16384, 16384, 16384, 16384};
    if (init_flange_para(&fl) != 0 || fl.delayLine != frange_DlyBuf || tf_L != 1) return 1;
    if (exe_lin_flange(pcm, pcm, 2, &fl) != 0 || deline_point_fla_L != 2) return 1;
    if (exe_lin_tremolo(pcm, pcm, 0) != -1) return 1;
  }
  /* Music clarity at 44100 Hz: silence stays silent; a frame length that is
   * not a multiple of 4 is refused. */
  {
    static int16_t pcm[16];
    if (OndravaMC_Init() != 0) return 1;
    if (OndravaMC_Cfg_All(pcm, pcm, 16, 1) != 0) return 1;
    if (OndravaMC_Cfg_FrmLen(6) != ONDRAVA_MC_REJECTED) return 1;
    if (OndravaMC_Exe() != 0 || pcm[0] != 0 || pcm[15] != 0) return 1;
  }
  {
    /* A constant block: all of it in the lowest band, nothing above. */
    static GLMStruct meter;
    static int16_t pcm[512];
    int16_t bars[19];
    int i;
    for (i = 0; i < 512; ++i) pcm[i] = 30000;
    if (OndravaGLMExe(&meter) != -1) return 1; /* not initialised */
    if (OndravaGLMInit(&meter) != 0 || OndravaGLMIoConfig(&meter, pcm, bars) != 0) return 1;
    if (OndravaGLMExe(&meter) != 0) return 1;
    if (bars[0] != 16) return 1;
    for (i = 1; i < 19; ++i) {
      if (bars[i] != 0) return 1;
    }
  }
  {
    /* The externalization on the loudspeaker output passes its input through. */
    int16_t in[4] = {1, -2, 3, -4}, out[4] = {0, 0, 0, 0};
    if (OndravaExtInit() != 0) return 1;
    OndravaExtConfigAll(in, out, 1, 4, 1, 0);
    if (OndravaExtExe() != 0 || out[3] != -4) return 1;
  }
  {
    /* The movie mode, and one of its exported tables read as C data. */
    static int16_t pcm[64];
    if (OndravaVLMVInit() != 0) return 1;
    if (OndravaVLMVConfigAll(pcm, pcm, 1, 64, 1, 1) != 0) return 1;
    if (OndravaVLMVExe() != 0 || pcm[0] != 0) return 1;
    if (fir_d_vlmv_spk[17] != 15918 || AM_vlmv[6][0] != 27025) return 1;
  }
  printf("c host ok\n");
  return 0;
}
