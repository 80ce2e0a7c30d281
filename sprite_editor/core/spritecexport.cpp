/*
 * Turns a project into a C source and header for the console: the header declares three arrays,
 * and the source defines the sprite attribute table, the block data and the palette, with optional
 * comments between them. exportBaseName and exportPathsFor derive the file names from the dialog's
 * settings. The two text builders produce the contents with CR LF line ends. saveExport chains
 * these steps, refusing outputs that clash with inputs before both files go to the shared file
 * layer.
 */
#include "sprite_editor/core/spritecexport.h"

#include "common/savefile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#ifndef SPRITEMASON_WEB_ADDRESS
#define SPRITEMASON_WEB_ADDRESS "README.md"
#endif

namespace spritemason {

namespace {

// Appends the text and the CR LF that ends every line of both exported files.
void line(std::string &out, std::string_view text)
{
    out += text;
    out += "\r\n";
}

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void formatLine(std::string &out, const char *format, ...)
{
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf returns the length the whole text would need, so a longer line is cut to the 255
    // characters that fit before the terminator; a negative result or empty text appends nothing,
    // and the CR LF is still added.
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (length > 0)
        out.append(buffer, static_cast<std::size_t>(std::min<int>(length, static_cast<int>(sizeof buffer) - 1)));
    out += "\r\n";
}

// The opening line of both files, with makerWebAddress() in parentheses.
std::string toolLine()
{
    return "/* produced by Nocta Spritemason (" + makerWebAddress() + ") */";
}

// Sixteen halfwords on one line, the last character a comma or, on the
// last line of an array, a space.
void sixteenValues(std::string &out, const std::uint16_t *values, bool last)
{
    formatLine(out,
               "  0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X, "
               "0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X%c",
               values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7], values[8],
               values[9], values[10], values[11], values[12], values[13], values[14], values[15], last ? ' ' : ',');
}

} // namespace

std::string makerWebAddress()
{
    return SPRITEMASON_WEB_ADDRESS;
}

std::string exportBaseName(const std::string &exportName)
{
    // The replaced characters are ASCII, which never occurs inside a UTF-8
    // sequence of another character, so the bytes may be replaced one by one.
    std::string name = exportName;
    // For example "gba-sprites (v2)" becomes "gba_sprites__v2_".
    for (char &c : name) {
        if (c == ' ' || c == '+' || c == '-' || c == '(' || c == ')' || c == '?' || c == '!')
            c = '_';
    }
    return name;
}

ExportPaths exportPathsFor(const std::string &folder, const std::string &baseName)
{
    // Folder "out" and base "gba_sprites" give out/gba_sprites.c and out/gba_sprites.h; an empty
    // folder yields a path that starts with the separator.
    const std::string stem = folder + '/' + baseName;
    return {stem + ".c", stem + ".h"};
}

std::string exportHeaderText(const std::string &baseName)
{
    std::string out;
    line(out, "#ifndef HEADER_" + baseName);
    line(out, "#define HEADER_" + baseName);
    line(out, "");
    line(out, toolLine());
    line(out, "");
    line(out, "extern const unsigned short nxsprite[128*4];");
    line(out, "extern const unsigned short nxspriteData[32*32*16];");
    line(out, "extern const unsigned short nxpalette[256];");
    line(out, "");
    line(out, "");
    line(out, "#define HEADER_" + baseName);
    line(out, "#endif");
    return out;
}

