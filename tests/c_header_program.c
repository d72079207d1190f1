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
  /* The externalization on the loudspeaker output passes its input through. */
  int16_t ext_in[4] = {1, -2, 3, -4}, ext_out[4] = {0, 0, 0, 0};
  if (OndravaExtInit() != 0) return 1;
  OndravaExtConfigAll(ext_in, ext_out, 1, 4, 1, 0);
  if (OndravaExtExe() != 0 || ext_out[3] != -4) return 1;
  printf("c host ok\n");
  return 0;
}
