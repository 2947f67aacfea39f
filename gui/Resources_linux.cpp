// Linux has no resource section: the images come from the table embedded at build time.
#include "EmbeddedResources.h"
#include "Resources.h"

ResourceBytes findResource(long id, ResourceType type) {
    for (size_t i = 0; i < kEmbeddedResourceCount; ++i) {
        const EmbeddedResource& r = kEmbeddedResources[i];
        if (r.id == id && r.type == type) return {r.data, r.size};
    }
    return {};
}
