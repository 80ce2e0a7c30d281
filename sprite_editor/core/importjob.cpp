#include "sprite_editor/core/importjob.h"

#include "sprite_editor/core/spriteproject.h"

namespace spritemason {

namespace {

constexpr int BankCount = PaletteSize / 16;

std::optional<ImportRequest> requestOf(const AreaRectangle &rectangle, bool depth256)
{
    return makeImportRequest(rectangle.start, rectangle.end, depth256);
}

bool offsetsFit(const ImportJob &job, const ImportRequest &request)
{
    if (job.settings.mode != PlacementMode::Crop)
        return true;
    const SpinRange xs = offsetRange(job.picture.width(), request.width());
    const SpinRange ys = offsetRange(job.picture.height(), request.height());
    return job.settings.offsetX == xs.clamp(job.settings.offsetX)
        && job.settings.offsetY == ys.clamp(job.settings.offsetY);
}

ImportJobResult refused(ImportRefusal refusal, const ImportJob &job)
{
    return {refusal, importRefusalText(refusal, job), std::nullopt};
}

} // namespace

bool isUsageRefusal(ImportRefusal refusal)
{
    return refusal == ImportRefusal::NotARectangle || refusal == ImportRefusal::BankOutside
        || refusal == ImportRefusal::OffsetOutside;
}

ImportRefusal checkImportRectangle(const SpriteProject &project, const AreaRectangle &rectangle, bool depth256,
                                   bool overwrite)
{
    if (!requestOf(rectangle, depth256))
        return ImportRefusal::NotARectangle;
    switch (importRectangleCheck(project, rectangle, depth256)) {
    case RectangleFit::Refused: return ImportRefusal::OtherDepth;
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
    if (job.bank && (*job.bank < 0 || *job.bank >= BankCount))
        return refused(ImportRefusal::BankOutside, job);
    if (job.picture.isNull())
        return refused(ImportRefusal::NotRun, job);
    if (!offsetsFit(job, *request))
        return refused(ImportRefusal::OffsetOutside, job);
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
    if (!result.outcome)
        return refused(ImportRefusal::NotRun, job);
    return result;
}

QString importRefusalText(ImportRefusal refusal, const ImportJob &job)
{
    const AreaRectangle &area = job.rectangle;
    switch (refusal) {
    case ImportRefusal::None: break;
    case ImportRefusal::NotARectangle:
        return QStringLiteral("--area %1:%2 is not a rectangle of the grid from top-left to bottom-right%3")
            .arg(area.start)
            .arg(area.end)
            .arg(job.depth256 ? QStringLiteral(" of whole block pairs (FIRST on an even column, LAST on an odd one)")
                              : QString());
    case ImportRefusal::BankOutside:
        return QStringLiteral("--bank takes 0..%1, not '%2'").arg(BankCount - 1).arg(job.bank.value_or(-1));
    case ImportRefusal::OffsetOutside: {
        const ImportRequest request = requestOf(area, job.depth256).value_or(ImportRequest{});
        const int width = job.picture.width(), height = job.picture.height();
        return QStringLiteral("with a %1x%2 picture and a %3x%4 area, --x takes 0..%5 and --y 0..%6")
            .arg(width)
            .arg(height)
            .arg(request.width())
            .arg(request.height())
            .arg(offsetRange(width, request.width()).maximum)
            .arg(offsetRange(height, request.height()).maximum);
    }
    case ImportRefusal::OtherDepth:
        return QStringLiteral("%1: the area %2:%3 overlaps a sprite of the other colour depth")
            .arg(job.projectName)
            .arg(area.start)
            .arg(area.end);
    case ImportRefusal::OverSprites:
        return QStringLiteral("%1: the area %2:%3 overlaps defined sprites (--overwrite imports over them)")
            .arg(job.projectName)
            .arg(area.start)
            .arg(area.end);
    case ImportRefusal::NotRun: return QStringLiteral("%1: the import did not run").arg(job.projectName);
    }
    return {};
}

} // namespace spritemason
