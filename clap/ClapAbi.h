// Our declarations of the CLAP binary interface, for C and C++: the plug-in and its host, their
// events and process call.
#pragma once

#include "ClapEvents.h"
#include "ClapPlugin.h"
#include "ClapTypes.h"
