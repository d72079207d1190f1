/* A C host: includes every public header and runs one compressor frame
 * through the shared library. */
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
