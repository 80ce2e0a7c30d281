#pragma once

/// Symbols of the host library that plug-ins and the filter host may call.
/// The filters are built with hidden visibility; only what carries one of
/// these two macros can be found from outside its library.
#define QXHOST_API __attribute__((visibility("default")))

/// The three C-linkage entries of a plug-in (conversion, version, description)
/// are declared with this macro so that `dlsym` finds them by name.
#define FILTER_EXPORT extern "C" __attribute__((visibility("default")))
