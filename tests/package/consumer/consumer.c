/* A host built against the installed library: the equalizer's flat preset
 * passes a frame unchanged, and its rock preset changes it. */
#include <ondrava/ondravaeq8.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  static EQMemStruct eq;
  int16_t in[256], out[256];
  int i;
  for (i = 0; i < 256; ++i) in[i] = (int16_t)(i * 97 - 12000);
  if (OndravaMp3EQInit(&eq) != 0 ||
      OndravaMp3EQConfigAll(&eq, in, out, 256, 0, 0 /* flat */, 1, 15, NULL) != 0 ||
      OndravaMp3EQExe(&eq) != 0 || memcmp(in, out, sizeof in) != 0) {
    fprintf(stderr, "consumer: the flat preset changed the frame\n");
    return 1;
  }
  if (OndravaMp3EQConfigAll(&eq, in, out, 256, 0, 1 /* rock */, 1, 15, NULL) != 0 ||
      OndravaMp3EQExe(&eq) != 0 || memcmp(in, out, sizeof in) == 0) {
    fprintf(stderr, "consumer: the rock preset left the frame as it was\n");
    return 1;
  }
  printf("consumer ok\n");
  return 0;
}
