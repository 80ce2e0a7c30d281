#include "filters/common/qxfilter.h"

#include "filters/common/qxbitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qxhost {
namespace {

// Copies `text` with its terminator into a field of `width` bytes; only the
// bytes up to the terminator are written.
template <size_t N> void Stamp(char (&field)[N], const char *text)
{
    const size_t n = std::min(std::strlen(text), N - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

// The platform tag of the version record names the machine a library was
// built for: "unxlngi4.pro" for x86 Linux; the big-endian builds carry their
// own, in the same pattern (SPARC "unxlngs4.pro", PowerPC "unxlngppc4.pro").
#if defined(__sparc__)
constexpr char kPlatformTag[] = "unxlngs4.pro";
#elif defined(__powerpc__)
constexpr char kPlatformTag[] = "unxlngppc4.pro";
#else
constexpr char kPlatformTag[] = "unxlngi4.pro";
#endif

constexpr char kDescription[]
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE module-description PUBLIC \"-//Orvane//DTD ComponentDescription 1.0//EN\" "
      "\"module-description.dtd\">\n"
      "<module-description xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
      "    <module-name> XXX </module-name>\n"
      "    <component-description>\n"
      "        <author> automatic generated </author>\n"
      "        <name> XXX </name>\n"
      "        <description> no description yet. </description>\n"
      "        <loader-name> com.orvane.core.loader.SharedLibrary\t</loader-name>\n"
      "        <language> " QX_LOADER_LANGUAGE
      "\t</language>\n"
      "        <status value=\"under_construction\"/>\n"
      "        <supported-service>\tXXX </supported-service>\n"
      "\t</component-description>\n"
      "</module-description>\n"
      "\n";

} // namespace

VersionRecord *NewVersionRecord(const char *compileDate, const char *compileTime)
{
    auto *record = new VersionRecord; // not cleared: only the terminated texts count
    Stamp(record->time, compileTime ? compileTime : "");
    Stamp(record->date, compileDate ? compileDate : "");
    Stamp(record->update, "641");
    record->minor = 'z';
    Stamp(record->build, "7663");
    Stamp(record->platform, kPlatformTag);
    return record;
}

const char *ComponentDescription()
{
    return kDescription;
}

} // namespace qxhost

int32_t FilterConfigItem::ReadInt32(const OUString &key, int32_t defaultValue) const
{
    const auto it = m_values.find(key);
    return it == m_values.end() ? defaultValue : it->second;
}

void FilterConfigItem::WriteInt32(const OUString &key, int32_t value)
{
    m_values[key] = value;
}

extern "C" void *QxMemAlloc(size_t bytes, uint16_t flags)
{
    if (bytes == 0 || bytes > qxhost::GetBitmapByteCap())
        return nullptr;
    return (flags & QXMEM_FLAG_ZERO) ? std::calloc(bytes, 1) : std::malloc(bytes);
}

extern "C" void QxMemFree(void *block)
{
    std::free(block);
}
