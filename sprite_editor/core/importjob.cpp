/*
 * Checks a picture import job that has no window and, when every check passes, writes it into the
 * project through importPicture. runImportJob runs the shape, bank, picture, crop-offset and
 * project-overlap checks in turn. At the first failure it returns a refusal with its sentence from
 * importRefusalText, and only after all checks does it change the project's creation depth,
 * selected colour and sprites. checkImportRectangle is shared with the window, which asks it
 * before its dialogs, so both paths refuse the same rectangles.
 */
#include "sprite_editor/core/importjob.h"

#include "sprite_editor/core/spriteproject.h"

#include "common/text.h"

namespace spritemason {

namespace {

// Each palette bank holds 16 entries, so bank numbers run from 0 to BankCount - 1.
constexpr int BankCount = PaletteSize / 16;

// Empty when the corners do not make an import rectangle at this depth; runImportJob and
// checkImportRectangle read that as NotARectangle.
std::optional<ImportRequest> requestOf(const AreaRectangle &rectangle, bool depth256)
{
    return makeImportRequest(rectangle.start, rectangle.end, depth256);
}

bool offsetsFit(const ImportJob &job, const ImportRequest &request)
{
    // Scale mode ignores the offsets, so any values pass.
    if (job.settings.mode != PlacementMode::Crop)
        return true;
    const SpinRange xs = offsetRange(job.picture.width, request.width());
    const SpinRange ys = offsetRange(job.picture.height, request.height());
    // An offset passes only if clamping leaves it unchanged, so an out-of-range offset is refused
    // rather than moved: with a range ending at 20, an offset of 25 is refused instead of
    // importing at 20.
    return job.settings.offsetX == xs.clamp(job.settings.offsetX)
        && job.settings.offsetY == ys.clamp(job.settings.offsetY);
}

ImportJobResult refused(ImportRefusal refusal, const ImportJob &job)
{
    // A refusal carries its sentence and never an outcome.
    return {refusal, importRefusalText(refusal, job), std::nullopt};
}

} // namespace

bool isUsageRefusal(ImportRefusal refusal)
{
    // These three depend only on the job's own values; OtherDepth and OverSprites depend on the
    // project, and NotRun on the picture.
    return refusal == ImportRefusal::NotARectangle || refusal == ImportRefusal::BankOutside
        || refusal == ImportRefusal::OffsetOutside;
}

ImportRefusal checkImportRectangle(const SpriteProject &project, const AreaRectangle &rectangle, bool depth256,
                                   bool overwrite)
{
    // The shape is checked first, so a malformed rectangle reports NotARectangle rather than the
    // OtherDepth that importRectangleCheck's Refused would map to.
    if (!requestOf(rectangle, depth256))
        return ImportRefusal::NotARectangle;
    switch (importRectangleCheck(project, rectangle, depth256)) {
    case RectangleFit::Refused: return ImportRefusal::OtherDepth;
    // Overlapping sprites of the same depth are accepted only when the job asked to overwrite
    // them.
    case RectangleFit::OverSprites: return overwrite ? ImportRefusal::None : ImportRefusal::OverSprites;
    case RectangleFit::Free: break;
    }
    return ImportRefusal::None;
}

ImportJobResult runImportJob(SpriteProject &project, const ImportJob &job)
{
    const auto request = requestOf(job.rectangle, job.depth256);
    if (!request)
        return refused(ImportRefusal::NotARectangle, job);
    // A job without a bank skips this check and leaves the selected colour as it is.
    if (job.bank && (*job.bank < 0 || *job.bank >= BankCount))
        return refused(ImportRefusal::BankOutside, job);
    if (!usablePicture(job.picture))
        return refused(ImportRefusal::NotRun, job);
    if (!offsetsFit(job, *request))
        return refused(ImportRefusal::OffsetOutside, job);
    // The overlap check is repeated here because a command-line job reaches this point without the
    // window's earlier check.
    const ImportRefusal fit = checkImportRectangle(project, job.rectangle, job.depth256, job.overwrite);
    if (fit != ImportRefusal::None)
        return refused(fit, job);

    // Only a job that will run touches the project: the picture is not null
    // and the request matches the creation depth set here, so the import
    // itself cannot refuse.
    project.setCreationDepth256(job.depth256);
    if (job.bank)
        project.SelectColour(*job.bank * 16 + 7);
    ImportJobResult result;
    result.outcome = importPicture(project, *request, job.picture, job.settings);
    // If importPicture still yields nothing, the job is reported as NotRun with no outcome.
    if (!result.outcome)
        return refused(ImportRefusal::NotRun, job);
    return result;
}

std::string importRefusalText(ImportRefusal refusal, const ImportJob &job)
{
    using mason::concat;
    const AreaRectangle &area = job.rectangle;
    switch (refusal) {
    // None falls out of the switch to the empty string at the end.
    case ImportRefusal::None: break;
    case ImportRefusal::NotARectangle:
        return concat("--area ", area.start, ':', area.end,
                      " is not a rectangle of the grid from top-left to bottom-right",
                      job.depth256 ? " of whole block pairs (FIRST on an even column, LAST on an odd one)" : "");
    case ImportRefusal::BankOutside:
        // A missing bank prints as -1, though runImportJob refuses a bank only when one is given.
        return concat("--bank takes 0..", BankCount - 1, ", not '", job.bank.value_or(-1), "'");
    case ImportRefusal::OffsetOutside: {
        // runImportJob raises OffsetOutside only after the request was built, so the default
        // request is not reached from there.
        const ImportRequest request = requestOf(area, job.depth256).value_or(ImportRequest{});
        const int width = job.picture.width, height = job.picture.height;
        return concat("with a ", width, 'x', height, " picture and a ", request.width(), 'x', request.height(),
                      " area, --x takes 0..", offsetRange(width, request.width()).maximum, " and --y 0..",
                      offsetRange(height, request.height()).maximum);
    }
    case ImportRefusal::OtherDepth:
        return concat(job.projectName, ": the area ", area.start, ':', area.end,
                      " overlaps a sprite of the other colour depth");
    case ImportRefusal::OverSprites:
        return concat(job.projectName, ": the area ", area.start, ':', area.end,
                      " overlaps defined sprites (--overwrite imports over them)");
    case ImportRefusal::NotRun: return concat(job.projectName, ": the import did not run");
    }
    return {};
}

} // namespace spritemason
