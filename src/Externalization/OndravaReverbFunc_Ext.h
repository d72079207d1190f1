/* Network set-up of the externalization's reverb copy. The records are the
 * reverb's own types (sRevbPara, sLatePara); the copy lays its lines out in
 * pools of its own. */
#ifndef ONDRAVAREVERBFUNC_EXT_H
#define ONDRAVAREVERBFUNC_EXT_H

#include <stdint.h>

#include "OndravaReverbFunc.h"
#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* Lays the three delay lines and three all-pass lines of `mode` (0..6) at
 * sampling-rate code `FS` (0..5) out in the copy's own pools, clears them and
 * loads the copy's gains and weights into *Para. Unlike Set_Late_Channel it
 * leaves the damping low-pass outputs and states (lpf_out, h_1, d_1, t_1) as
 * they were. A null record or a mode or code outside those ranges changes
 * nothing. */
ONDRAVA_API void Set_Late_Channel_Ext(sRevbPara *Para, int16_t mode, int16_t FS);

ONDRAVA_END_DECLS

#endif /* ONDRAVAREVERBFUNC_EXT_H */
