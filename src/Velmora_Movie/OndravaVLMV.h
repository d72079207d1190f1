/* Movie mode: the control block, the exported functions that configure the
 * module and run it over one stereo frame, and the speaker-widening pieces.
 *
 * Output mode 1 up/down-mixes the frame through virtual front, centre and
 * 15 ms delayed surround paths, scales the mix by 0.8 and adds a synthetic
 * deep-bass signal to both channels; the compressor then adds 6 dB and keeps
 * peaks below full scale. Output mode 0 halves the frame, widens it with a
 * fixed 64-tap sum/difference cross-feed filter (the widened signal comes 45
 * sample pairs late) and ends in the compressor at 9 dB. A mode of 0 or less
 * copies the input unchanged. The up/down-mix and deep-bass set-up runs inside
 * the configuration calls; every filter history, the deep-bass envelope and
 * the compressor's state carry over setting changes until OndravaVLMVInit.
 *
 * Call OndravaVLMVInit first. Before it the block is as loaded, all zero
 * (length 0, rate code 0, mode 0, output mode 0), and the compressor has no
 * rate factors until a sampling-rate configuration gives them: processed
 * frames come out silent until then. */
#ifndef ONDRAVAVLMV_H
#define ONDRAVAVLMV_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* OndravaVLMVExe's code for a frame it refused, writing nothing: a frame
 * length of 0 or less, a null buffer, or, in output mode 1, an odd length,
 * one above 2304 values, or one the up/down-mix and deep-bass set-up has not
 * been run for (a sampling-rate configuration fills it, and a later length
 * change refills it while a rate code of 0 or more is stored); in output
 * mode 0, an odd length or one above 8192 values. */
#define ONDRAVA_VLMV_BAD_FRAME (-1)

/* The control block. */
typedef struct {
  int16_t *OndravaVLMVInBuf;       /* input frame, interleaved stereo; not owned */
  int16_t *OndravaVLMVOutBuf;      /* output frame; not owned; may equal the input */
  int16_t OndravaVLMVFrameLength;  /* values per frame, both channels; -1 while unset */
  int16_t OndravaVLMVSamplingRate; /* sampling-rate code; -1 while unset */
  int16_t OndravaVLMVMode;         /* 0 or less: bypass; above 0: on; -1 while unset */
  int16_t OndravaVLMVOutputMode;   /* 1 up/down-mix, 0 widening, others: no output;
                                      0 at load, kept by OndravaVLMVInit */
} OndravaVLMVMemStruct;

/* The configuration functions return 0 and store any value. */
ONDRAVA_API int OndravaVLMVInit(void);
ONDRAVA_API int OndravaVLMVInOutConfig(int16_t *InBuf, int16_t *OutBuf);
ONDRAVA_API int OndravaVLMVFrameLengthConfig(int16_t FrameLength);
/* A code equal to the stored one only passes it to the compressor again: -1
 * right after OndravaVLMVInit (the stored "unset" value) sets nothing up, so
 * output mode 1 refuses its frames until another code is configured. */
ONDRAVA_API int OndravaVLMVSamplingRateConfig(int16_t SamplingRate);
ONDRAVA_API int OndravaVLMVModeConfig(int16_t Mode);
ONDRAVA_API int OndravaVLMVOutputModeConfig(int16_t OutputMode);
ONDRAVA_API int OndravaVLMVConfigAll(int16_t *InBuf, int16_t *OutBuf, int16_t SamplingRate,
                                     int16_t FrameLength, int16_t Mode, int16_t OutputMode);

/* Processes one frame. Returns 0, or ONDRAVA_VLMV_BAD_FRAME. */
ONDRAVA_API int OndravaVLMVExe(void);

/* ---- Speaker widening ---- */

/* The output-mode-0 widening taps, Q14, in the cross-feed kernel's reverse
 * time order (entry 63 weights the current pair); entries 19 to 63 are 0. */
