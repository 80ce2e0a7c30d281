// filterhost with the Photo CD and XPM plug-ins: import at each resolution,
// convert by file name extension, export, progress and refusal.

#include "filters/tests/support/pcdpack.h"
#include "filters/tests/support/qttestsupport.h"
#include "filters/tests/support/xpmtext.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test gets a fresh temporary directory, and every file the host writes goes into it.
class PcdXpmHostTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    static test::RunResult Host(const QStringList &arguments) { return test::Run(FILTERHOST_EXE, arguments); }

    // Upper half luma 100 (grey 136), lower half black, in every picture.
    QString TwoToneFile(const QString &name, size_t length = pcdpack::kFullSize)
    {
        pcdpack::Content content;
        // Only the y < 64 part shapes the 128-row picture, because the loop below refills the two
        // larger pictures.
        content.luma = [](uint32_t, uint32_t y) { return y < 64 || (y >= 128 && y < 256) ? 100 : 0; };
        std::string pack = pcdpack::makePack(0, content);
        // Each picture gets its own halves: 64 of 128, 128 of 256, 256 of 512 rows.
        for (int r = 1; r < 3; ++r) {
            // half is 128 for the 256-row picture and 256 for the 512-row one.
            const uint32_t half = pcdpack::kPlanes[r].height / 2;
            content.luma = [half](uint32_t, uint32_t y) { return y < half ? 100 : 0; };
            pcdpack::fillPlane(pack, r, content);
        }
        // resize cuts the pack down, or pads it with zero bytes if length is longer, which lets
        // the refusal test feed truncated packs.
        pack.resize(length);
        test::WriteFile(Path(name), test::Bytes(pack.begin(), pack.end()));
        return Path(name);
    }

    QTemporaryDir m_dir;
};

TEST_F(PcdXpmHostTest, ImportReadsTheConfiguredResolution)
{
    const QString pcd = TwoToneFile("photo.pcd");
    struct Case {
        QStringList options;
        int width, height;
    };
    // The case with no option and the case with 7 both expect 768 x 512, so the host defaults to
    // the largest picture and falls back to it for an out-of-range number.
    const Case cases[] = {
        {{}, 768, 512},
        {{"--resolution", "2"}, 768, 512},
        {{"--resolution", "1"}, 384, 256},
        {{"--resolution", "0"}, 192, 128},
        {{"--resolution", "7"}, 768, 512},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QString out = Path("out.ppm");
        // Removing the old output keeps a file from an earlier case from passing the size check.
        QFile::remove(out);
        const test::RunResult r
            = Host(QStringList{"--no-progress"} + c.options + QStringList{"import", "pcdread", pcd, out});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QImage image(out);
        ASSERT_EQ(image.size(), QSize(c.width, c.height));
        // The first probe is the last column of the upper half's last row, e.g. (383, 127) for 384
        // x 256, and the second is the first row of the lower half, which must be black.
        EXPECT_EQ(image.pixel(c.width - 1, c.height / 2 - 1), qRgb(136, 136, 136));
        EXPECT_EQ(image.pixel(0, c.height / 2), qRgb(0, 0, 0));
    }
}

TEST_F(PcdXpmHostTest, ConvertPicksBothPluginsByExtension)
{
    const QString pcd = TwoToneFile("photo.pcd"), xpm = Path("photo.xpm");
    // The host picks the importer from .pcd and the exporter from .xpm.
    const test::RunResult r = Host({"--no-progress", "convert", pcd, xpm});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const test::Bytes bytes = test::ReadFile(xpm);
    const XpmText text = ParseXpm(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(text.ok);
    EXPECT_EQ(text.width, 768);
    EXPECT_EQ(text.height, 512);
    // The two-tone picture must give exactly two colours, with grey 136 written as #888888.
    EXPECT_EQ(text.colours, 2);
    EXPECT_EQ(text.colourOf.at(text.rows[0][0]), "#888888");
    EXPECT_EQ(text.colourOf.at(text.rows[511][767]), "#000000");

    // And back out of XPM through the export command's own input path.
    const QString again = Path("again.xpm");
    const test::RunResult e = Host({"--no-progress", "export", "xpmwrite", Path("photo.xpm"), again});
    EXPECT_EQ(e.exitCode, 0) << e.err.toStdString();
    // Exporting the XPM again must reproduce its bytes exactly.
    EXPECT_EQ(test::ReadFile(again), bytes);
}

TEST_F(PcdXpmHostTest, ProgressBarShowsTheReadersReports)
{
    const QString pcd = TwoToneFile("photo.pcd");
    const test::RunResult r = Host({"--progress", "import", "pcdread", pcd, Path("out.ppm")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains("pcdread [")) << err.toStdString();
    // The reader's first report (5%) and last report (62%) must both appear, and 65% must never
    // show.
    EXPECT_TRUE(err.contains("   5%"));
    EXPECT_TRUE(err.contains("  62%"));
    EXPECT_FALSE(err.contains("  65%"));
}

TEST_F(PcdXpmHostTest, RefusedPackFailsAndWritesNothing)
{
    // 1000 bytes ends before the signature at offset 2048, and 196608 + 5000 cuts inside the 768 x
    // 512 picture. Both must fail with exit code 1 and leave no output file.
    for (size_t length : {size_t(1000), size_t(196608 + 5000)}) {
        SCOPED_TRACE(length);
        const QString pcd = TwoToneFile("short.pcd", length), out = Path("out.png");
        const test::RunResult r = Host({"--no-progress", "import", "pcdread", pcd, out});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_FALSE(QFile::exists(out));
    }
}

} // namespace
