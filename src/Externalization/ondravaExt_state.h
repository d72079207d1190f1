// The externalization chain's private storage, visible to its sources and
// the tests.
#ifndef ONDRAVAEXT_STATE_H
#define ONDRAVAEXT_STATE_H

#include "ondravaExt.h"
#include "ondravacomp.h"

namespace ondrava::ext {

extern OndravaExtMemStruct OndravaExtstr;
extern CompMemStruct Compstr_Ext;

}  // namespace ondrava::ext

#endif  // ONDRAVAEXT_STATE_H
