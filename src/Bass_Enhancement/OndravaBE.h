/* Bass enhancement: the exported functions that configure the module and run
 * it over one stereo frame.
 *
 * The module strengthens the perceived bass for three kinds of device:
 * earphones (device mode 0), a small loudspeaker (1, the micro speaker) and
 * a mixed mode with three resonant bands (2), each with a few tuning
 * profiles. Its filters are tuned at 44100 Hz and serve every rate code.
 *
 * Output mode 0 is a bypass: the input is copied to the output. Output modes
 * 1 and 2 are presets of the mixed mode with gain 25000 (profile 1, the 60
 * set; profile 2, the 1200 set). In processing, a frame halves the caller's
 * input buffer in place, runs the device mode's kernel from the input into
 * the output buffer, and levels the output in place with the module's
 * compressor at out-gain 8, on every processed frame.
 *
 * A new gain weights the next frame, and a new device mode chooses the next
 * frame's kernel, but the filters follow device mode and profile only at the
 * next OndravaBECoeffConfig (OndravaBEOutModeConfig runs it on a change of
 * output mode); until then a kernel runs with the filters chosen before.
 * Filter, envelope and integrator states carry over every change and are
 * never reset.
 *
 * Frames: FrameLength values of both channels, at most 32767 by its type. An
 * odd length processes the whole pairs; the last, unpaired value is halved
 * like the others and copied to its place in the output, where the
 * compressor leaves it alone.
 *
 * Call OndravaBEInit first: before it every function other than OndravaBEInit
 * returns -1 and does nothing. The compressor levels a processed frame only
 * once it has the output buffer, the frame length and a rate code, which
 * OndravaBEConfigALL gives it. OndravaBEInit takes its buffer and length away
 * again (configure them after it, or frames come out unlevelled), and until a
 * first rate code reaches it (OndravaBESamplingRateConfig or
 * OndravaBEConfigALL) its gain cannot rise from 0 and frames come out silent. */
#ifndef ONDRAVABE_H
#define ONDRAVABE_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* Set to 1 by OndravaBEDeviceModeConfig and by a change of profile, cleared
 * by OndravaBEInit; the module itself never reads it. */
ONDRAVA_API extern int16_t DeviceModeORProfileChangedFlag;

/* Selects the mixed device mode, clears the flag and resets the compressor
 * (out-gain 6). Every other setting, the filter mapping and the output mode
 * are kept; before any OndravaBEOutModeConfig the output mode is unset and
 * frames are processed. Returns 0. */
ONDRAVA_API int OndravaBEInit(void);
/* The configuration functions store their value unchecked and return 0. */
ONDRAVA_API int OndravaBEInOutBufConfig(int16_t *InBuf, int16_t *OutBuf);
ONDRAVA_API int OndravaBESamplingRateConfig(int16_t samplingRate);
ONDRAVA_API int OndravaBEFrameLengthConfig(int16_t FrameLength);
ONDRAVA_API int OndravaBEDeviceModeConfig(int16_t DeviceMode);
ONDRAVA_API int OndravaBEProfileConfig(int16_t Profile);
/* Stored only. */
ONDRAVA_API int OndravaBEInputGainConfig(int16_t InputGain);
/* Weight of the enhancement, Q15: 0 removes the low band and adds nothing. */
ONDRAVA_API int OndravaBEGainConfig(int16_t Gain);
/* Chooses the filters for the current device mode and profile. A profile
 * outside the device mode's table keeps the filters chosen before. */
ONDRAVA_API int OndravaBECoeffConfig(void);
/* 0 bypass, 1 and 2 the presets above; any other value returns -1 and
 * changes nothing. A mode equal to the current one does nothing else; a new
 * one sets its preset (mode 0 none) and chooses the filters. */
ONDRAVA_API int OndravaBEOutModeConfig(int16_t OutMode);
/* Rate code, buffers, frame length and output mode, then the compressor at
 * out-gain 6. Returns 0 even when the output mode was rejected. */
ONDRAVA_API int OndravaBEConfigALL(int16_t *InBuf, int16_t *OutBuf, int16_t SampleRate,
                                   int16_t FrameLength, int16_t OutMode);
/* Processes one frame. Returns 0, or -1:
 *   - FrameLength below 1, a null buffer, or (in processing) a device mode
 *     0..2 whose filters were never chosen: nothing is read or written;
 *   - a device mode outside 0..2 in processing: the input is halved, no
 *     kernel runs, and the compressor still levels the output buffer. */
ONDRAVA_API int OndravaBEExe(void);

ONDRAVA_END_DECLS

#endif /* ONDRAVABE_H */
