/*
 * Fills the library's one descriptor from the identity constants, with the features first copied
 * into an array that ends in null.
 */
#include "Descriptor.h"

#include <array>
#include <utility>

#include "Identity.h"

namespace clapplugin {

namespace {

template <size_t... I>
constexpr std::array<const char*, sizeof...(I) + 1> terminated(std::index_sequence<I...>) {
    return {identity::kClapFeatures[I]..., nullptr};
}
constexpr auto kFeatures =
    terminated(std::make_index_sequence<std::size(identity::kClapFeatures)>());

}  // namespace

// Filled by position, so the order must stay that of clap_plugin_descriptor; swapped strings would
// still compile.
const clap_plugin_descriptor_t kDescriptor = {CLAP_VERSION_INIT,
                                              identity::kClapId,
                                              identity::kEffectName,
                                              identity::kVendor,
                                              "",
                                              "",
                                              "",
                                              identity::kVersion,
                                              identity::kClapDescription,
                                              kFeatures.data()};

}  // namespace clapplugin
