// Reports which form of the fixed-point primitives the library was built with.
#include "fixed_form.h"

#include "ondrava_fixed.h"

namespace ondrava {

bool library_uses_dsp_primitives() { return kDspPrimitives; }

}  // namespace ondrava
