/* A C host: includes every public header and runs one compressor frame and
 * one spectrum-meter refresh through the shared library. */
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
  printf("c host ok\n");
  return 0;
}
