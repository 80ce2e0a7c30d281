#pragma once

// What every filter plug-in shares with the host: the progress callback, the
// version record, the description text, the filter configuration and the
// memory blocks.

#include "filters/common/qxexport.h"
#include "filters/common/qxstring.h"

#include <cstddef>
#include <cstdint>
#include <map>

class QxStream;
class Graphic;
class FilterConfigItem;

/// The host's progress-and-cancel hook: called with the caller data the host
/// passed in and a percent from 0 to 100. A result of 1 asks the plug-in to
/// cancel; every other value means go on. May be null.
using ProgressCallback = uint8_t (*)(void *callerData, uint16_t percent);

/// The record GetVersionInfo returns: 71 bytes of single-byte text, each field
/// ended by a zero byte inside its width (bytes after it are not cleared),
/// except the minor letter which has no terminator.
struct VersionRecord {
    char time[20];     ///< build time "hh:mm:ss"
    char date[20];     ///< build date "Mmm dd yyyy"
    char update[5];    ///< product update number
    char minor;        ///< minor letter
    char build[5];     ///< build number
    char platform[20]; ///< platform tag
};
static_assert(sizeof(VersionRecord) == 71, "the version record is 71 bytes");

/// The plug-in exports as the host looks them up by name ("GraphicImport",
/// "GraphicExport", "GetVersionInfo", "component_getDescriptionFunc"). An
/// import stores a new graphic into the caller's on success; an export only
/// reads the graphic and writes at the stream's current position. Both return
/// true on success.
using PFilterImportCall = bool (*)(QxStream &stream, Graphic &graphic, ProgressCallback callback, void *callerData,
                                   FilterConfigItem *configItem);
using PFilterExportCall = bool (*)(QxStream &stream, const Graphic &graphic, ProgressCallback callback,
                                   void *callerData, FilterConfigItem *configItem);
using PVersionInfoCall = VersionRecord *(*)();
using PDescriptionCall = const char *(*)();

namespace qxhost {
/// Allocates a new record with the global operator new and fills it with the
/// given compile stamps (pass the plug-in's own __DATE__ and __TIME__, so each
/// library carries its own) and the product's update, minor letter, build and
/// platform tag. The caller releases it with delete.
QXHOST_API VersionRecord *NewVersionRecord(const char *compileDate, const char *compileTime);

/// The constant component description of every plug-in (zero-terminated
/// UTF-8, 14 lines and an empty one). Its `language` element names the
/// component loader's identifier for native shared libraries, QX_LOADER_LANGUAGE.
QXHOST_API const char *ComponentDescription();
#define QX_LOADER_LANGUAGE "c++"
} // namespace qxhost

/// The host's filter configuration: named 32-bit values.
class QXHOST_API FilterConfigItem {
public:
    FilterConfigItem() = default;
    /// The stored value for `key`, or `defaultValue` when none is stored.
    int32_t ReadInt32(const OUString &key, int32_t defaultValue) const;
    void WriteInt32(const OUString &key, int32_t value);

private:
    std::map<OUString, int32_t> m_values;
};

/// Working memory for plug-ins. Flag bit 1 (the flags the plug-ins pass) asks
/// for zero-filled memory. Null when `bytes` is 0, above the bitmap byte cap,
/// or not available. Release with QxMemFree (null is allowed).
inline constexpr uint16_t QXMEM_FLAG_ZERO = 0x0001;
extern "C" QXHOST_API void *QxMemAlloc(size_t bytes, uint16_t flags);
extern "C" QXHOST_API void QxMemFree(void *block);
