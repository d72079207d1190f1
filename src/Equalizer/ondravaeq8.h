/* Equalizer: eight biquad bands (a low shelf, six peaking sections and a high
 * shelf) with 15 preset curves and a user curve, ending in the module's own
 * output compressor.
 *
 * The host owns an EQMemStruct and passes it to every call; the module keeps
 * its own copy of the settings and processes frames from that copy. Settings
 * that change the filters (rate, output path, mode) take effect at the start
 * of the next OndravaMp3EQExe; filter histories and the compressor state carry
 * over. Every function returns ONDRAVA_EQ_ERR_NULL_BLOCK for a null block.
 *
 * Call OndravaMp3EQInit before anything else. Until the first OndravaMp3EQInit
 * the module's copy of the settings is as loaded, all zero: rate code 0, mode 0
 * (bypass), no buffers, frame length 0. A frame call then returns 0 and copies
 * the input once buffers and a length are set, rather than
 * ONDRAVA_EQ_ERR_NO_RATE, which only follows an OndravaMp3EQInit. The host's
 * own block is read for its frame length and compared by the single setters;
 * its pointers are never followed. */
#ifndef ONDRAVAEQ8_H
#define ONDRAVAEQ8_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* Equalizer block. */
typedef struct {
  int16_t *EQInBuf;  /* input frame, interleaved stereo; not owned */
  int16_t *EQOutBuf; /* output frame; not owned; may be the input buffer */
  int EQPCMNum;      /* frame length in values, both channels; -1 while unset */
  int EQSampleRate;  /* sampling-rate code 0..6; -1 while unset */
  int EQMode;        /* 0 flat bypass, 1..14 presets, 15 user curve; -1 while unset */
  int EQModeOutput;  /* output path: 1 allows bass boosts; 0 also limits the user
                        curve's two lowest bands to cuts */
  int EQMaxMode;     /* recorded only */
  int16_t EQInfo[8]; /* band gains in dB, band 0 the lowest; -1 while unset */
} EQMemStruct;

/* Results of OndravaMp3EQExe besides the coefficient-selection codes of ModCoeff. */
enum {
  ONDRAVA_EQ_OK = 0,
  ONDRAVA_EQ_ERR_NULL_BLOCK = -1,     /* the block pointer is null; also a bad mode in
                                         OndravaMp3EQConfigMode */
  ONDRAVA_EQ_ERR_FRAME_LENGTH = -2,   /* the given block's frame length is 0 or less */
  ONDRAVA_EQ_ERR_NO_RATE = -18,       /* no sampling-rate code was set since OndravaMp3EQInit */
  ONDRAVA_EQ_ERR_NULL_BUFFER = -19,   /* the input or output buffer is null; nothing written */
  ONDRAVA_EQ_ERR_FRAME_TOO_LONG = -20 /* the frame holds more than ONDRAVA_EQ_MAX_FRAME_LENGTH
                                         values; nothing written */
};

/* The longest frame, in values of both channels: the output compressor keeps
 * its frame length in 16 bits. */
#define ONDRAVA_EQ_MAX_FRAME_LENGTH 32767

ONDRAVA_API int OndravaMp3EQInit(EQMemStruct *EQMem);
ONDRAVA_API int OndravaMp3EQConfigInBuf(EQMemStruct *EQMem, int16_t *pinbuf);
ONDRAVA_API int OndravaMp3EQConfigOutBuf(EQMemStruct *EQMem, int16_t *poutbuf);
ONDRAVA_API int OndravaMp3EQConfigPCMNum(EQMemStruct *EQMem, int PCMNum);
/* Marks the coefficients stale when the code differs from the block's. */
ONDRAVA_API int OndravaMp3EQConfigSampleRate(EQMemStruct *EQMem, int sampleRate);
/* Marks the coefficients stale when the path changes; the band gains follow
 * at the next OndravaMp3EQConfigMode. */
ONDRAVA_API int OndravaMp3EQConfigModeOutput(EQMemStruct *EQMem, int ModeOutput);
ONDRAVA_API int OndravaMp3EQConfigMaxMode(EQMemStruct *EQMem, int MaxMode);
/* Mode 0..14 loads the preset gains; mode 15 takes the eight user gains of
 * EQ_info (read only then), clamped to -6..+6 dB. Returns -1 for a mode
 * outside 0..15, or for mode 15 with a null EQ_info, and changes nothing. */
ONDRAVA_API int OndravaMp3EQConfigMode(EQMemStruct *EQMem, int Mode, const int16_t *EQ_info);
/* Sets everything in one call; only a null block is reported. */
ONDRAVA_API int OndravaMp3EQConfigAll(EQMemStruct *EQMem, int16_t *pinbuf, int16_t *poutbuf,
                                      int len, int sampleRate, int EQ_mode, int ModeOutput,
                                      int MaxMode, const int16_t *EQ_info);
/* Processes one frame from the module's copy of the settings. Checks, in this
 * order: a null block, the given block's frame length (0 or less), the module's
 * frame length (above ONDRAVA_EQ_MAX_FRAME_LENGTH, also in bypass), no rate
 * code, then the coefficient selection when a setting changed (ModCoeff's
 * codes), then null buffers. A refused frame writes nothing. */
ONDRAVA_API int OndravaMp3EQExe(EQMemStruct *EQMem);

ONDRAVA_END_DECLS

#endif /* ONDRAVAEQ8_H */