ONDRAVA_API extern const int16_t fir_d_vlmv_spk[64];
ONDRAVA_API extern const int16_t fir_c_vlmv_spk[64];
/* The widening filter's history (63 pairs of sum and difference), then the frame. */
ONDRAVA_API extern int16_t MidBuffer_VLMV_SPK[8320];

/* A per-rate 64-tap widening pair, reversed, kept up to date by the rate
 * configuration (codes 0 to 5; other codes keep the previous pair). Not read
 * by any routine. */
ONDRAVA_API extern int16_t filter_d_VLMV[64];
ONDRAVA_API extern int16_t filter_c_VLMV[64];

/* Crossover sections of ExeSpkWidening, one biquad row (b0, b1, b2, a1, a2,
 * Q14) per sampling-rate code 0 to 6: low-pass and high-pass sharing their
 * poles at about 410 Hz, and a 5 dB cut at 5500 Hz (rows 0 to 5). Row 6 of
 * AM_vlmv is kept as it has always read, but its feedback words put a pole
 * outside the unit circle; ExeSpkWidening uses a stable section of +3.4 dB
 * at 2700 Hz at that rate instead. */
ONDRAVA_API extern const int16_t LPF_vlmv[7][5];
ONDRAVA_API extern const int16_t HPF_500Hz_vlmv[7][5];
ONDRAVA_API extern const int16_t AM_vlmv[7][5];

/* Biquad sets for Directform2ndOrderIIRStereoFrameProc_VLMV (c0..c4, Q14). */
ONDRAVA_API extern const int16_t kCoeff1_44k_VLMV[5];
ONDRAVA_API extern const int16_t kCoeff2_44k_VLMV[5];

/* A state buffer for firFilteringFixed5tab, frames of up to 16376 values. */
ONDRAVA_API extern int16_t firFiltBuff2_VLMV[16384];

/* The crossover widener's parameters. */
typedef struct {
  int32_t samplingrate;  /* rate in hertz; 44100 */
  int16_t numofsamples;  /* values per frame, both channels */
  int16_t del;           /* delay setting; recorded only */
  int16_t gain;          /* Q15 gain, 23198; recorded only */
  int16_t *state;        /* 16-value state buffer; recorded only */
  const int16_t *coeff1; /* kCoeff1_44k_VLMV; recorded only */
  const int16_t *coeff2; /* kCoeff2_44k_VLMV; recorded only */
  int16_t *procbuff;     /* 2 history values, then the frame's scaled high band */
  int32_t *err_compen;   /* 4-value error buffer; recorded only */
} sSimpleSpkWideningPara;

/* Fills *para with the module's buffers and the 44100 Hz settings; the rate
 * argument is ignored. Returns 0; a null record is left alone. */
ONDRAVA_API int initSimpleSpkWidening(sSimpleSpkWideningPara *para, int16_t precessedSamples,
                                      int32_t samplingRate);

/* Two-band crosstalk canceller over one frame of para->numofsamples values,
 * in place: each channel becomes its band above about 410 Hz plus its band
 * below, minus 0.7 times the other channel's upper band of the previous
 * sample pair, then passes the presence section. The crossover follows the
 * movie mode's stored rate code (codes outside 0 to 6: 44100 Hz); its
 * histories persist between calls. para->procbuff must hold 2 +
 * numofsamples values. Returns 0; does nothing for a null pointer or a frame
 * length that is not an even number from 2 to 8192. */
ONDRAVA_API int16_t ExeSpkWidening(int16_t *pio, sSimpleSpkWideningPara *para);

/* 5-tap low-pass (60, 1853, 12600, 1853, 60 in Q14) over both channels in
 * place, wrapping to 16 bits instead of saturating. firFiltBuff holds 4
 * history pairs, then room for the frame: 8 + processingSamples values.
 * Returns 0; does nothing for a null pointer or a frame length that is not an
 * even number from 2 to 16376. */
ONDRAVA_API int16_t firFilteringFixed5tab(int16_t *stereoInput, int16_t *firFiltBuff,
                                          int16_t processingSamples);

ONDRAVA_END_DECLS

#endif /* ONDRAVAVLMV_H */
