#include <pixfunc/pixfunc.h>

CPixfunc& CPixfunc::operator=(const CPixfunc&) { return *this; }
