// CPixfunc's assignment, which copies nothing: the class holds no state.
#include <pixfunc/pixfunc.h>

CPixfunc& CPixfunc::operator=(const CPixfunc&) { return *this; }
