// Our declarations of the CLAP binary interface, for C and C++: the plug-in and its host, their
// events and process call, and the extensions we use on both sides.
#pragma once

#include "ClapEvents.h"
#include "ClapExtensions.h"
#include "ClapPlugin.h"
#include "ClapTypes.h"
