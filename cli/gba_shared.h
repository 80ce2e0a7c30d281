#pragma once

// What the Game Boy Advance commands (gba-bg, gba-obj) share: the options of
// their outputs, palettes and compression, the picture and palette readers,
// and the writing of their arrays, dependency file and summary.

#include "cli/commandline.h"

#include "gba/compress/compression.h"
#include "gba/outputs.h"
#include "gba/tiles.h"
#include "common/savefile.h"

#include <QCommandLineOption>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace mason {

// The options both commands take; the output's help text names each
// command's files.
struct GbaSharedOptions {
    GbaSharedOptions(const QString &outputHelp, const QString &bppHelp);

    QCommandLineOption output;
    QCommandLineOption format;
    QCommandLineOption name;
    QCommandLineOption bpp;
    QCommandLineOption banks;
    QCommandLineOption firstBank;
    QCommandLineOption palette;
    QCommandLineOption transparent;
    QCommandLineOption compress;
    QCommandLineOption compressTiles;
    QCommandLineOption compressPal;
    QCommandLineOption depfile;
    QCommandLineOption quiet;
};

// Where and how the outputs are written.
struct GbaOutputRequest {
    QString outBase;
    QString format = QStringLiteral("c");
    QString name;
    QString depfile;
    bool quiet = false;
    QByteArray origin = gba::BackgroundOrigin; // what the sources' first line says wrote them
};

// -o, --format, --name, --depfile and --quiet, checked; the exit status of a
// usage error. `command` names the command in messages.
std::optional<int> parseOutputOptions(const CommandLine &commandLine, const GbaSharedOptions &options,
                                      const char *command, GbaOutputRequest *request);

// The palette options of a 4bpp conversion.
struct GbaPaletteRequest {
    int firstBank = 0;
    int banks = 16;
    gba::Transparency transparency;
    QString paletteFile;
};

// --first-bank, --banks, --transparent and --palette, checked.
std::optional<int> parsePaletteOptions(const CommandLine &commandLine, const GbaSharedOptions &options,
                                       GbaPaletteRequest *request);

// --compress and the options of one kind, each pair an option and where its
// value goes; a kind's option wins over --compress, which sets every kind
// not named.
std::optional<int>
parseCompressionOptions(const CommandLine &commandLine, const QCommandLineOption &every,
                        const std::vector<std::pair<const QCommandLineOption *, gba::Compression *>> &kinds);

// An unsigned decimal option inside [low, high], or nothing.
std::optional<int> numberIn(const QString &text, int low, int high);

// The one place these commands decode a picture (PNG, BMP or GIF), through
// the house's reader with its caps; an indexed picture stays indexed so that
// its index 0 can be transparent.
std::optional<QImage> loadGbaPicture(const QString &path, QString *error);

// A fixed palette: a .pal.bin of an earlier run or a picture of entries.
std::optional<std::vector<gba::Colour>> loadFixedPalette(const QString &path, QString *error);

// One array of a conversion: its label in the summary, its symbol in the
// sources, its file with --format bin, its element size uncompressed, the
// compression asked for, its bytes as the console reads them and as written.
struct GbaOutputArray {
    QString label;
    QString symbol;
    QString binPath;
    int elementBytes = 1;
    QByteArray raw;
    gba::Compression compression = gba::Compression::None;
    gba::ArrayBytes written;
};

// Encodes every array as asked.
bool compressArrays(QList<GbaOutputArray> &arrays, QString *error);

// The files of a conversion, in a fixed order. A compressed array is a
// stream of whole words, so the sources hold it as 32-bit elements and its
// size constant counts the stream's bytes.
QList<FileBytes> gbaOutputFiles(const GbaOutputRequest &request, const QList<GbaOutputArray> &arrays);

// The summary's account of each array: "tiles 2048 -> 1210 lz77, ...".
QString arraySummary(const QList<GbaOutputArray> &arrays);

// Writes the files and the dependency file (naming `read`) after checking
// that no output is an input or another output; prints the reason of a
// failure. Returns the exit status, and in `bytes` the bytes of the files
// besides the dependency file.
int writeGbaOutputs(QList<FileBytes> files, const GbaOutputRequest &request, const QStringList &read, qsizetype *bytes);

} // namespace mason
