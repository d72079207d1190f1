/* 3D sound stage: the control block and the exported functions that
 * configure the module and run it over one stereo frame.
 *
 * A frame is halved into the output buffer for headroom, filtered in place by
 * the sound mode's cross-feed filter pair, and levelled in place by the
 * module's own compressor at out-gain 6, which restores the level and keeps
 * peaks below full scale. Mode 0 copies the input unchanged. A change of the
 * frame length, rate code, mode or output type marks the module, and the
 * filter set-up runs at the start of the next Ondrava3DExe.
 *
 * Call Ondrava3DInit first. Before it the module's compressor has no gain
 * curve until Ondrava3DConfigAll gives it one: frames configured through the
 * single functions alone come out filtered but neither levelled nor limited. */
#ifndef ONDRAVA3DSOUND_H
#define ONDRAVA3DSOUND_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* Ondrava3DExe's code for a frame it refused: a null buffer, or, in a mode
 * that filters, a frame length that is not positive, odd, or above 8192. */
#define ONDRAVA_3D_BAD_FRAME (-1)

/* The control block. */
typedef struct {
  int16_t *S3DInBuf;       /* input frame, interleaved stereo; not owned; null while unset */
  int16_t *S3DOutBuf;      /* output frame; not owned; null while unset; may equal S3DInBuf */
  int16_t S3DFrameLength;  /* values per frame, both channels; -1 while unset */
  int16_t S3DSamplingRate; /* sampling-rate code; 0 at load, kept by Ondrava3DInit */
  int16_t S3DMode;         /* 0 off, 1 widening, 2 dynamic, 3 surround, 4 speaker; -1 unset */
  int16_t S3DOutType;      /* 0 loudspeaker, other values earphone; -1 while unset */
  int16_t S3DLevel;        /* stored only; -1 while unset */
  int16_t S3DInitFlag;     /* 1 when the filter set-up must run before the next frame */
} S3DMemStruct;

/* The configuration functions return 0 and store any value. */
ONDRAVA_API int Ondrava3DInit(void);
ONDRAVA_API int Ondrava3DInOutConfig(int16_t *InBuf, int16_t *OutBuf);
ONDRAVA_API int Ondrava3DFrameLengthConfig(int16_t FrameLength);
ONDRAVA_API int Ondrava3DSamplingRateConfig(int16_t SamplingRate);
ONDRAVA_API int Ondrava3DModeConfig(int16_t Mode);
ONDRAVA_API int Ondrava3DOutputModeConfig(int16_t OutputMode);
ONDRAVA_API int Ondrava3DLevelConfig(int16_t Level);
ONDRAVA_API int Ondrava3DConfigAll(int16_t SamplingRate, int16_t FrameLength, int16_t *InBuf,
                                   int16_t *OutBuf, int16_t Mode, int16_t OutputMode,
                                   int16_t Level);

/* Processes one frame. Returns 0, or ONDRAVA_3D_BAD_FRAME without writing
 * any buffer (a pending set-up still runs). Outside the filtering modes a
 * frame length of 0 or less processes nothing and returns 0. */
ONDRAVA_API int Ondrava3DExe(void);

ONDRAVA_END_DECLS

#endif /* ONDRAVA3DSOUND_H */
