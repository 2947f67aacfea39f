// Our declarations of the CLAP binary interface, for C and C++: the plug-in and its host, their
// events and process call, the extensions we use on both sides and preset discovery.
#pragma once

#include "ClapEvents.h"
#include "ClapExtensions.h"
#include "ClapPlugin.h"
#include "ClapPresets.h"
#include "ClapTypes.h"
