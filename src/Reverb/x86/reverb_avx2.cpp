#include "reverb_network.h"
namespace ondrava::reverb {
void late_reverb_avx2(int16_t *buf, int pairs, sRevbPara *net, LineFeed feed) {
  late_reverb_portable(buf, pairs, net, feed);
}
}  // namespace ondrava::reverb
