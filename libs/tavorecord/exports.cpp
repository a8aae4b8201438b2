// The screen recorder's exported factory.
#include <new>

#include <tavorecord/tavorecord.h>

#include "recorder.h"

// Creates the recorder, or gives null when memory runs out, and deletes it through its concrete
// type, as the interface's destructor is protected.
CTavoRecord* SR_CreateClassObject() { return new (std::nothrow) tavorecord::CTavoRecordEx; }

void SR_DeleteClassObject(CTavoRecord* p) { delete static_cast<tavorecord::CTavoRecordEx*>(p); }
