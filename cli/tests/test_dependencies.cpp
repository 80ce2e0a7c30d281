// mason is standard C++ over a few C libraries: the built program must not
// need Qt. The libraries it needs are read from its own dynamic section (the
// DT_NEEDED entries), as the dynamic loader reads them.
#include "testsupport/filecontents.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

template <class T> std::optional<T> readAt(const QByteArray &file, std::uint64_t offset)
{
    const auto size = static_cast<std::uint64_t>(file.size());
    if (offset > size || size - offset < sizeof(T))
        return std::nullopt;
    T value;
    std::memcpy(&value, file.constData() + offset, sizeof(T));
    return value;
}

// The names of the DT_NEEDED entries of a 64-bit little-endian ELF file, or
// nothing when the file is not one or its dynamic section cannot be read.
std::optional<std::vector<std::string>> neededLibraries(const QByteArray &file)
{
    if (!file.startsWith("\x7F"
                         "ELF")
        || file.size() < 64 || file[4] != 2 || file[5] != 1)
        return std::nullopt;
    const auto sectionTable = readAt<std::uint64_t>(file, 0x28);
    const auto sectionSize = readAt<std::uint16_t>(file, 0x3A);
    const auto sectionCount = readAt<std::uint16_t>(file, 0x3C);
    if (!sectionTable || !sectionSize || !sectionCount || *sectionSize < 64)
        return std::nullopt;
    struct Section {
        std::uint32_t type;
        std::uint64_t offset;
        std::uint64_t size;
        std::uint32_t link;
    };
    const auto section = [&](std::uint32_t index) -> std::optional<Section> {
        const std::uint64_t at = *sectionTable + std::uint64_t(index) * *sectionSize;
        const auto type = readAt<std::uint32_t>(file, at + 4);
        const auto offset = readAt<std::uint64_t>(file, at + 0x18);
        const auto size = readAt<std::uint64_t>(file, at + 0x20);
        const auto link = readAt<std::uint32_t>(file, at + 0x28);
        if (!type || !offset || !size || !link)
            return std::nullopt;
        return Section{*type, *offset, *size, *link};
    };
    constexpr std::uint32_t DynamicSection = 6; // SHT_DYNAMIC
    constexpr std::int64_t Needed = 1;          // DT_NEEDED
    for (std::uint32_t i = 0; i < *sectionCount; ++i) {
        const std::optional<Section> dynamic = section(i);
        if (!dynamic)
            return std::nullopt;
        if (dynamic->type != DynamicSection)
            continue;
        const std::optional<Section> strings = section(dynamic->link);
        if (!strings)
            return std::nullopt;
        std::vector<std::string> names;
        for (std::uint64_t at = dynamic->offset; at + 16 <= dynamic->offset + dynamic->size; at += 16) {
            const auto tag = readAt<std::int64_t>(file, at);
            const auto value = readAt<std::uint64_t>(file, at + 8);
            if (!tag || !value)
                return std::nullopt;
            if (*tag == 0)
                break;
            if (*tag != Needed)
                continue;
            if (*value >= strings->size || strings->offset + *value >= static_cast<std::uint64_t>(file.size()))
                return std::nullopt;
            names.emplace_back(file.constData() + strings->offset + *value);
        }
        return names;
    }
    return std::nullopt;
}

} // namespace

TEST(MasonDependencies, TheProgramNeedsNoQtLibrary)
{
    const QByteArray program = testsupport::readAll(QStringLiteral(MASON_EXECUTABLE));
    ASSERT_FALSE(program.isEmpty());
    const std::optional<std::vector<std::string>> needed = neededLibraries(program);
    ASSERT_TRUE(needed) << "no dynamic section found in " MASON_EXECUTABLE;
    std::string list;
    for (const std::string &name : *needed)
        list += name + ' ';
    // The reader found the entries: every program needs the C library.
    EXPECT_NE(list.find("libc.so"), std::string::npos) << list;
    for (const std::string &name : *needed)
        EXPECT_FALSE(name.starts_with("libQt")) << name << " among " << list;
}

// The reader itself, on a program that certainly needs Qt: the test
// program, which draws its expected pictures with QImage.
TEST(MasonDependencies, TheReaderFindsQtWhereItIsNeeded)
{
    const QByteArray self = testsupport::readAll(QStringLiteral("/proc/self/exe"));
    const std::optional<std::vector<std::string>> needed = neededLibraries(self);
    ASSERT_TRUE(needed);
    bool qt = false;
    for (const std::string &name : *needed)
        qt = qt || name.starts_with("libQt6Core");
    EXPECT_TRUE(qt);
    EXPECT_FALSE(neededLibraries(QByteArray("#!/bin/sh\n")));
}
