// Compiled as processor code by a test that expects the compiler to refuse it: the processor's
// layer must not reach any header of the editor's.
#include "CaldervaneEditor.h"
