// The resource table that the build embeds on platforms without resource sections; generated from
// the resource script, so both platforms carry the same images under the same ids.
#pragma once

#include <cstddef>

#include "Resources.h"

struct EmbeddedResource {
    long id;
    ResourceType type;
    const unsigned char* data;
    size_t size;
};

extern const EmbeddedResource kEmbeddedResources[];
extern const size_t kEmbeddedResourceCount;
