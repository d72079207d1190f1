#include "fixed_form.h"

#include "ondrava_fixed.h"

namespace ondrava {

bool library_uses_dsp_primitives() { return kDspPrimitives; }

}  // namespace ondrava