std::string exportSourceText(const SpriteProject &project, bool comments)
{
    std::string out;
    // Only a capacity hint: the string still grows if the text turns out longer.
    out.reserve(comments ? 140000 : 120000);
    line(out, toolLine());
    line(out, "");
    line(out, "");
    if (comments)
        line(out, "/* OAM data 128 sprites each of 4 shorts (2 words) */");
    line(out, "const unsigned short nxsprite[128*4] = {");
    // One line per entry, 128 in all; the first three halfwords come from OamAttributes(entry),
    // and the fourth, the affine slot, is always written as zero.
    for (int i = 0; i < SpriteCount; ++i) {
        if (comments)
            formatLine(out, "/* sprite %d (0x%x) */", i, static_cast<unsigned>(i));
        // The last element of each array ends with a space instead of a comma, so no trailing
        // comma follows it.
        const char end = i == SpriteCount - 1 ? ' ' : ',';
        const SpriteEntry &entry = project.entry(i);
        if (entry.defined()) {
            const auto attributes = OamAttributes(entry);
            formatLine(out, "  0x%04X, 0x%04X, 0x%04X, 0x0000%c", attributes[0], attributes[1], attributes[2], end);
        } else {
            // An undefined entry writes four zero halfwords.
            formatLine(out, " 0x0000, 0x0000, 0x0000, 0x0000%c", end);
        }
    }
    line(out, "}; /* end of nxsprite */");

    if (comments)
        line(out, "/* sprite tile data */");
    line(out, "const unsigned short nxspriteData[32*32*16] = {");
    const auto &tiles = project.tileStore();
    for (int block = 0; block < BlockCount; ++block) {
        if (comments) {
            if (block % GridSide == 0)
                formatLine(out, "/* line %d  block %d */", block / GridSide, block);
            else
                formatLine(out, "/* block %d */", block);
        }
        std::uint16_t values[16];
        const std::size_t base = static_cast<std::size_t>(block) * BlockBytes;
        // Each block's 32 bytes become 16 halfwords, the lower-addressed byte as the low half:
        // bytes 0x12, 0x34 give 0x3412.
        for (std::size_t k = 0; k < 16; ++k)
            values[k] = static_cast<std::uint16_t>(tiles[base + 2 * k] | (tiles[base + 2 * k + 1] << 8));
        sixteenValues(out, values, block == BlockCount - 1);
    }
    line(out, "}; /* end of nxspriteData */");

    if (comments)
        line(out, "/* game boy sprite palette */");
    line(out, "const short nxpalette[256] = {");
    const auto &palette = project.palette();
    // The 256 palette entries go out as 16 lines of 16 values.
    for (int row = 0; row < 16; ++row) {
        if (comments)
            formatLine(out, "/* palette %d */", row);
        sixteenValues(out, palette.data() + 16 * row, row == 15);
    }
    line(out, "}; /* end of nxpalette */");
    line(out, "/* copy into GBA ram func */");
    line(out, "void copyInToGBARam( int bank )");
    line(out, "{");
    line(out, "/* to write !*/");
    line(out, "}");
    return out;
}

bool saveExport(const SpriteProject &project, const ExportSettings &settings, ExportPaths *paths, mason::Error *error,
                const std::vector<std::string> &inputs)
{
    // The sanitised name serves both for the file names and for the header's guard macro.
    const std::string baseName = exportBaseName(settings.name);
    const ExportPaths where = exportPathsFor(settings.folder, baseName);
    // The paths are reported before the clash check, so a caller learns where the export would
    // have gone even when it is refused.
    if (paths)
        *paths = where;
    // If an output path matches an input, the clash text goes to mason::fail and its result is
    // returned before any text is built.
    if (const std::optional<std::string> clash = mason::findOutputClash(inputs, {where.header, where.source}))
        return mason::fail(error, *clash);
    // Both files are written to temporary files first, and both must be
    // complete on disk before either replaces its final name, so a failure
    // leaves nothing half-written under the final names.
    const std::string header = exportHeaderText(baseName);
    const std::string source = exportSourceText(project, settings.comments);
    // The header comes first in the list handed to saveAllBytes.
    const std::vector<mason::FileBytes> files = {
        {where.header, mason::Bytes(header.begin(), header.end())},
        {where.source, mason::Bytes(source.begin(), source.end())},
    };
    return mason::saveAllBytes(files, error);
}

} // namespace spritemason
