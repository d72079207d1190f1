// Late reverb kernel of the externalization's reverb copy: the reverb's
// network with the plain-sum delay-line feed.
#include "reverb_Ext_arm9e.h"

#include "reverb_ext_state.h"
#include "reverb_network.h"

extern "C" void LateReverb_Ext(int16_t *buf, int16_t * /*unused*/, int n, sRevbPara *Para) {
  namespace rv = ondrava::reverb;
  if (buf == nullptr || Para == nullptr || n < 1 || !rv::network_set_up(*Para)) return;
  rv::late_reverb<rv::LineFeed::kPlainSum>(buf, n, *Para, ondrava::reverb_ext::late_scratch);
}
