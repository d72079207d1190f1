// Which form of the fixed-point primitives the library's own objects were
// compiled with. Internal (hidden in the shared library); the tests compare it
// with what the target promises, so a build that silently fell back to the
// portable form on a DSP-capable core is caught.
#ifndef ONDRAVA_FIXED_FORM_H
#define ONDRAVA_FIXED_FORM_H

namespace ondrava {

// True when the library's kernels use the ARM DSP-extension instructions.
bool library_uses_dsp_primitives();

}  // namespace ondrava

#endif  // ONDRAVA_FIXED_FORM_H
