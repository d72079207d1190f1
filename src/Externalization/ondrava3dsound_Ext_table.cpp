// The chain's widening filter: the sum and difference sets agree within 60
// counts up to lag 18 and part from lag 19, where the cross-feed path starts.
// The newwide_ext pair is in ondrava3dsound_Ext_table_designed.cpp.
#include "ondrava3dsound_Ext_table.h"

// clang-format off
const int16_t newwide_oldext_coeff11direct_44k_q14_64tab[kExtTableLength] = {
     -4090,  14359,  11626,  -7725,   -597,  -2523,  -1087,     77,
      -394,    697,    813,    967,   1031,    973,    848,    639,
       406,    158,   -106,   -278,   -714,   -728,   -809,   -923,
      -573,  -1416,   1546,   1939,   -588,    262,      5,    176,
       381,    383,    597,    692,    784,    826,    773,    726,
       675,    569,    462,    318,    202,     94,    -33,   -137,
      -192,   -216,   -228,   -250,   -269,   -247,   -184,   -121,
       -90,    -55,    -41,     -8,     43,     60,     80,     65,
};
const int16_t newwide_oldext_coeff22cross_44k_q14_64tab[kExtTableLength] = {
     -4117,  14311,  11610,  -7746,   -613,  -2507,  -1100,     48,
      -423,    687,    802,    962,   1031,    978,    858,    644,
       400,    140,    -72,   -374,   -334,   -632,   -788,   -718,
     -1087,   -133,  -2911,  -3128,   -322,   -901,   -362,   -293,
      -287,    -88,   -158,   -146,   -172,   -217,   -238,   -266,
      -286,   -306,   -321,   -345,   -351,   -318,   -278,   -233,
      -184,   -125,    -71,    -45,    -19,     21,     48,     55,
        72,     86,     89,     61,     56,     28,      0,    -17,
};
// clang-format on
