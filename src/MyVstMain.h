// The library's entry function and its module handle.
#pragma once

#include "aeffect.h"

// The module handle of the library, from its load notification; the editor loads its images
// through it.
extern void* hInstance;

// Creates one effect for the host; null when the host is unusable or creation failed.
extern "C" AEffect* main_plugin(audioMasterCallback audioMaster);
